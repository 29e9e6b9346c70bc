// 16-bit frames to 8-bit RGB PNG files (screenshots, --screenshot).
#include <png.h>

#include <csetjmp>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

namespace {

// Bit replication fills the low bits from the high ones, so full intensity stays 255 and
// black stays 0.
inline uint8_t widen5(unsigned v) {
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}
inline uint8_t widen6(unsigned v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

void expandRow(const uint16_t* source, int width, bool is565, uint8_t* out) {
    for (int x = 0; x < width; ++x) {
        unsigned p = source[x];
        if (is565) {
            out[0] = widen5((p >> 11) & 0x1F);
            out[1] = widen6((p >> 5) & 0x3F);
        } else {
            out[0] = widen5((p >> 10) & 0x1F);
            out[1] = widen5((p >> 5) & 0x1F);
        }
        out[2] = widen5(p & 0x1F);
        out += 3;
    }
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), length);
}
void flushNothing(png_structp) {}

// libpng reports errors by longjmp; keeping the jump inside a function that owns no C++
// objects makes it safe.  The file is encoded in memory so that it reaches the disk whole.
bool writeRows(std::string* encoded, const uint8_t* rgb, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, encoded, appendBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, rgb + static_cast<size_t>(y) * width * 3);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool writePng(const std::string& path, const uint16_t* pixels, int width, int height, int pitch,
              bool is565) {
    if (!pixels || width <= 0 || height <= 0 || pitch < width * 2) return false;
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    const char* base = reinterpret_cast<const char*>(pixels);
    for (int y = 0; y < height; ++y) {
        expandRow(reinterpret_cast<const uint16_t*>(base + static_cast<size_t>(y) * pitch), width,
                  is565, rgb.data() + static_cast<size_t>(y) * width * 3);
    }
    std::string encoded;
    return writeRows(&encoded, rgb.data(), width, height) && writeFileReplacing(path, encoded);
}

}  // namespace platform
