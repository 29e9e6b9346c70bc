// Full-screen pictures: the ".HDR" files (a 20-byte prefix and a 24-bit run-length PCX
// picture), raw 16-bit pictures, and the ten image slots the screens and scripts show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/surface.h"

constexpr int kImageSlotCount = 10;

struct ImageSlots {
    Surface* slots[kImageSlotCount] = {};
};

extern ImageSlots imageSlots;

// Reads "DATA//" + (name up to its first dot) + ".HDR" into a new surface in the display's
// pixel layout.  nullptr when the file is missing or unreadable.  No colour key is set.
Surface* loadImage(const char* name, int32_t* width = nullptr, int32_t* height = nullptr);
// Reads a raw picture (int32 width, int32 height, 16-bit pixels) from a game path.
Surface* loadRawImage(const char* path, int32_t* width = nullptr, int32_t* height = nullptr);
// Replaces the picture in image slot `slot` (0-9) by loadImage(name).  1 when one was loaded.
int loadImageIntoSlot(int slot, const char* name);
void releaseImageSlots();
void resetImageSlots();

// ---- the decoders, shared with the inspectors and fuzzers ----------------------------------

struct PictureHeader {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerLine = 0;
    int32_t stride = 0;  // bytes per colour plane in a decoded row
};

struct DecodedPicture {
    PictureHeader header;
    std::vector<uint16_t> pixels;  // width x height, row-major; rows not decoded are black
};

// 1 and the header when `bytes` (a whole .HDR file) holds the 20-byte prefix and a PCX header.
int readPictureHeader(const std::string& bytes, PictureHeader& header);
// Decodes a whole .HDR file.  0 when the header is missing or the size is unusable.
int decodePicture(const std::string& bytes, int is565, DecodedPicture& out);
// Decodes a raw 16-bit picture file; the pixels are copied unchanged.
int decodeRawPicture(const std::string& bytes, int32_t& width, int32_t& height,
                     std::vector<uint16_t>& pixels);
