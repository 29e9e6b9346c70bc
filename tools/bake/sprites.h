// Sprite sets: frames from pixel art or PNG sheets, a manifest of actions and steps, and the
// set kind -> ".SPR" + ".ANI" + ".CBM" (and, for image sets, the sheet as a ".HDR" picture).
#pragma once

#include <string>
#include <vector>

#include "bake/manifest.h"
#include "bake/picture.h"

// The collision mask of a frame at quarter resolution: a cell is 1 where any pixel of its
// 4 x 4 block is opaque (colour-keyed pixels count as transparent).
std::vector<uint8_t> frameMask(const Picture& frame, int& maskWidth, int& maskHeight);

// One frame as run-length rows of 5-6-5 pixels (segments of opaque pixels).  false when a row
// would need more than 255 segments.
bool encodeRunLengthFrame(const Picture& frame, std::string& out);

bool buildSpriteSet(const std::string& manifestPath, Outputs& outputs);
