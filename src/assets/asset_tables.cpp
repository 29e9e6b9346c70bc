/*
 * Empties the asset tables, tile set first because resetTileMap multiplies by its tile size.
 */
#include "assets/asset_tables.h"

#include "assets/images.h"
#include "assets/sprites.h"
#include "assets/tiles.h"

void resetAssetTables() {
    resetTileSet();
    resetTileMap();
    resetImageSlots();
    resetSpriteSets();
}
