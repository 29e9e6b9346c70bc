#include "bake/picture.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/colour.h"

Picture Picture::crop(int x, int y, int w, int h) const {
    Picture out(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) out.set(i, j, at(x + i, y + j));
    return out;
}

bool keysToBlack(Rgba c) {
    // Green < 8, not < 4: on a 5-5-5 display green keeps only five bits, and a colour that is 0
    // there would vanish on such a display while showing on a 5-6-5 one.
    return !c.opaque() || (c.r < 8 && c.g < 8 && c.b < 8);
}

uint16_t pixel565(Rgba c) {
    if (!c.opaque()) return 0;
    return packPixel(c.r, c.g, c.b, true);
}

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

namespace {

struct PngReadError {
    char message[200] = "";
};

void pngError(png_structp png, png_const_charp message) {
    auto* e = static_cast<PngReadError*>(png_get_error_ptr(png));
    std::snprintf(e->message, sizeof e->message, "%s", message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// The libpng part, kept free of C++ objects with destructors because an error jumps out of it.
// The pixels are taken as stored: gAMA, sRGB, cHRM and iCCP are ignored, since authors draw
// in the values they see and the engine shows them unconverted. 16-bit samples are rounded to
// the nearest 8-bit value (v * 255 / 65535); palette, grey and low-depth pixels are expanded,
// tRNS becomes alpha, and interlaced files are assembled from all seven passes.
const char* decodePngFile(std::FILE* file, PngReadError& err, png_uint_32& width,
                          png_uint_32& height, Rgba* (*allocate)(void*, png_uint_32, png_uint_32),
                          void* context) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &err, pngError, pngWarning);
    if (!png) return "out of memory";
    png_infop info = png_create_info_struct(png);
    png_bytep* volatile rows = nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return "out of memory";
    }
    if (setjmp(png_jmpbuf(png))) {
        std::free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return err.message;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    if (width > 4096 || height > 4096) {
        png_destroy_read_struct(&png, &info, nullptr);
        return "too large";
    }
    const int type = png_get_color_type(png, info);
    png_set_expand(png);
    if (png_get_bit_depth(png, info) == 16) png_set_scale_16(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return "unexpected PNG pixel layout";
    }
    Rgba* pixels = allocate(context, width, height);
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!rows) png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(pixels + size_t(y) * width);
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return nullptr;
}

}  // namespace

bool readPng(const std::string& path, Picture& out, std::string& error) {
    static_assert(sizeof(Rgba) == 4);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot read PNG: cannot open the file";
        return false;
    }
    unsigned char signature[8] = {};
    if (std::fread(signature, 1, 8, file) != 8 || png_sig_cmp(signature, 0, 8)) {
        std::fclose(file);
        error = "cannot read PNG: not a PNG file";
        return false;
    }
    std::rewind(file);
    Picture p;
    PngReadError err;
    png_uint_32 width = 0, height = 0;
    auto allocate = [](void* context, png_uint_32 w, png_uint_32 h) {
        auto* picture = static_cast<Picture*>(context);
        *picture = Picture(int(w), int(h));
        return picture->pixels.data();
    };
    const char* failure = decodePngFile(file, err, width, height, allocate, &p);
    std::fclose(file);
    if (failure) {
        if (width > 4096 || height > 4096)
            error = "PNG is larger than 4096 x 4096";
        else
            error = std::string("cannot decode PNG: ") + failure;
        return false;
    }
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
