// The window procedure: what the game does with the messages its window receives.
#pragma once

#include "platform/platform.h"

// Releases every asset table, every sound, the sound device and the display: what closing
// the window does.
void releaseEverything();
// Returns 1 when the message was fully handled (no default handling).
int windowProcedure(platform::Message& message);
