// The per-run counters of the game, shared by the driver, the object update, the player
// control and the weather; the heads-up display is handed their values.
#pragma once

#include <cstdint>

struct GameProgress {
    int32_t stage = 0;
    int32_t bestStage = 0;
    int32_t lives = 0;
    int32_t specialStock = 0;
    int32_t score = 0;
    int32_t powerLevel = 0;
    int32_t hitsAtLevel = 0;
    int32_t invulnerableTimer = 0;
    int32_t longInvulnerable = 0;
    int32_t blinkPhase = 0;
    int32_t stageCleared = 0;
    int32_t gameOver = 0;
    int32_t quitRequested = 0;
    int32_t gameComplete = 0;
};

extern GameProgress progress;
void resetGameProgress();
