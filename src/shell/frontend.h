// The screens around the stages: title menu, load screen, continue screen, staff roll and
// ending, each with its own message-and-draw loop.
#pragma once

#include <cstdint>

#include "render/screen_effects.h"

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

// An unattended headless run must never wait on a menu: with no input script a screen takes
// its default answer at once, and once the script has run out it does so after this many
// frames without a key event.
constexpr int kUnattendedFrames = 600;
