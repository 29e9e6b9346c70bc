// The screens around the stages: title menu, load screen, continue screen, staff roll, ending,
// and the two effects that give them their look (the band wipe and the scrolling backdrop).
#pragma once

#include <cstdint>

#include "render/display.h"

// The backdrop's scroll position, shared by every screen and never reset while the program
// runs, so each backdrop continues from where the previous one stopped.
struct BackdropScroll {
    int32_t backdropX = 0;  // 0..639
    int32_t backdropY = 0;  // 0..479
};

extern BackdropScroll backdrop;
void resetBackdrop();

// 0 start a run, 1 load screen, 2 staff roll, 3 exit.
int showTitleMenu();
// The chosen stage 1..bestStage, also stored in progress.stage; 0 (stage 0) when left.
int showLoadScreen();
// 0 continue, 1 give up.
int showContinueScreen();
int showStaffRoll();
int showEnding();

// Slides `picture` in (direction 0) or out (1) in horizontal bands `bandHeight` rows high,
// one presented frame per step.  Always 1.
int wipeTransition(int bandHeight, const Surface* picture, int direction);
// One frame of the 640 x 480 backdrop drawn wrapped around onto the back buffer, then the
// scroll moves one pixel left and up.
void drawScrollingBackdrop(const Surface* picture);
// Copies `source` (left/top inclusive, right/bottom exclusive) of `picture` to (x, y) of the
// back buffer, clipped to the view's clip rectangle.
void copyImageRect(const ScreenRect& source, int x, int y, const Surface* picture, int keyed);

// An unattended headless run must never wait on a menu: with no input script a screen takes
// its default answer at once, and once the script has run out it does so after this many
// frames without a key event.
constexpr int kUnattendedFrames = 600;
