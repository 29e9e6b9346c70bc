// Temporary: updateCamera until the player record and the script's dead zone are on main.
#include "world/camera.h"
#include "render/layers.h"

void updateCamera() { followPoint(camera, 0, 0, 0, DeadZone{}, view.maxScrollX, view.maxScrollY); }
