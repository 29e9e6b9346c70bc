// Picture writers: ".HDR" (a 20-byte prefix and a 24-bit run-length PCX picture) and raw
// 16-bit "img" files.
#pragma once

#include <cstdint>
#include <string>

#include "bake/picture.h"

// The PCX run-length code of one decoded row buffer: runs of up to 63 equal bytes become a
// count byte (0xC0 + n) and the byte; a single byte of 0xC0 or above is written as a run of one,
// which every PCX reader understands.
void encodePcxRun(const uint8_t* bytes, size_t count, std::string& out);

// The header stores width - 1 and height - 1 in 16 bits: no side of a ".HDR" picture is longer.
constexpr int kMaxHdrSide = 65536;

// The whole ".HDR" file.  Transparent pixels, and colours whose 16-bit form is 0, are stored
// black so that they key out.
std::string encodeHdr(const Picture& picture);

// int32 width, int32 height, 5-6-5 pixels row-major.
std::string encodeRawImage(const Picture& picture);
