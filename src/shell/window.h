// The window procedure: what the game does with the messages its window receives.
#pragma once

#include "platform/platform.h"

// Returns 1 when the message was fully handled (no default handling).
int windowProcedure(platform::Message& message);
