// Terrain queries: the one question the simulation asks of the scenery, "what class is the
// tile in this cell?", answered from the terrain layer of the tile map and the tile set's
// terrain table.  Movement, gravity and the behaviours never look at tile graphics.
#pragma once

#include <cstdint>

// Terrain classes as the simulation reads them.  Any other value behaves like empty, except
// that an object standing in a cell of class 4 or above always takes its horizontal step.
enum TerrainClass : int32_t {
    TerrainEmpty = 0,
    TerrainSolid = 1,
    TerrainNoStep2 = 2,  // an object standing in it takes no horizontal step
    TerrainNoStep3 = 3,
    TerrainSlopeDown = 4,  // surface falls to the right
    TerrainSlopeUp = 5,    // surface rises to the right
    TerrainCeiling = 10,   // cancels a rise two rows above; blocks as the top of a body strip
};

// Index (0-4) of the tile-map layer that carries the terrain.  2 at program start; each
// project file and the script replace it.
extern int32_t terrainLayer;
void resetTerrainLayer();

// Class of the cell (column, row).  Cells outside the grid, cells of a missing or out-of-range
// terrain layer and tile numbers beyond the tile set's table are all empty.
int32_t terrainAt(int32_t column, int32_t row);

// 1 when the body-height strip firstRow..lastRow of one column is closed: any cell solid, or
// the top cell of the ceiling class.  An empty strip, or one reaching the map's bottom row
// count, is open.
int32_t columnBlocked(int32_t column, int32_t firstRow, int32_t lastRow);
