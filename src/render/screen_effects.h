// The two effects that give the screens around the stages their look: pictures sliding in
// and out in horizontal bands, and a backdrop that scrolls diagonally behind them.
#pragma once

#include <cstdint>

#include "assets/surface.h"

// The backdrop's scroll position, shared by every screen and never reset while the program
// runs, so each backdrop continues from where the previous one stopped.
struct BackdropScroll {
    int32_t backdropX = 0;  // 0..639
    int32_t backdropY = 0;  // 0..479
};

extern BackdropScroll backdrop;
void resetBackdrop();

// Copies `source` (left/top inclusive, right/bottom exclusive) of `picture` to (x, y) of the
// back buffer, clipped to the view's clip rectangle.
void copyImageRect(const ScreenRect& source, int x, int y, const Surface* picture, int keyed);
// One frame of the 640 x 480 backdrop drawn wrapped around onto the back buffer, then the
// scroll moves one pixel left and up.
void drawScrollingBackdrop(const Surface* picture);

constexpr int kMaxWipeBands = 48;

// Where each band of a wipe is: its left edge on the screen.
struct WipeBands {
    int height = 0;     // rows per band
    int bands = 0;      // 480 / height
    int direction = 0;  // 0 slides the picture in from the right, 1 out to the right
    int position[kMaxWipeBands + 1] = {};
};

// A wipe of `bandHeight` rows per band (held to 10..480) in `direction`.
WipeBands startWipe(int bandHeight, int direction);
// Draws one frame of the wipe onto a black back buffer and moves the bands on; true when this
// was the last frame.
bool drawWipeFrame(WipeBands& wipe, const Surface* picture);
