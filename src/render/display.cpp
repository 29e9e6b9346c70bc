// The display over our own software surfaces.  Each operation keeps the meaning the drawing
// modules rely on: a flip swaps front and back, so after it the back buffer holds the frame
// before last; keyed copies skip the source's key pixel; images never get lost.
#include "render/display.h"

#include <algorithm>
#include <cstring>

#include "common/colour.h"
#include "platform/platform.h"
#include "render/layers.h"
#include "render/pixels.h"

DisplaySurfaces display;

void (*frameOverlay)(Surface& frame) = nullptr;

namespace {

// A rectangle (right and bottom exclusive) that lies inside the surface.  A copy that asks
// for anything else copies nothing: the caller clips.
bool insideSurface(const Surface* s, const ScreenRect& r) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           r.right <= s->width && r.bottom <= s->height;
}

// `apart`: the rows share no memory.  Then a row of eight pixels or more ends with its last
// eight copied again by one vector, over what the loop wrote: a keyed copy made twice leaves
// the same pixels.
void copyKeyedRow(uint16_t* to, const uint16_t* from, int width, uint16_t key, bool apart) {
    int i = 0;
    const Pixels8 keys = keyLanes(key);
    for (; i + 8 <= width; i += 8) copyKeyed8(to + i, from + i, keys);
    if (i < width && apart && width >= 8) {
        copyKeyed8(to + width - 8, from + width - 8, keys);
        return;
    }
    for (; i < width; ++i) copyKeyed1(to + i, from[i], key);
}

void presentSurface(const Surface* s, bool vsync) {
    if (frameOverlay) {
        // The overlay goes on a copy: the game's own surfaces, which it may draw over
        // partly next frame, never hold it.
        static Surface shown;
        shown = *s;
        frameOverlay(shown);
        s = &shown;
    }
    platform::presentFrame(s->pixels.data(), s->width, s->height, s->pitch, display.is565 != 0,
                           vsync);
}

}  // namespace

void resetDisplaySurfaces() {
    releaseDisplay();
    display = DisplaySurfaces{};
}

int openDisplay(int width, int height, int bitsPerPixel) {
    releaseDisplay();

    display.directDraw = true;
    if (!setDisplayMode(width, height, bitsPerPixel)) return 0;
    display.backRect = ScreenRect{0, 0, width, height};
    setClipRect(0, 0, width - 1, height - 1);
    display.colourDepth = bitsPerPixel;
    display.screenWidth = width;
    display.screenHeight = height;
    return 1;
}

int setDisplayMode(int width, int height, int bitsPerPixel) {
    if (bitsPerPixel != 16) return fatalDisplayExit();
    display.primary = createImageSurface(width, height);
    if (!display.primary) return fatalDisplayExit();
    display.backBuffer = createImageSurface(width, height);
    if (!display.backBuffer) return fatalDisplayExit();

    // Pixel-layout probe: write white the way the display stores colours and read the value
    // back; 5-5-5 stores it as 0x7FFF.
    display.backBuffer->pixels[0] = storeColour(0x00FFFFFF);
    if (!lockBackBuffer()) return fatalDisplayExit();
    uint16_t white = display.lockedPixels[0];
    unlockBackBuffer();
    display.backBuffer->pixels[0] = 0;
    display.is565 = white == 0xFFFF ? 1 : 0;
    return 1;
}

int fatalDisplayExit() {
    platform::hideWindow();
    // "다이렉트-X를 설치해주십시오" in code page 949.
    platform::messageBox(
        "\xB4\xD9\xC0\xCC\xB7\xBA\xC6\xAE-X\xB8\xA6 \xBC\xB3\xC4\xA1\xC7\xD8\xC1\xD6\xBD\xCA"
        "\xBD\xC3\xBF\xC0",
        "plombira");
    platform::destroyWindow();
    releaseDisplay();
    return 0;
}

uint16_t packColour(int red, int green, int blue) {
    return packPixel(red, green, blue, display.is565 != 0);
}

void busyWait(uint32_t milliseconds) {
    uint32_t start = platform::tickCount();
    for (;;) {
        // Unsigned: the difference stays right when the tick count wraps past zero.
        uint32_t elapsed = platform::tickCount() - start;
        if (elapsed >= milliseconds) return;
        platform::relax(static_cast<uint64_t>(milliseconds - elapsed) * 1000);
    }
}

int present(int flip) {
    if (!validSurface(display.primary) || !validSurface(display.backBuffer)) return 1;
    if (flip) {
        std::swap(display.primary, display.backBuffer);
        presentSurface(display.primary, true);
        return 0;
    }
    const ScreenRect& r = display.backRect;
    if (insideSurface(display.backBuffer, r) && r.right <= display.primary->width &&
        r.bottom <= display.primary->height) {
        size_t bytes = static_cast<size_t>(r.right - r.left) * 2;
        for (int y = r.top; y < r.bottom; ++y) {
            std::memcpy(display.primary->row(y - r.top), display.backBuffer->row(y) + r.left,
                        bytes);
        }
    }
    presentSurface(display.primary, false);
    return 0;
}

