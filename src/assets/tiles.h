// The stage scenery: one tile set (the tile sheet with per-tile terrain and transparency)
// and one five-layer tile map, process-wide.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "assets/surface.h"

constexpr int kTileTableSize = 20000;
constexpr int kMapLayers = 5;

// The sheet's tiles one after another, each with its rows in order (tile n starts at pixel
// n * tileWidth * tileHeight; rows below the sheet's bottom edge are black): a whole tile is
// then read from whole cache lines, where the sheet gives each tile row a line of its own.
// The layer drawer uses it only with the image (by its serial) and tile geometry it was made
// from.
struct TileOrder {
    CountedPixels pixels;
    uint64_t imageSerial = 0;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    int32_t tilesPerRow = 0;
};

struct TileSet {
    char imageName[100] = {};
    int32_t tileWidth = 16;
    int32_t tileHeight = 16;
    uint8_t terrain[kTileTableSize] = {};
    uint8_t transparent[kTileTableSize] = {};
    // The sheet's pixels stay as loaded: nothing draws into a tile sheet, and `order` is a
    // copy of them.
    Surface* image = nullptr;
    int32_t tilesPerRow = 0;
    TileOrder order;
};

struct TileMap {
    int32_t width = 100;
    int32_t height = 100;
    // Cell of column x, row y at index y * width + x.  Empty when the layer is not loaded.
    // 0 = no tile, n >= 1 = tile n - 1.
    std::vector<uint16_t> layers[kMapLayers];
    int32_t pixelWidth = 1600;
    int32_t pixelHeight = 1600;
};

extern TileSet tileSet;
extern TileMap tileMap;

int loadTileSet(const char* name);
int loadTileMap(const char* name);
void releaseTileMap();
void releaseTileSet();
// Makes tileSet.order from the loaded image (loadTileSet does); a set with no image, or one
// whose copy would not fit the pixel budget, gets none and is drawn from the sheet.
void orderTiles();
void resetTileSet();
void resetTileMap();

// Tile number of a cell value: -1 for an empty cell (0) and for tiles beyond the per-tile
// tables, which count as empty everywhere.
inline int32_t cellTile(uint16_t cell) {
    int32_t t = static_cast<int32_t>(cell) - 1;
    return t < kTileTableSize ? t : -1;
}
// Terrain class of a cell value (0 for empty cells).
inline uint8_t cellTerrain(uint16_t cell) {
    int32_t t = cellTile(cell);
    return t < 0 ? 0 : tileSet.terrain[t];
}

// The byte-reading parts of the loaders, shared with the inspectors and fuzzers.
// 0 when the file is refused (tile size of 0 or less); the set is then unchanged.
int readTileSetFile(TileSet& set, const std::string& bytes, const std::string& file = "tile set");
// 0 when the announced size is refused; short files are zero-filled.
int readTileMapFile(TileMap& map, const std::string& bytes, const std::string& file = "tile map");
