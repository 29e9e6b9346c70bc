// The two script settings the world obeys on every pass: whether the keys steer the player
// (and the camera follows it), and the camera's dead zone.  Scripts set them as fields of
// their state (`scriptState.manualMode`, `scriptState.scrollArea` name this storage); they are
// kept here so that the player control and the camera read them without looking up to the
// script.
#pragma once

#include <cstdint>

struct ScriptControl {
    int32_t manualMode = 0;                        // 1: keys steer the player, camera follows it
    int32_t scrollArea[4] = {200, 200, 440, 380};  // left, top, right, bottom (screen pixels)
};

extern ScriptControl scriptControl;
void resetScriptControl();
