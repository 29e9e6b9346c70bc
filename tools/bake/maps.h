// Tile maps from Tiled's JSON map format (".tmj": up to five tile layers and an object layer
// whose objects carry record fields as properties) or from a plain-text grid (".grid") ->
// the map file, plus the object records a project takes from its map.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "bake/manifest.h"
#include "bake/records.h"

struct MapSource {
    std::string file;  // output name below DATA/
    int width = 0, height = 0;
    std::array<std::vector<uint16_t>, 5> layers;  // empty = all cells 0
    std::vector<AuthoredObject> objects;
};

// Reads either form (chosen by the extension); false after reporting errors.
bool readMapSource(const std::string& path, MapSource& out);

// 8 + 10 x width x height bytes.
std::string encodeMap(const MapSource& map);

bool buildTileMap(const std::string& path, Outputs& outputs);
