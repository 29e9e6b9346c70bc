/*
 * Turns a JSON list of tiles into two outputs under DATA/: a tile set record of fixed layout and
 * an encoded sheet picture. readTiles is the shared parser: buildTileSet takes tables and pictures
 * from its entries, readTileNames a map from names to cell numbers. Position in the list is a
 * tile's identity, so entry i owns byte i of both tables and, in a sheet composed here, cell i
 * counted row by row. Errors gather in the reader's ok flag, and outputs stays untouched until the
 * last check of it has passed.
 */
#include "bake/tiles.h"

#include <algorithm>
#include <vector>

#include "bake/binary.h"
#include "bake/diagnostics.h"
#include "bake/pcx.h"
#include "bake/pixel_art.h"

namespace {

// Also the length of both tables in the output, however few tiles there are, so changing it moves
// the transparency table and resizes the file.
constexpr int kMaxTiles = 20000;

struct TileEntry {
    int terrain = 0;
    bool transparent = false;
    std::string name;
    std::string picture;
    int line = 0;
};

// The result is m.ok, so an error the caller met earlier through the same reader also gives false,
// even when the list itself reads well.
bool readTiles(const std::string& path, const JsonValue& root, ManifestReader& m,
               std::vector<TileEntry>& tiles) {
    const JsonValue* list = m.member(root, "tiles");
    if (!list) return false;
    if (!list->isArray()) {
        m.error(*list, "\"tiles\" is a list of tiles");
        return false;
    }
    for (const JsonValue& t : list->items) {
        TileEntry e;
        e.line = t.line;
        if (!t.isObject()) {
            m.error(t,
                    "a tile is an object with \"terrain\", \"transparent\" and a \"picture\" or "
                    "\"name\"");
            continue;
        }
        // Every class a tile set's byte holds has a meaning in the game (modding.md lists
        // them), so none is refused.
        m.getInt(t, "terrain", e.terrain, 0, 255, false);
        if (const JsonValue* tr = t.find("transparent")) {
            if (tr->type != JsonValue::Bool) m.error(*tr, "\"transparent\" is true or false");
            e.transparent = tr->boolean;
        }
        m.getString(t, "name", e.name, false);
        m.getString(t, "picture", e.picture, false);
        tiles.push_back(e);
    }
    if (tiles.size() > size_t(kMaxTiles)) m.error(*list, "more than 20000 tiles");
    (void)path;
    return m.ok;
}

}  // namespace

bool readTileNames(const std::string& path, std::string& file,
                   std::map<std::string, int>& cellByName) {
    JsonValue root;
    if (!readJsonFile(path, root)) return false;
    ManifestReader m{path};
    std::vector<TileEntry> tiles;
    m.getString(root, "file", file);
    if (!readTiles(path, root, m, tiles)) return false;
    // Cells count from 1, so the first tile of the list maps to 1 and no name maps to 0. Unnamed
    // tiles still use up their number, and a repeated name keeps its last cell.
    for (size_t i = 0; i < tiles.size(); ++i)
        if (!tiles[i].name.empty()) cellByName[tiles[i].name] = int(i) + 1;
    return m.ok;
}

