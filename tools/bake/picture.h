// Pictures as the content compiler sees them: 8-bit RGBA pixels, read from PNG files or drawn
// by the pixel-art programs, converted to the engine's pixel forms only when written out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool opaque() const { return a >= 128; }
    bool operator==(const Rgba&) const = default;
};

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;  // row-major

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h)) {}
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    Rgba at(int x, int y) const { return inside(x, y) ? pixels[size_t(y) * width + x] : Rgba{}; }
    void set(int x, int y, Rgba c) {
        if (inside(x, y)) pixels[size_t(y) * width + x] = c;
    }
    // A part of the picture; areas outside it come out transparent.
    Picture crop(int x, int y, int w, int h) const;
};

// Black is the engine's colour key, and so is every colour whose 16-bit form is 0 in either
// display layout (5-6-5 or 5-5-5); a transparent pixel is written as 0 and an opaque one never
// is.
bool keysToBlack(Rgba c);

// 5-6-5 pixel of an opaque colour (0 for transparent).
uint16_t pixel565(Rgba c);

// "#rrggbb" -> colour; false when the text is not of that form.
bool parseColour(const std::string& text, Rgba& out);

// PNG via libpng.  false with `error` set on failure.
bool readPng(const std::string& path, Picture& out, std::string& error);
bool writePngFile(const std::string& path, const Picture& picture);
