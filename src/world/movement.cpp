#include "world/movement.h"

int32_t gravity = 100;

void resetGravity() { gravity = 100; }

void moveAlongTerrain(int32_t) {}
void applyGravity(int32_t) {}
