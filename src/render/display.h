// The display: our own 16-bit software surfaces standing where the DirectDraw flip chain and
// its off-screen images stood, and the handful of operations every drawing module is built on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A rectangle of 16-bit pixels in the display's layout (5-6-5 or 5-5-5), optionally carrying
// a source colour key (one pixel value that keyed copies skip).  Handles are `Surface*`;
// the owner releases them with `releaseSurface`, which empties the handle.
struct Surface {
    int width = 0;
    int height = 0;
    int pitch = 0;  // bytes from one row to the next
    std::vector<uint16_t> pixels;
    bool hasColourKey = false;
    uint16_t colourKey = 0;

    uint16_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * (pitch / 2); }
    const uint16_t* row(int y) const {
        return pixels.data() + static_cast<size_t>(y) * (pitch / 2);
    }
};

struct ScreenRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct DisplaySurfaces {
    bool directDraw = false;  // the display has been opened
    Surface* primary = nullptr;
    Surface* backBuffer = nullptr;
    int32_t screenWidth = 640;
    int32_t screenHeight = 480;
    int32_t colourDepth = 16;
    ScreenRect backRect{0, 0, 640, 480};
    int32_t is565 = 1;
    uint16_t* lockedPixels = nullptr;
    int32_t lockedPitch = 0;
};

extern DisplaySurfaces display;

// GDI-style colour 0x00BBGGRR, or -1 for "none".
constexpr int32_t kNoColour = -1;

int openDisplay(int width, int height, int bitsPerPixel);
int setDisplayMode(int width, int height, int bitsPerPixel);
int fatalDisplayExit();
uint16_t packColour(int red, int green, int blue);
void busyWait(uint32_t milliseconds);
int present(int flip);
int lockBackBuffer();
void unlockBackBuffer();
void fillBackBuffer(uint16_t pixel);
// No clipping here: callers clip.  `sourceRect` is left/top inclusive, right/bottom exclusive.
void copyToBackBuffer(int x, int y, const Surface* source, const ScreenRect& sourceRect,
                      int keyed);
// Mirrored (left-right) keyed copy of `sourceRect` into `destRect` of the back buffer.
void copyMirroredToBackBuffer(const ScreenRect& destRect, const Surface* source,
                              const ScreenRect& sourceRect);
Surface* createImageSurface(int width, int height);
void releaseSurface(Surface*& surface);
int32_t matchColour(Surface* surface, int32_t colour);
int setSourceColourKey(Surface* surface, int32_t colour);
void releaseDisplay();
// Releases the surfaces and puts every field back to its program-start value.
void resetDisplaySurfaces();
void releaseEverything();
