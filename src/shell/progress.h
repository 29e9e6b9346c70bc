// The per-run counters of the game, and the trigonometric tables, shared by the driver, the
// object update, the player control, the heads-up display and the weather.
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

// Entry d is sin / cos of d x 0.0174532925 (the 10-digit factor, not full-precision pi/180).
extern double SinTable[360];
extern double CosTable[360];
void buildTrigTables();
