// The camera: the world pixel shown at the top-left corner of the view.
#pragma once

#include <cstdint>

#include "render/layers.h"

extern Camera camera;

void resetCamera();
// Follows the player with the script's dead zone; runs first in every object update pass.
void updateCamera();

// The dead-zone rule on explicit inputs (updateCamera feeds it the player record, the
// script's `manualMode` and `scrollArea`, and the view's scroll limits).
struct DeadZone {
    int32_t left = 200, top = 200, right = 440, bottom = 380;
};
void followPoint(Camera& cam, double px, double py, int manualMode, const DeadZone& zone,
                 int32_t maxScrollX, int32_t maxScrollY);
