#include "world/player.h"

#include <algorithm>

#include "audio/sound.h"
#include "common/random.h"
#include "platform/key_bits.h"
#include "platform/platform.h"
#include "world/camera.h"
#include "world/control.h"
#include "world/numeric.h"
#include "world/objects.h"
#include "world/progress.h"
#include "world/update.h"

PlayerState playerState;

void resetPlayerState() {
    playerState = PlayerState{};
}

namespace {

// The player's actions by role (rows) and power level 0-4 (columns).
constexpr int32_t kPlayerActions[PlayerRoleCount][5] = {
    {27, 0, 9, 15, 21},   // idle
    {28, 1, 10, 16, 22},  // walk
    {29, 2, 11, 17, 23},  // attack
    {30, 5, 12, 18, 24},  // airborne
    {31, 4, 13, 19, 25},  // hurt
    {32, 6, 14, 20, 26},  // special attack
};

// Upward speed of the shot by weapon.
constexpr double kShotSpeeds[] = {500.0, 700.0, 600.0};
constexpr double kBombSpeed = 600.0;
constexpr double kJumpSpeed = 1000.0;
constexpr double kLowJumpSpeed = 750.0;  // the stage whose terrain is built for lower jumps
constexpr int32_t kLowJumpStage = 6;
constexpr double kKnockUpSpeed = 600.0;
constexpr int32_t kWalkStep = 4;
constexpr int32_t kLookDownStep = 4;
constexpr int32_t kRecoilPasses = 20;
constexpr int32_t kHitInvulnerablePasses = 89;
constexpr int32_t kLongInvulnerablePasses = 224;

// Sprite-set slot of the player's shots; action by weapon, higher at full power.
constexpr int32_t kShotSpriteSet = 1;
constexpr int32_t kShotAction = 5;
constexpr int32_t kFullPowerShotAction = 8;
constexpr int32_t kFullPowerLevel = 4;
constexpr int32_t kBombAction = 7;
constexpr int32_t kHitSparkAction = 3;

bool actionHasRole(int32_t action, int32_t role) {
    const int32_t* row = kPlayerActions[role];
    return std::find(row, row + 5, action) != row + 5;
}

int32_t levelAction(int32_t role) {
    return playerAction(role, progress.powerLevel);
}

void endAttack(ObjectRecord& record) {
    record.mode = 0;
    record.step = 0;
    record.action = 0;
}

void fireShot(const ObjectRecord& p) {
    const int32_t weapon = playerState.weapon;
    const int32_t base =
        progress.powerLevel == kFullPowerLevel ? kFullPowerShotAction : kShotAction;
    ObjectRecord* shot = spawnObject(objects, kKindPlayerShot, p.x, p.y - 50, kShotSpriteSet,
                                     weapon + base, 0, p.facing);
    if (!shot) return;
    shot->airborne = 1.0;
    shot->verticalSpeed = weapon >= 0 && weapon < 3 ? kShotSpeeds[weapon] : kShotSpeeds[0];
}

void throwBomb(const ObjectRecord& p) {
    ObjectRecord* bomb =
        spawnObject(objects, kKindPlayerBomb, p.x, p.y - 50, p.spriteSet, kBombAction, 0, p.facing);
    if (!bomb) return;
    bomb->airborne = 1.0;
    bomb->verticalSpeed = kBombSpeed;
}

void animate(ObjectRecord& p) {
    const int32_t action = p.action;
    if (actionHasRole(action, RoleIdle)) {
        advanceStep(p, 3);
    } else if (actionHasRole(action, RoleWalk)) {
        advanceStep(p, 5);
    } else if (actionHasRole(action, RoleAttack)) {
        advanceStep(p, 5, endAttack);
        // A second look at the same timer: with it advanced twice a pass, exactly one shot
        // leaves per attack, two passes after step 1 began.
        if (actionHasRole(p.action, RoleAttack)) {
            p.animTimer += 1;
            if (p.animTimer >= 5) {
                if (p.step == 1) fireShot(p);
                p.animTimer = 0;
            }
        }
    } else if (actionHasRole(action, RoleSpecial)) {
        p.animTimer += 1;
        if (p.animTimer >= 5) {
            p.step = addSaturated(p.step, 1);
            if (p.step >= actionLength(p)) endAttack(p);
            if (p.step == 1) throwBomb(p);
            p.animTimer = 0;
        }
    }
}

void controlBranch(ObjectRecord& p) {
    if (p.hitState != 0 && progress.invulnerableTimer > 0) {
        progress.invulnerableTimer += 1;
        if (progress.invulnerableTimer > kHitInvulnerablePasses) {
            progress.invulnerableTimer = 0;
            p.hitState = 0;
        }
    }
    if (progress.invulnerableTimer > 0 && progress.longInvulnerable == 1) {
        progress.invulnerableTimer += 1;
        if (progress.invulnerableTimer > kLongInvulnerablePasses) {
            progress.invulnerableTimer = 0;
            progress.longInvulnerable = 0;
        }
    }

    animate(p);

    // Right is read after Left, so it wins when both are held.
    if (platform::keyIsDown(platform::VkLeft)) {
        p.moveX = -kWalkStep;
        p.facing = 1;
    }
    if (platform::keyIsDown(platform::VkRight)) {
        p.moveX = kWalkStep;
        p.facing = 0;
    }
    if (platform::keyIsDown(platform::VkDown) && p.boxBottom > 99) camera.y += kLookDownStep;

    if (p.mode == 0 && p.airborne == 0.0) {
        p.action = levelAction(p.moveX != 0 ? RoleWalk : RoleIdle);
    }

    // The latch is taken only while an attack could start, so a key pressed during an attack
    // starts the next one as soon as the first is over.
    if (platform::keyIsDown(platform::VkMenu)) {
        if (p.mode == 0) {
            if (playerState.attackKeyLatch == 0) {
                playFixedSound(kSoundAttack);
                p.mode = 1;
                p.action = levelAction(RoleAttack);
                p.step = 0;
            }
            playerState.attackKeyLatch = 1;
        }
    } else if (platform::keyIsDown(platform::VkSpace)) {
        if (p.mode == 0 && progress.specialStock != 0) {
            if (playerState.attackKeyLatch == 0) {
                playFixedSound(kSoundAttack);
                p.mode = 1;
                p.action = levelAction(RoleSpecial);
                p.step = 0;
                progress.specialStock -= 1;
            }
            playerState.attackKeyLatch = 1;
        }
    } else {
        playerState.attackKeyLatch = 0;
    }

    if (!platform::keyIsDown(platform::VkControl)) {
        playerState.jumpKeyLatch = 0;
    } else {
        if (playerState.jumpKeyLatch == 0 && playerState.jumpCount < 1) {
            playFixedSound(kSoundJump);
            p.airborne = 1.0;
            p.verticalSpeed = progress.stage == kLowJumpStage ? kLowJumpSpeed : kJumpSpeed;
            playerState.jumpCount += 1;
        }
        playerState.jumpKeyLatch = 1;
    }

    if (p.airborne != 0.0 && p.mode == 0) {
        p.action = levelAction(RoleAirborne);
        // Rising fast, rising, falling, falling fast; at exactly 0 the step stays.
        if (p.verticalSpeed > 0) p.step = 1;
        if (p.verticalSpeed >= 500) p.step = 0;
        if (p.verticalSpeed < 0) p.step = 2;
        if (p.verticalSpeed <= -500) p.step = 3;
    }

    if (p.mode == 0 && p.airborne == 0.0) playerState.jumpCount = 0;
}

// The power level drops after level + 1 hits taken at it; one hit lowers it at most once.
void losePower() {
    for (int32_t level = 1; level <= 4; ++level) {
        if (progress.powerLevel != level) continue;
        if (progress.hitsAtLevel != level + 1) progress.hitsAtLevel += 1;
        if (progress.hitsAtLevel > level) {
            progress.powerLevel = level - 1;
            progress.hitsAtLevel = 0;
            playFixedSound(kSoundPowerLost);
        }
    }
}

void recoilBranch(ObjectRecord& p) {
    p.action = levelAction(RoleHurt);
    p.mode = 0;
    p.step = 0;
    if (p.hitState == 1) {
        losePower();
        playFixedSound(kSoundHurt);
        const double sparkY = static_cast<double>(p.boxTop) + randomBelow(40) + camera.y;
        spawnObject(objects, kKindHitSpark, p.x, sparkY, p.spriteSet, kHitSparkAction, 0, p.facing);
        p.airborne = 1.0;
        p.verticalSpeed = kKnockUpSpeed;
        p.hitState = 2;
    }
    p.stateTimer += 1;
    if (p.stateTimer >= kRecoilPasses) {
        p.stateTimer = 0;
        p.action = levelAction(RoleIdle);
        progress.invulnerableTimer = 1;
    }
}

}  // namespace

int32_t playerAction(int32_t role, int32_t powerLevel) {
    role = std::clamp<int32_t>(role, 0, PlayerRoleCount - 1);
    return kPlayerActions[role][std::clamp<int32_t>(powerLevel, 0, 4)];
}

void controlPlayer() {
    // In automatic mode the script holds the player: no keys, no timers, no animation.
    if (scriptControl.manualMode == 0) return;
    ObjectRecord* p = playerRecord();
    if (!p) return;
    if (p->hitState == 0 || progress.invulnerableTimer != 0) {
        controlBranch(*p);
    } else {
        recoilBranch(*p);
    }
}
