// Tiled's XML maps (.tmx) read into the tree Tiled's JSON maps (.tmj) give, so one reader
// checks both and reports at the same lines of the author's file.
#pragma once

#include <string>

#include "bake/json_reader.h"

// false after a report when the file cannot be read or is not XML of a Tiled map.
bool readTmxFile(const std::string& path, JsonValue& root);
// A Tiled XML template (.tx) as the JSON form (.tj) has it: {"object": {...}}.
bool readTxFile(const std::string& path, JsonValue& root);
// A Tiled XML tile set (.tsx) as the JSON form (.tsj) has it: the <tileset> element's attributes.
bool readTsxFile(const std::string& path, JsonValue& root);