int presentAgain() {
    if (!validSurface(display.primary)) return 1;
    presentSurface(display.primary, false);
    return 0;
}

int lockBackBuffer() {
    if (!validSurface(display.backBuffer)) return 0;
    display.lockedPixels = display.backBuffer->pixels.data();
    display.lockedPitch = display.backBuffer->pitch;
    return 1;
}

// Software surfaces need no unlocking; the pair stays so drawing code keeps its shape.
void unlockBackBuffer() {}

void fillBackBuffer(uint16_t pixel) {
    Surface* back = display.backBuffer;
    if (!validSurface(back)) return;
    // One row by hand, the rest by memcpy, which is as fast as the machine can copy.
    uint16_t* first = back->row(0);
    std::fill(first, first + back->width, pixel);
    for (int y = 1; y < back->height; ++y) {
        std::memcpy(back->row(y), first, static_cast<size_t>(back->width) * 2);
    }
}

void copyToBackBuffer(int x, int y, const Surface* source, const ScreenRect& sourceRect,
                      int keyed) {
    Surface* back = display.backBuffer;
    if (!validSurface(back) || !validSurface(source) || !insideSurface(source, sourceRect)) {
        return;
    }
    int width = sourceRect.right - sourceRect.left;
    int height = sourceRect.bottom - sourceRect.top;
    if (x < 0 || y < 0 || x + width > back->width || y + height > back->height) return;

    // Pointers and steps in locals: the rows are written through memcpy, which may alias
    // anything, so reading them from the surfaces would reload them on every row.
    uint16_t* to = back->row(y) + x;
    const uint16_t* from = source->row(sourceRect.top) + sourceRect.left;
    const size_t toPitch = static_cast<size_t>(back->pitch) / 2;
    const size_t fromPitch = static_cast<size_t>(source->pitch) / 2;
    if (!keyed || !source->hasColourKey) {
        const size_t bytes = static_cast<size_t>(width) * 2;
        for (int row = 0; row < height; ++row, to += toPitch, from += fromPitch)
            std::memcpy(to, from, bytes);
        return;
    }
    const uint16_t key = source->colourKey;
    const bool apart = source != back;  // surfaces never share pixels
    for (int row = 0; row < height; ++row, to += toPitch, from += fromPitch)
        copyKeyedRow(to, from, width, key, apart);
}

void copyMirroredToBackBuffer(const ScreenRect& destRect, const Surface* source,
                              const ScreenRect& sourceRect) {
    Surface* back = display.backBuffer;
    if (!validSurface(back) || !validSurface(source) || !insideSurface(source, sourceRect) ||
        !insideSurface(back, destRect)) {
        return;
    }
    int sourceWidth = sourceRect.right - sourceRect.left;
    int sourceHeight = sourceRect.bottom - sourceRect.top;
    int destWidth = destRect.right - destRect.left;
    int destHeight = destRect.bottom - destRect.top;
    const bool keyed = source->hasColourKey;
    const uint16_t key = source->colourKey;
    // In locals, as in copyToBackBuffer: the row copies may alias anything.
    const uint16_t* const fromTop = source->row(sourceRect.top) + sourceRect.left;
    uint16_t* to = back->row(destRect.top) + destRect.left;
    const size_t toPitch = static_cast<size_t>(back->pitch) / 2;
    const size_t fromPitch = static_cast<size_t>(source->pitch) / 2;
    for (int row = 0; row < destHeight; ++row, to += toPitch) {
        // A destination of another size stretches, nearest source pixel.  (The division is
        // left out when nothing stretches: it cost more than the row's copy.)
        const int sourceRow = destHeight == sourceHeight
                                  ? row
                                  : static_cast<int>(int64_t{row} * sourceHeight / destHeight);
        const uint16_t* from = fromTop + static_cast<size_t>(sourceRow) * fromPitch;
        if (destWidth == sourceWidth) {
            if (keyed) {
                copyKeyedReversedRow(to, from, destWidth, key);
            } else {
                copyReversedRow(to, from, destWidth);
            }
            continue;
        }
        for (int i = 0; i < destWidth; ++i) {
            int sourceColumn =
                sourceWidth - 1 - static_cast<int>(int64_t{i} * sourceWidth / destWidth);
            uint16_t p = from[sourceColumn];
            if (!keyed || p != key) to[i] = p;
        }
    }
}

void releaseDisplay() {
    if (!display.directDraw) return;
    // The last presented frame lives in one of these surfaces; a screenshot asked for at exit
    // still needs it.
    platform::keepPresentedFrame();
    // The back buffer is released with the front surface: the two are one flipping pair.
    releaseSurface(display.primary);
    releaseSurface(display.backBuffer);
    display.lockedPixels = nullptr;
    display.directDraw = false;
}
