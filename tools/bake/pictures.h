// Screens and other whole pictures: a list of (file, picture) pairs -> ".HDR" pictures, or
// raw 16-bit "img" files.
#pragma once

#include <string>

#include "bake/manifest.h"

bool buildPictures(const std::string& manifestPath, Outputs& outputs);
