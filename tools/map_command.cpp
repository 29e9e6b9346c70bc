// plombira-tool map info: a tile map's size and how full each layer is, read by the engine's
// own loader.
#include <cstring>
#include <memory>
#include <string>

#include "assets/tiles.h"
#include "commands.h"
#include "common/json.h"
#include "inspect_support.h"

namespace {

// The brackets mark --tileset as optional; --json has none because the command refuses to run
// without it.
constexpr const char* kUsage = "map info FILE [--tileset TILESET] --json";

}  // namespace

// The file must come right after "info", while the options may follow in any order. All output is
// held in the JsonWriter until the end, so a failure prints no partial JSON.
int runMapCommand(int argc, char** argv) {
    if (argc < 4 || std::strcmp(argv[1], "info")) return inspect::usage(kUsage);
    const std::string file = argv[2];
    std::string tilesetFile;
    bool json = false;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--json")) {
            json = true;
        } else if (!std::strcmp(argv[i], "--tileset") && i + 1 < argc) {
            // A --tileset with no word after it does not reach this branch and ends in the usage
            // message.
            tilesetFile = argv[++i];
        } else {
            return inspect::usage(kUsage);
        }
    }
    if (!json) return inspect::usage(kUsage);

    std::string bytes;
    // The pixel size uses the tile size of the tile set loaded before the map: 16 x 16 when
    // there is none, as in the game.
    auto set = std::make_unique<TileSet>();
    if (!tilesetFile.empty()) {
        if (!inspect::readHostFile(tilesetFile, bytes))
            return inspect::fail(tilesetFile, "cannot open the file");
        if (!readTileSetFile(*set, bytes))
            return inspect::fail(tilesetFile, "tile width and height must be 1 to 4096");
    }
    // The same buffer held the tile set until now; from here on its size is that of the map file.
    if (!inspect::readHostFile(file, bytes)) return inspect::fail(file, "cannot open the file");
    TileMap map;
    if (!readTileMapFile(map, bytes))
        return inspect::fail(file,
                             "map size refused (negative, a side above 65535, or more than "
                             "4194304 cells)");
    // An 8-byte header plus 10 bytes per cell: a 20 x 15 map should take 3008 bytes. A different
    // file size is not an error here; both numbers are printed for comparison.
    const int64_t expected = 8 + int64_t{10} * map.width * map.height;

    JsonWriter out;
    out.beginObject().field("width", map.width).field("height", map.height);
    out.field("tileWidth", set->tileWidth).field("tileHeight", set->tileHeight);
    out.field("pixelWidth", map.width * set->tileWidth);
    out.field("pixelHeight", map.height * set->tileHeight);
    out.field("fileBytes", static_cast<int64_t>(bytes.size())).field("expectedBytes", expected);
    out.key("layers").beginArray();
    for (const std::vector<uint16_t>& layer : map.layers) {
        int64_t used = 0;
        // The comparison adds 1 or 0, so tile number 0 counts as used and only negative results
        // count as empty.
        for (uint16_t cell : layer) used += cellTile(cell) >= 0;
        out.beginObject().field("nonEmptyCells", used).endObject();
    }
    out.endArray().endObject();
    std::printf("%s\n", out.str().c_str());
    return 0;
}
