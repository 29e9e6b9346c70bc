// The cards drawn over the shown frame: the controls (F1, in any screen) and "PAUSED".  They
// never touch the game's own surfaces (see frameOverlay in render/display.h).
#pragma once

#include <string>
#include <vector>

struct Surface;

// The lines of the controls card, from the current bindings.
std::vector<std::string> controlsCardLines();

// Sets or clears the display's overlay from driverState.paused and driverState.showControls.
void updateOverlay();

// Draws what updateOverlay chose onto `frame`.
void drawOverlay(Surface& frame);
