#include "render/screen_effects.h"

#include "render/display.h"
#include "render/layers.h"

BackdropScroll backdrop;

namespace {

constexpr int kMinBandHeight = 480 / kMaxWipeBands;
constexpr int kWipeStep = 20;     // pixels per frame
constexpr int kBandStagger = 50;  // how far one band trails the band above it

}  // namespace

void resetBackdrop() {
    backdrop = BackdropScroll{};
}

void copyImageRect(const ScreenRect& source, int x, int y, const Surface* image, int keyed) {
    if (!image) return;
    const int left = view.clipLeft, top = view.clipTop;
    const int right = view.clipRight, bottom = view.clipBottom;
    ScreenRect rect = source;
    if (x + (rect.right - rect.left) - 1 < 0 || y + (rect.bottom - rect.top) - 1 < 0 || x > right ||
        y > bottom) {
        return;
    }
    if (x < left) {
        rect.left += left - x;
        x = left;
    }
    if (y < top) {
        rect.top += top - y;
        y = top;
    }
    if (x + (rect.right - rect.left) > right)
        rect.right -= x + (rect.right - rect.left) - right - 1;
    if (y + (rect.bottom - rect.top) > bottom) {
        rect.bottom -= y + (rect.bottom - rect.top) - bottom - 1;
    }
    // A clip rectangle that does not start at the origin can leave nothing to copy.
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    copyToBackBuffer(x, y, image, rect, keyed);
}

void drawScrollingBackdrop(const Surface* image) {
    const int bx = backdrop.backdropX, by = backdrop.backdropY;
    // The picture wrapped around so that its pixel (bx, by) lands at the top-left; the extra
    // column and row of the last three copies fall outside the clip rectangle.
    copyImageRect({bx, by, 640, 480}, 0, 0, image, 1);
    copyImageRect({0, by, bx + 1, 480}, 640 - bx, 0, image, 1);
    copyImageRect({bx, 0, 640, by + 1}, 0, 480 - by, image, 1);
    copyImageRect({0, 0, bx + 1, by + 1}, 640 - bx, 480 - by, image, 1);
    backdrop.backdropX = bx >= 639 ? 0 : bx + 1;
    backdrop.backdropY = by >= 479 ? 0 : by + 1;
}

WipeBands startWipe(int bandHeight, int direction) {
    WipeBands wipe;
    // Bands lower than 10 rows would need more than the 48 positions there are (and 0 would
    // divide by zero), so the band height is held to 10..480.
    wipe.height = bandHeight > 480 ? 480 : bandHeight;
    if (wipe.height < kMinBandHeight) wipe.height = kMinBandHeight;
    wipe.bands = 480 / wipe.height;
    wipe.direction = direction;
    for (int i = 0; i < wipe.bands; ++i) {
        wipe.position[i] = direction == 0 ? 640 + kBandStagger * i : 0;
    }
    wipe.position[wipe.bands] = 640;
    return wipe;
}

bool drawWipeFrame(WipeBands& wipe, const Surface* image) {
    const int height = wipe.height, bands = wipe.bands;
    int* position = wipe.position;
    bool done = false;
    fillBackBuffer(packColour(0, 0, 0));
    if (wipe.direction == 0) {
        for (int i = 0; i < bands; ++i) {
            if (position[i] <= 0) {
                position[i] = 0;
                if (i == bands - 1) done = true;
            }
            copyImageRect({0, i * height, 640, i * height + height}, position[i], i * height, image,
                          0);
            position[i] -= kWipeStep;
        }
    } else {
        for (int i = bands - 1; i >= 0; --i) {
            if (position[i] >= 640) {
                position[i] = 640;
                if (i == 0) done = true;
            }
            copyImageRect({0, i * height, 640, i * height + height}, position[i], i * height, image,
                          0);
            // Each band sets off once the band below it is on its way.
            if (position[i + 1] >= kBandStagger) position[i] += kWipeStep;
        }
    }
    return done;
}
