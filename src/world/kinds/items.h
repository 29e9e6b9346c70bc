// The objects that serve the player or decorate the action: hit sparks, debris, the goal,
// items and the power-up aura, springs, moving platforms, and the player's two weapons (the
// shot of the attack key and the bomb of the special key).  Each runs one pass of record
// `index` inside the object update.
#pragma once

#include <cstdint>

void runHitSpark(int32_t index);            // kind 200
void runGoal(int32_t index);                // kind 250
void runPowerAura(int32_t index);           // kind 260
void runItem(int32_t index);                // kind 300
void runSpring(int32_t index);              // kinds 310, 320, 321
void runHorizontalPlatform(int32_t index);  // kind 330
void runVerticalPlatform(int32_t index);    // kind 340
void runDebris(int32_t index);              // kind 400
void runPlayerBomb(int32_t index);          // kind 450
void runPlayerShot(int32_t index);          // kind 500