bool buildTileSet(const std::string& path, Outputs& outputs) {
    JsonValue root;
    if (!readJsonFile(path, root)) return false;
    ManifestReader m{path};
    std::string file, image, sheetRef;
    int tileWidth = 16, tileHeight = 16, columns = 16;
    m.getString(root, "file", file);
    m.getString(root, "image", image);
    m.getInt(root, "tileWidth", tileWidth, 1, 256, false);
    m.getInt(root, "tileHeight", tileHeight, 1, 256, false);
    m.getInt(root, "columns", columns, 1, 256, false);
    bool haveSheet = m.getString(root, "sheet", sheetRef, false);
    if (!file.empty() && !validDataName(file))
        m.error(*root.find("file"), "\"file\" must be a name of at most 13 characters");
    if (!image.empty() && !validDataName(image))
        m.error(*root.find("image"),
                "\"image\" must be a name like NAME.BMP of at most 13 characters");
    std::vector<TileEntry> tiles;
    if (!readTiles(path, root, m, tiles) || !m.ok) return false;

    Picture sheet;
    // A given sheet is used as it stands: "columns" and the tiles' own pictures play no part in
    // it.
    if (haveSheet) {
        if (!resolvePicture(path, root.find("sheet")->line, sheetRef, sheet)) return false;
        // Only whole tiles count: with 16-pixel tiles a sheet 100 pixels wide holds 6 per row, and
        // the last 4 pixels are unused.
        int perRow = sheet.width / tileWidth;
        int capacity = perRow * (sheet.height / tileHeight);
        if (int(tiles.size()) > capacity) {
            m.error(*root.find("tiles"), "the sheet holds " + std::to_string(capacity) +
                                             " tiles but " + std::to_string(tiles.size()) +
                                             " are described");
            return false;
        }
    } else {
        // Rounds up, so 17 tiles in 16 columns give (17 + 15) / 16 = 2 rows. An empty list still
        // gets one row.
        int rows = std::max<int>(1, (int(tiles.size()) + columns - 1) / columns);
        if (long(rows) * tileHeight > kMaxHdrSide) {
            m.error(*root.find("tiles"), "the tiles need a sheet " +
                                             std::to_string(long(rows) * tileHeight) +
                                             " pixels tall; a .HDR picture holds " +
                                             std::to_string(kMaxHdrSide) + " (use more columns)");
            return false;
        }
        sheet = Picture(columns * tileWidth, rows * tileHeight);
        for (size_t i = 0; i < tiles.size(); ++i) {
            if (tiles[i].picture.empty()) {
                diagnostics.error(
                    path, tiles[i].line,
                    "tile " + std::to_string(i) + " has no \"picture\" (and the set no \"sheet\")");
                // The report bypasses the reader to name the tile's own line, so the flag is
                // cleared by hand. Going on lets one run report the other faulty tiles too.
                m.ok = false;
                continue;
            }
            Picture p;
            if (!resolvePicture(path, tiles[i].line, tiles[i].picture, p)) {
                m.ok = false;
                continue;
            }
            if (p.width != tileWidth || p.height != tileHeight) {
                diagnostics.error(path, tiles[i].line,
                                  "tile " + std::to_string(i) + " is " + std::to_string(p.width) +
                                      "x" + std::to_string(p.height) + ", not the tile size");
                m.ok = false;
                continue;
            }
            // % and * bind equally, from left to right: with 16 columns of 16-pixel tiles, tile 18
            // lands at left 2 * 16 = 32, top 1 * 16 = 16.
            int left = int(i) % columns * tileWidth, top = int(i) / columns * tileHeight;
            for (int y = 0; y < tileHeight; ++y)
                for (int x = 0; x < tileWidth; ++x) sheet.set(left + x, top + y, p.at(x, y));
        }
    }
    if (!m.ok) return false;

    std::string out;
    appendName(out, image, 100);
    appendI32(out, tileWidth);
    appendI32(out, tileHeight);
    // Zero-filled, so slots past the last tile read as terrain 0 and not transparent.
    std::string terrain(kMaxTiles, '\0'), transparent(kMaxTiles, '\0');
    for (size_t i = 0; i < tiles.size(); ++i) {
        terrain[i] = char(tiles[i].terrain);
        transparent[i] = tiles[i].transparent ? 1 : 0;
    }
    out += terrain;
    out += transparent;
    outputs.push_back({"DATA/" + file, out});
    // Cut at the first dot, so TILES.BMP becomes DATA/TILES.HDR; a name without a dot is kept
    // whole.
    outputs.push_back({"DATA/" + image.substr(0, image.find('.')) + ".HDR", encodeHdr(sheet)});
    return true;
}
