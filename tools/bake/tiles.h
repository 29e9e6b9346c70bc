// Tile sets: a sheet (one picture, or one picture per tile assembled into a sheet) plus the
// terrain class and transparency of every tile -> the 40108-byte tile-set file and the sheet
// as a ".HDR" picture.
#pragma once

#include <map>
#include <string>

#include "bake/manifest.h"

bool buildTileSet(const std::string& manifestPath, Outputs& outputs);

// The tile-set output name and the names of its tiles (name -> cell value, that is tile
// number + 1), for maps that refer to tiles by name.  false after reporting an error.
bool readTileNames(const std::string& manifestPath, std::string& file,
                   std::map<std::string, int>& cellByName);
