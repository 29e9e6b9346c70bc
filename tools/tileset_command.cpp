// plombira-tool tileset info: a tile set's sheet, tile size and per-tile tables, read by the
// engine's own loader.
#include <cstring>
#include <memory>
#include <string>

#include "assets/images.h"
#include "assets/tiles.h"
#include "commands.h"
#include "common/encoding.h"
#include "common/json.h"
#include "inspect_support.h"

namespace {

constexpr const char* kUsage = "tileset info FILE --json";

}  // namespace

int runTilesetCommand(int argc, char** argv) {
    if (argc != 4 || std::strcmp(argv[1], "info") || std::strcmp(argv[3], "--json"))
        return inspect::usage(kUsage);
    const std::string file = argv[2];
    std::string bytes;
    if (!inspect::readHostFile(file, bytes)) return inspect::fail(file, "cannot open the file");
    auto set = std::make_unique<TileSet>();
    if (!readTileSetFile(*set, bytes))
        return inspect::fail(file, "tile width and height must be 1 to 4096");

    // The sheet is looked for beside the tile-set file, as the game finds it in its data
    // directory: the name up to the first dot, with ".HDR".
    const std::string image(set->imageName);
    const std::string sheet = inspect::siblingFile(file, image.substr(0, image.find('.')) + ".HDR");
    PictureHeader header;
    bool haveSheet =
        !sheet.empty() && inspect::readHostFile(sheet, bytes) && readPictureHeader(bytes, header);
    int32_t tileCount = 0;
    if (haveSheet) {
        set->tilesPerRow = header.width / set->tileWidth;
        int64_t n = int64_t{set->tilesPerRow} * (header.height / set->tileHeight);
        tileCount = static_cast<int32_t>(n < kTileTableSize ? n : kTileTableSize);
    } else {
        // Without the sheet, the tiles in use are those up to the last one with an entry.
        for (int32_t t = 0; t < kTileTableSize; ++t)
            if (set->terrain[t] || set->transparent[t]) tileCount = t + 1;
    }

    JsonWriter json;
    json.beginObject().field("imageName", cp949ToUtf8(image));
    json.field("tileWidth", set->tileWidth).field("tileHeight", set->tileHeight);
    json.field("sheetFound", haveSheet);
    if (haveSheet) {
        json.field("sheetWidth", header.width).field("sheetHeight", header.height);
        json.field("tilesPerRow", set->tilesPerRow);
    } else {
        json.key("tilesPerRow").null();
    }
    json.field("tileCount", tileCount);
    json.key("tiles").beginArray();
    for (int32_t t = 0; t < tileCount; ++t)
        json.beginObject()
            .field("tile", t)
            .field("terrain", static_cast<int>(set->terrain[t]))
            .field("transparent", static_cast<int>(set->transparent[t]))
            .endObject();
    json.endArray().endObject();
    std::printf("%s\n", json.str().c_str());
    return 0;
}
