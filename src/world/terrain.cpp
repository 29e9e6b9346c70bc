#include "world/terrain.h"

#include <cstddef>

#include "assets/tiles.h"

int32_t terrainLayer = 2;

void resetTerrainLayer() {
    terrainLayer = 2;
}

int32_t terrainAt(int32_t column, int32_t row) {
    if (row >= tileMap.height) return TerrainEmpty;
    // The movement looks one column beyond an object and two rows above it, so objects at the
    // map's edges ask for cells outside the grid: those are empty, like a missing layer.
    if (row < 0 || column < 0 || column >= tileMap.width) return TerrainEmpty;
    if (terrainLayer < 0 || terrainLayer >= kMapLayers) return TerrainEmpty;
    const std::vector<uint16_t>& layer = tileMap.layers[terrainLayer];
    size_t index =
        static_cast<size_t>(row) * static_cast<size_t>(tileMap.width) + static_cast<size_t>(column);
    if (index >= layer.size()) return TerrainEmpty;
    return cellTerrain(layer[index]);
}

int32_t columnBlocked(int32_t column, int32_t firstRow, int32_t lastRow) {
    if (lastRow >= tileMap.height) return 0;
    for (int32_t r = firstRow; r <= lastRow; ++r) {
        if (terrainAt(column, r) == TerrainSolid) return 1;
        // A ceiling cell closes the strip only as its top cell: it stops heads, not feet.
        if (terrainAt(column, firstRow) == TerrainCeiling) return 1;
    }
    return 0;
}
