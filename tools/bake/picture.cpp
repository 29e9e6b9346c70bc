/*
 * Crops pictures, tests and packs single pixels, parses colour text and moves pictures to and from
 * PNG files. Both PNG directions hand libpng the pixel array itself, so Rgba must stay four bytes
 * in red, green, blue, alpha order. A pixel that is not opaque counts as black and packs to 0,
 * whatever its colour.
 */
#include "bake/picture.h"

#include <png.h>

#include <cstdio>

#include "common/colour.h"

Picture Picture::crop(int x, int y, int w, int h) const {
    Picture out(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) out.set(i, j, at(x + i, y + j));
    return out;
}

// An opaque (7, 7, 7) keys to black; (0, 8, 0) does not.
bool keysToBlack(Rgba c) {
    // Green < 8, not < 4: on a 5-5-5 display green keeps only five bits, and a colour that is 0
    // there would vanish on such a display while showing on a 5-6-5 one.
    return !c.opaque() || (c.r < 8 && c.g < 8 && c.b < 8);
}

uint16_t pixel565(Rgba c) {
    if (!c.opaque()) return 0;
    return packPixel(c.r, c.g, c.b, true);
}

// Takes exactly '#' and six hex digits: "#FF8000" gives 255, 128, 0, opaque. On failure `out` is
// untouched.
bool parseColour(const std::string& text, Rgba& out) {
    if (text.size() != 7 || text[0] != '#') return false;
    unsigned v = 0;
    for (size_t i = 1; i < 7; ++i) {
        char c = text[i];
        v <<= 4;
        if (c >= '0' && c <= '9')
            v |= unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            v |= unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            v |= unsigned(c - 'A' + 10);
        else
            return false;
    }
    out = Rgba{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255};
    return true;
}

bool readPng(const std::string& path, Picture& out, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = std::string("cannot read PNG: ") + image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    // Only the header has been read here, so an oversized picture is refused before its pixels are
    // allocated.
    if (image.width > 4096 || image.height > 4096) {
        png_image_free(&image);
        error = "PNG is larger than 4096 x 4096";
        return false;
    }
    Picture p(int(image.width), int(image.height));
    // A row stride of 0 means tightly packed rows.
    if (!png_image_finish_read(&image, nullptr, p.pixels.data(), 0, nullptr)) {
        error = std::string("cannot decode PNG: ") + image.message;
        png_image_free(&image);
        return false;
    }
    // Assigned only after a full decode, so a failed read leaves `out` as it was.
    out = std::move(p);
    return true;
}

bool writePngFile(const std::string& path, const Picture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(picture.width);
    image.height = png_uint_32(picture.height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr) != 0;
}
