// The display: a front and a back surface that flip or copy to the window, and the handful of
// operations every drawing module is built on.
#pragma once

#include <cstdint>

#include "assets/surface.h"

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

// When set, drawn over every frame as it is shown (the controls card, the pause card); the
// shown frame is a copy, so the display's surfaces do not change.
extern void (*frameOverlay)(Surface& frame);

int openDisplay(int width, int height, int bitsPerPixel);
int setDisplayMode(int width, int height, int bitsPerPixel);
int fatalDisplayExit();
uint16_t packColour(int red, int green, int blue);
void busyWait(uint32_t milliseconds);
int present(int flip);
// Shows the frame on screen again, unchanged (with the overlay, when one is set).
int presentAgain();
int lockBackBuffer();
void unlockBackBuffer();
void fillBackBuffer(uint16_t pixel);
// No clipping here: callers clip.  `sourceRect` is left/top inclusive, right/bottom exclusive.
void copyToBackBuffer(int x, int y, const Surface* source, const ScreenRect& sourceRect, int keyed);
// Mirrored (left-right) keyed copy of `sourceRect` into `destRect` of the back buffer.
void copyMirroredToBackBuffer(const ScreenRect& destRect, const Surface* source,
                              const ScreenRect& sourceRect);
void releaseDisplay();
// Releases the surfaces and puts every field back to its program-start value.
void resetDisplaySurfaces();
