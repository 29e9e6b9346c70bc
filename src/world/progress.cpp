/*
 * Defines the shared run counters; resetting assigns a fresh struct, restoring every default.
 */
#include "world/progress.h"

GameProgress progress;

void resetGameProgress() {
    progress = GameProgress{};
}
