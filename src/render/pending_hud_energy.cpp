// Temporary: drawHud until the player record is on main.
#include "render/text.h"

void drawHud() { drawHudWithEnergy(0.0); }
