// Player control: the keyboard turned into the player's intentions for one pass.
#pragma once

#include <cstdint>

struct PlayerState {
    int32_t weapon = 0;              // selected shot, 0-2
    int32_t boomerangReturning = 0;  // 1 while the weapon-2 shot flies back
    int32_t jumpCount = 0;           // jumps started since the player last stood
    int32_t jumpKeyLatch = 0;        // 1 while the jump key is held
    int32_t attackKeyLatch = 0;      // 1 while an attack key has been held
};

// Lives for the whole process: no stage start, lost life or new run resets it.
extern PlayerState playerState;
void resetPlayerState();

// The roles of the player's actions; the action number depends on the power level.
enum PlayerRole : int32_t {
    RoleIdle = 0,
    RoleWalk,
    RoleAttack,
    RoleAirborne,
    RoleHurt,
    RoleSpecial,
    PlayerRoleCount
};

// The player's action for a role at power level 0-4 (levels outside are clamped).
int32_t playerAction(int32_t role, int32_t powerLevel);

// Reads the keys and steers the record at `playerIndex` for one pass.
void controlPlayer();
