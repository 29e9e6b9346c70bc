#include "world/terrain.h"

int32_t terrainLayer = 2;

void resetTerrainLayer() { terrainLayer = 2; }

int32_t terrainAt(int32_t, int32_t) { return TerrainEmpty; }

int32_t columnBlocked(int32_t, int32_t, int32_t) { return 0; }
