// The program-start emptying of every asset table (tile map and tile set, image slots,
// sprite sets), done once when the display opens.
#pragma once

void resetAssetTables();
