// The tile set (tile sheet, terrain classes, transparency flags) and the five-layer tile map.
#include "assets/tiles.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "assets/byte_reader.h"
#include "assets/images.h"
#include "platform/platform.h"

// Reads tile set and tile map files into two process-wide objects and keeps what is derived from
// them. A tile set load parses the record, drops the previous image and copy, loads the sheet
// named in the record, then has orderTiles copy it tile by tile. A map load takes its pixel size
// from the current tile set, so the tile set must be loaded first.
TileSet tileSet;
TileMap tileMap;

namespace {

// Tiles larger than any sheet, and maps beyond these sizes, are lying files: refusing them
// keeps every pixel size and cell index inside int32 and the allocation bounded.
constexpr int32_t kMaxTileSize = 4096;
constexpr int32_t kMaxMapSide = 65535;
// 2^22 is 4194304 cells, so a 2048 x 2048 map just fits.
constexpr int64_t kMaxMapCells = int64_t{1} << 22;
// A tile set is a fixed record; a map holds its size and five layers of 16-bit cells.
constexpr size_t kMaxTileSetFileBytes = 4096 + 2 * size_t{kTileTableSize};
constexpr size_t kMaxTileMapFileBytes = 8 + 2 * kMapLayers * static_cast<size_t>(kMaxMapCells);

}  // namespace

int readTileSetFile(TileSet& set, const std::string& bytes, const std::string& file) {
    ByteReader in(bytes);
    char name[sizeof set.imageName];
    in.readBytes(name, sizeof name);
    // The name may fill all its bytes in the file, so the last one is forced to zero to end the
    // string.
    name[sizeof name - 1] = 0;
    int32_t w = in.int32OrZero(), h = in.int32OrZero();
    if (w <= 0 || h <= 0 || w > kMaxTileSize || h > kMaxTileSize) {
        platform::logVerboseOnce(file + ": tile size " + std::to_string(w) + "x" +
                                 std::to_string(h) + " refused");
        return 0;
    }
    // The set is written only from here on, after the size check, so a refused file leaves it as
    // it was.
    std::memcpy(set.imageName, name, sizeof name);
    set.tileWidth = w;
    set.tileHeight = h;
    in.readBytes(set.terrain, sizeof set.terrain);
    in.readBytes(set.transparent, sizeof set.transparent);
    return 1;
}

// Returns 1 once the record is accepted, even if its sheet image does not load.
int loadTileSet(const char* name) {
    if (!name) return 0;
    std::string bytes;
    if (!platform::readGameFile(std::string("data//") + name, bytes, kMaxTileSetFileBytes))
        return 0;
    if (!readTileSetFile(tileSet, bytes, platform::resolveGamePath(std::string("data//") + name)))
        return 0;
    releaseTileSet();
    int32_t width = 0;
    tileSet.image = loadImage(tileSet.imageName, &width);
    if (tileSet.image) {
        setSourceColourKey(tileSet.image, 0);
        // The record check has ruled out a width of 0. The division drops a partial last column: a
        // sheet 100 wide with 16-pixel tiles has 6 per row.
        tileSet.tilesPerRow = width / tileSet.tileWidth;
    }
    orderTiles();
    return 1;
}

