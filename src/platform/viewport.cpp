/*
 * Centres a frame in a window at the largest whole-number scale, or shrinks it in proportion when
 * it does not fit.
 */
#include "platform/viewport.h"

#include <algorithm>
#include <cstdint>

namespace platform {

ViewportRect fitFrame(int windowWidth, int windowHeight, int frameWidth, int frameHeight) {
    ViewportRect r;
    if (windowWidth <= 0 || windowHeight <= 0 || frameWidth <= 0 || frameHeight <= 0) return r;
    // Truncates to 0 when either side is too small: a 600x480 window and a 640x480 frame give
    // min(0, 1).
    int scale = std::min(windowWidth / frameWidth, windowHeight / frameHeight);
    if (scale >= 1) {
        r.width = frameWidth * scale;
        r.height = frameHeight * scale;
    } else if (static_cast<int64_t>(windowWidth) * frameHeight <=
               static_cast<int64_t>(windowHeight) * frameWidth) {
        // Width is the tighter side.
        r.width = windowWidth;
        // Multiplying first keeps the ratio from truncating: 320x400 for 640x480 gives 320x240.
        r.height = static_cast<int>(static_cast<int64_t>(windowWidth) * frameHeight / frameWidth);
    } else {
        r.height = windowHeight;
        r.width = static_cast<int>(static_cast<int64_t>(windowHeight) * frameWidth / frameHeight);
    }
    // An odd leftover pixel falls on the right or bottom.
    r.x = (windowWidth - r.width) / 2;
    r.y = (windowHeight - r.height) / 2;
    return r;
}

}  // namespace platform
