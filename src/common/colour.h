// 8-bit red, green and blue packed into one 16-bit pixel, in either layout a display can
// report: 5-6-5, or 5-5-5 with the top bit clear.
#pragma once

#include <cstdint>

inline uint16_t packPixel(int red, int green, int blue, bool is565) {
    if (is565) return static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
    return static_cast<uint16_t>(((red >> 3) << 10) | ((green >> 3) << 5) | (blue >> 3));
}