void orderTiles() {
    TileOrder& order = tileSet.order;
    // Cleared first, so every early return below leaves no stale copy behind.
    order = TileOrder{};
    const Surface* sheet = tileSet.image;
    const int32_t tw = tileSet.tileWidth, th = tileSet.tileHeight, perRow = tileSet.tilesPerRow;
    if (!validSurface(sheet) || tw <= 0 || th <= 0 || perRow <= 0) return;
    // Every tile a cell can name that has a pixel on the sheet.
    const int64_t rowsOfTiles = (int64_t{sheet->height} + th - 1) / th;
    // The row count is rounded up to keep a cut-off bottom row: height 100 with 16-pixel tiles
    // gives 7 rows, the last with 4 pixel lines.
    const int64_t tiles = std::min<int64_t>(int64_t{perRow} * rowsOfTiles, kTileTableSize);
    const size_t tilePixels = static_cast<size_t>(tw) * static_cast<size_t>(th);
    if (!order.pixels.allocate(static_cast<size_t>(tiles) * tilePixels, "tile order")) return;
    for (int64_t t = 0; t < tiles; ++t) {
        const int64_t left = (t % perRow) * tw, top = (t / perRow) * th;
        if (left >= sheet->width) continue;
        const size_t n = static_cast<size_t>(std::min<int64_t>(tw, sheet->width - left));
        const int64_t rows = std::min<int64_t>(th, sheet->height - top);
        uint16_t* to = order.pixels.data() + static_cast<size_t>(t) * tilePixels;
        // The target steps by the full tile width even when fewer pixels are copied, so each tile
        // keeps its fixed size.
        for (int64_t y = 0; y < rows; ++y, to += tw)
            std::memcpy(to, sheet->row(static_cast<int>(top + y)) + left, n * 2);
    }
    order.imageSerial = sheet->serial;
    order.tileWidth = tw;
    order.tileHeight = th;
    order.tilesPerRow = perRow;
}

int readTileMapFile(TileMap& map, const std::string& bytes, const std::string& file) {
    ByteReader in(bytes);
    int32_t w = in.int32OrZero(), h = in.int32OrZero();
    // The product is taken in 64 bits, since two sides of 65535 would overflow int32. A size of 0
    // is accepted and gives layers without cells.
    if (w < 0 || h < 0 || w > kMaxMapSide || h > kMaxMapSide || int64_t{w} * h > kMaxMapCells) {
        platform::logVerboseOnce(file + ": size " + std::to_string(w) + "x" + std::to_string(h) +
                                 " refused");
        return 0;
    }
    map.width = w;
    map.height = h;
    const size_t cells = static_cast<size_t>(w) * h;
    for (std::vector<uint16_t>& layer : map.layers) {
        // Cells the file does not hold are empty.
        layer.assign(cells, 0);
        // With 10 cells and 7 bytes left, 3 cells are read and the other 7 stay 0.
        size_t n = std::min(cells, in.remaining() / 2);
        for (size_t i = 0; i < n; ++i) layer[i] = readLe16(in.data + in.pos + 2 * i);
        in.skip(2 * cells);
    }
    return 1;
}

int loadTileMap(const char* name) {
    if (!name) return 0;
    std::string bytes;
    if (!platform::readGameFile(std::string("data//") + name, bytes, kMaxTileMapFileBytes))
        return 0;
    releaseTileMap();
    if (!readTileMapFile(tileMap, bytes, platform::resolveGamePath(std::string("data//") + name)))
        return 0;
    // Cannot overflow: 65535 cells of 4096 pixels make 268431360.
    tileMap.pixelWidth = tileMap.width * tileSet.tileWidth;
    tileMap.pixelHeight = tileMap.height * tileSet.tileHeight;
    return 1;
}

void releaseTileMap() {
    for (std::vector<uint16_t>& layer : tileMap.layers) {
        layer.clear();
        // Clearing alone keeps the capacity; this asks for the memory back.
        layer.shrink_to_fit();
    }
}

// Leaves the name, tile size and tables alone, because loadTileSet calls it after reading the new
// record into them.
void releaseTileSet() {
    if (tileSet.image) releaseSurface(tileSet.image);
    tileSet.order = TileOrder{};
}

void resetTileSet() {
    releaseTileSet();
    std::memset(tileSet.imageName, 0, sizeof tileSet.imageName);
    tileSet.tileWidth = tileSet.tileHeight = 16;
    std::memset(tileSet.terrain, 0, sizeof tileSet.terrain);
    std::memset(tileSet.transparent, 0, sizeof tileSet.transparent);
    tileSet.tilesPerRow = 0;
}

// Uses the current tile size, so the pixel size is 1600 x 1600 only when the tiles are 16 x 16, as
// after resetTileSet. The layers stay empty despite the 100 x 100 size.
void resetTileMap() {
    releaseTileMap();
    tileMap.width = tileMap.height = 100;
    tileMap.pixelWidth = tileMap.width * tileSet.tileWidth;
    tileMap.pixelHeight = tileMap.height * tileSet.tileHeight;
}
