#include "world/kinds/items.h"

#include "assets/sprites.h"
#include "assets/tiles.h"
#include "audio/sound.h"
#include "world/camera.h"
#include "world/collision.h"
#include "world/kinds/behaviours.h"
#include "world/numeric.h"
#include "world/objects.h"
#include "world/player.h"
#include "world/progress.h"
#include "world/terrain.h"
#include "world/update.h"

namespace {

// The records a weapon scans: every live slot, never beyond the table.
int32_t scanEnd() {
    return objects.count < kObjectCapacity ? objects.count : kObjectCapacity;
}

// The 640 x 480 screen widened by 100 pixels on every side: weapons act only there.
bool onScreen(const ObjectRecord& r) {
    return r.boxLeft < 741 && r.boxRight > -101 && r.boxTop < 581 && r.boxBottom > -101;
}

// Terrain cell of a position (the anchor's column and row); a tile set without a size has no
// cells, and then nothing is in the way.
int32_t terrainBeside(const ObjectRecord& r, int32_t columnOffset) {
    const int32_t tw = tileSet.tileWidth;
    const int32_t th = tileSet.tileHeight;
    if (tw <= 0 || th <= 0) return TerrainEmpty;
    const int32_t c = cellIndex(r.x / tw);
    const int32_t row = cellIndex(r.y / th);
    return terrainAt(c + columnOffset, row);
}

// `step` += 1, back to 0 past the end of the action.
void nextStepWrapping(ObjectRecord& r) {
    r.step = addSaturated(r.step, 1);
    if (r.step >= actionLength(r)) r.step = 0;
}

void removeAtEnd(ObjectRecord& r) {
    r.removeFlag = 1;
}

// ---- items ---------------------------------------------------------------------------------

enum class ItemEffect : int32_t { SpecialStock, Lives, Score, Energy, Weapon, PowerUp };

struct ItemRow {
    ItemEffect effect;
    int32_t amount;  // stock, lives, score or energy added; the weapon chosen
};

// The effect of an item by its `step`; a step outside the table has none.
constexpr ItemRow kItemEffects[] = {
    {ItemEffect::SpecialStock, 1},  //  0
    {ItemEffect::Lives, 1},         //  1
    {ItemEffect::Score, 10},        //  2
    {ItemEffect::Score, 20},        //  3
    {ItemEffect::Score, 30},        //  4
    {ItemEffect::Score, 40},        //  5
    {ItemEffect::Score, 50},        //  6
    {ItemEffect::Energy, 20},       //  7
    {ItemEffect::Weapon, 0},        //  8
    {ItemEffect::Weapon, 1},        //  9
    {ItemEffect::Weapon, 2},        // 10
    {ItemEffect::PowerUp, 0},       // 11
};
constexpr int32_t kItemEffectCount = sizeof kItemEffects / sizeof kItemEffects[0];

constexpr double kFullEnergy = 100.0;
constexpr int32_t kTopPowerLevel = 4;
constexpr int32_t kPowerUpCounter = 1350;
constexpr double kAuraLift = 20.0;  // the aura hangs this far above the player's anchor

void powerUp() {
    if (progress.powerLevel != kTopPowerLevel) progress.powerLevel += 1;
    // The long invulnerability is started even at the top level.
    progress.invulnerableTimer = 1;
    progress.longInvulnerable = 1;
    if (ObjectRecord* p = playerRecord()) {
        p->counter = kPowerUpCounter;
        spawnObject(objects, kKindPowerAura, p->x, p->y, kChangeSpriteSlot, 0, 0, 1);
    }
    playFixedSound(kSoundPowerUp);
}

void applyItem(int32_t step) {
    if (step < 0 || step >= kItemEffectCount) return;
    const ItemRow& row = kItemEffects[step];
    switch (row.effect) {
        case ItemEffect::SpecialStock:
            progress.specialStock = addSaturated(progress.specialStock, row.amount);
            break;
        case ItemEffect::Lives:
            progress.lives = addSaturated(progress.lives, row.amount);
            break;
        case ItemEffect::Score:
            progress.score = addSaturated(progress.score, row.amount);
            break;
        case ItemEffect::Energy:
            if (ObjectRecord* p = playerRecord()) {
                p->energy += row.amount;
                if (p->energy > kFullEnergy) p->energy = kFullEnergy;
            }
            break;
        case ItemEffect::Weapon:
            playerState.weapon = row.amount;
            break;
        case ItemEffect::PowerUp:
            powerUp();
            break;
    }
}

// ---- springs -------------------------------------------------------------------------------

struct SpringRow {
    int32_t kind;
    double launchSpeed;
};

constexpr SpringRow kSprings[] = {
    {kKindStrongSpring, 2300.0},
    {kKindSpring, 1000.0},
    {kKindSpringAlt, 1000.0},
};

double springSpeed(int32_t kind) {
    for (const SpringRow& s : kSprings) {
        if (s.kind == kind) return s.launchSpeed;
    }
    return 0.0;
}

void rearmSpring(ObjectRecord& r) {
    r.counter = 0;
    r.step = 0;
}

// ---- moving platforms ----------------------------------------------------------------------

// The one axis a platform shuttles along: its position, its authored range, the matching
// edges of its screen box and the camera coordinate that turns them into world pixels.
struct PlatformAxis {
    double ObjectRecord::*position;
    int32_t ObjectRecord::*rangeLow;
    int32_t ObjectRecord::*rangeHigh;
    int32_t ObjectRecord::*boxLow;
    int32_t ObjectRecord::*boxHigh;
    int32_t Camera::*cameraPosition;
};

constexpr PlatformAxis kHorizontalAxis{&ObjectRecord::x,          &ObjectRecord::rangeLeft,
                                       &ObjectRecord::rangeRight, &ObjectRecord::boxLeft,
                                       &ObjectRecord::boxRight,   &Camera::x};
constexpr PlatformAxis kVerticalAxis{&ObjectRecord::y,           &ObjectRecord::rangeTop,
                                     &ObjectRecord::rangeBottom, &ObjectRecord::boxTop,
                                     &ObjectRecord::boxBottom,   &Camera::y};

constexpr int32_t kPlatformAnimDivider = 4;  // a step every fifth pass
constexpr double kPlatformStep = 2.0;
constexpr double kPlatformWait = 20.0;  // passes spent at each end
constexpr double kRideAbove = 3.0;      // how far above the platform's line a rider is taken
constexpr double kRideBelow = 30.0;     // ... and how far below

// Counts the wait at one end; then the platform sets off the other way.
void waitAtEnd(ObjectRecord& r, int32_t nextDirection) {
    r.animTimer += 1;
    if (r.animTimer >= kPlatformWait) {
        r.counter = nextDirection;
        r.animTimer = 0;
    }
}

void runPlatform(int32_t index, const PlatformAxis& axis) {
    ObjectRecord& r = objects.records[index];
    ObjectRecord* p = playerRecord();

    r.aux = addSaturated(r.aux, 1);
    if (r.aux > kPlatformAnimDivider) {
        nextStepWrapping(r);
        r.aux = 0;
    }

    const int64_t cam = camera.*axis.cameraPosition;
    ObjectRecord* rider = r.mode != 0 ? p : nullptr;
    if (r.counter == 0) {
        if (r.*axis.rangeLow < r.*axis.boxLow + cam) {
            r.*axis.position -= kPlatformStep;
            if (rider) rider->*axis.position -= kPlatformStep;
        } else {
            waitAtEnd(r, 1);
        }
    } else {
        if (r.*axis.boxHigh + cam < r.*axis.rangeHigh) {
            r.*axis.position += kPlatformStep;
            if (rider) rider->*axis.position += kPlatformStep;
        } else {
            waitAtEnd(r, 0);
        }
    }

    // The rider test is the same for both axes: within the box horizontally, near the
    // platform's line vertically, and not on the way up.
    if (!p) {
        r.mode = 0;
        return;
    }
    const int64_t left = r.boxLeft + static_cast<int64_t>(camera.x);
    const int64_t right = r.boxRight + static_cast<int64_t>(camera.x);
    if (p->x < left || p->x > right || p->y < r.y - kRideAbove || p->y > r.y + kRideBelow ||
        p->verticalSpeed > 0) {
        r.mode = 0;
        return;
    }
    r.mode = 1;
    p->y = r.y - 1;
    p->airborne = 0.0;
    playerState.jumpCount = 0;
}

// ---- the player's weapons ------------------------------------------------------------------

constexpr int32_t kBombFuse = 99;  // passes on the ground before it goes off, less one
constexpr double kBombStep = 5.0;
constexpr int32_t kExplosionAction = 8;
constexpr int32_t kBombVictimsBelow = 150;  // enemies, not their shots
constexpr double kBossBombLoss = 10.0;
constexpr double kBombLeftEnergy = 1.0;  // the victim's recoil then destroys it

void explode(ObjectRecord& bomb) {
    playFixedSound(kSoundExplosion);
    bomb.action = kExplosionAction;
    bomb.step = 0;
    bomb.mode = 1;
}

void flyBomb(int32_t index) {
    ObjectRecord& bomb = objects.records[index];
    if (bomb.facing == 0) {
        if (terrainBeside(bomb, 1) != TerrainSolid) bomb.x += kBombStep;
    } else {
        if (terrainBeside(bomb, -1) != TerrainSolid) bomb.x -= kBombStep;
    }
    // Every overlapping enemy sets it off again; the scan does not stop at the first.
    for (int32_t j = 0; j < scanEnd(); ++j) {
        const ObjectRecord& other = objects.records[j];
        if (onScreen(bomb) && j != objects.playerIndex && other.kind < kBombVictimsBelow &&
            objectsCollide(other, bomb, 0, 0)) {
            explode(bomb);
        }
    }
}

void blast(int32_t index) {
    ObjectRecord& bomb = objects.records[index];
    advanceStep(bomb, 5, removeAtEnd);
    for (int32_t j = 0; j < scanEnd(); ++j) {
        ObjectRecord& other = objects.records[j];
        if (onScreen(bomb) && j != objects.playerIndex && other.kind < kBombVictimsBelow &&
            other.hitState == 0 && objectsCollide(other, bomb, 0, 0)) {
            other.hitState = 1;
            if (other.kind == kKindBoss) {
                other.energy -= kBossBombLoss;
            } else {
                other.energy = kBombLeftEnergy;
            }
        }
    }
}

constexpr int32_t kBoomerang = 2;
constexpr double kShotStep = 3.0;
constexpr double kBoomerangStep = 8.0;
constexpr double kBoomerangReach = 140.0;  // turns back this far from the player
constexpr double kBoomerangCatch = 30.0;   // caught this close to the player on its way back
constexpr double kBoomerangHoming = 20.0;  // closes 1/20 of the height gap per pass back

bool shotCanHit(int32_t kind) {
    const bool enemyShot = kind >= kKindAimedShot && kind <= kKindFastAimedShot;
    return kind < kKindHarmlessFirst && !enemyShot;
}

// Out, back towards the player, and caught near it.  The return flag is one value for all
// shots, so a second boomerang thrown meanwhile turns with the first.
void flyBoomerang(ObjectRecord& shot) {
    const ObjectRecord* p = playerRecord();
    if (!p) {
        shot.removeFlag = 1;  // nobody to come back to
        return;
    }
    int32_t& returning = playerState.boomerangReturning;
    const double out = shot.facing == 0 ? kBoomerangStep : -kBoomerangStep;
    if (returning == 0) shot.x += out;
    if (returning == 1) {
        shot.x -= out;
        shot.y -= (shot.y - p->y) / kBoomerangHoming;
    }
    if (shot.facing == 0) {
        if (shot.x >= p->x + kBoomerangReach) returning = 1;
        if (shot.x <= p->x + kBoomerangCatch && returning == 1) {
            shot.removeFlag = 1;
            returning = 0;
        }
    } else {
        if (shot.x <= p->x - kBoomerangReach) returning = 1;
        if (shot.x >= p->x - kBoomerangCatch && returning == 1) {
            shot.removeFlag = 1;
            returning = 0;
        }
    }
}

}  // namespace

void runHitSpark(int32_t index) {
    advanceStep(objects.records[index], 3, removeAtEnd);
}

void runGoal(int32_t index) {
    if (objects.records[index].touching == 1) progress.stageCleared = 1;
}

void runPowerAura(int32_t index) {
    ObjectRecord& r = objects.records[index];
    advanceStep(r, 7);
    r.lifeTimer += 1;
    if (r.lifeTimer == 60) {
        r.action = 1;
        r.step = 0;
    }
    if (r.lifeTimer == 120) {
        r.action = 2;
        r.step = 0;
    }
    if (r.lifeTimer == 180) r.removeFlag = 1;
    // Placed before this copy, so it is drawn where the player was a pass ago.
    if (const ObjectRecord* p = playerRecord()) {
        r.x = p->x;
        r.y = p->y - kAuraLift;
    }
}

void runItem(int32_t index) {
    ObjectRecord& r = objects.records[index];
    if (r.touching != 1) return;
    playFixedSound(kSoundItem);
    applyItem(r.step);
    r.removeFlag = 1;
}

void runSpring(int32_t index) {
    ObjectRecord& r = objects.records[index];
    ObjectRecord* p = playerRecord();
    // Only a player coming down (or at the top of its arc) is thrown up.
    if (p && r.touching == 1 && r.counter == 0 && p->airborne != 0.0 && p->verticalSpeed <= 0) {
        playFixedSound(kSoundJump);
        p->airborne = 1.0;
        p->verticalSpeed = springSpeed(r.kind);
        playerState.jumpCount = 0;
        r.counter = 1;
    }
    if (r.counter != 0) advanceStep(r, 3, rearmSpring);
}

void runHorizontalPlatform(int32_t index) {
    runPlatform(index, kHorizontalAxis);
}

void runVerticalPlatform(int32_t index) {
    runPlatform(index, kVerticalAxis);
}

void runDebris(int32_t index) {
    ObjectRecord& r = objects.records[index];
    r.x += r.moveX;
    advanceStep(r, 10, removeAtEnd);
    if (r.airborne == 0.0) r.removeFlag = 1;  // landed
}

void runPlayerBomb(int32_t index) {
    ObjectRecord& bomb = objects.records[index];
    if (bomb.mode == 0) {
        if (bomb.airborne == 0.0) {
            // Lying on the ground: it goes off 100 passes after landing.
            bomb.counter = addSaturated(bomb.counter, 1);
            if (bomb.counter > kBombFuse) {
                bomb.counter = 0;
                explode(bomb);
            }
        } else {
            flyBomb(index);
        }
        nextStepWrapping(bomb);
    } else if (bomb.mode == 1) {
        blast(index);
    }
}

void runPlayerShot(int32_t index) {
    ObjectRecord& shot = objects.records[index];
    const bool boomerang = playerState.weapon == kBoomerang;
    if (boomerang) shot.airborne = 0.0;  // it flies level

    advanceStep(shot, 5);
    if (shot.airborne == 0.0 && !boomerang) shot.removeFlag = 1;  // landed

    if (boomerang) {
        flyBoomerang(shot);
    } else if (shot.facing == 0) {
        if (terrainBeside(shot, 1) == TerrainSolid) {
            shot.removeFlag = 1;
        } else {
            shot.x += kShotStep;
        }
    } else {
        if (terrainBeside(shot, -1) == TerrainSolid) {
            shot.removeFlag = 1;
        } else {
            shot.x -= kShotStep;
        }
    }

    for (int32_t j = 0; j < scanEnd(); ++j) {
        ObjectRecord& other = objects.records[j];
        if (onScreen(shot) && j != objects.playerIndex && shotCanHit(other.kind) &&
            other.hitState == 0 && shot.touching == 0 && objectsCollide(other, shot, 1, 1)) {
            other.hitState = 1;
            shot.removeFlag = 1;
            break;
        }
    }
}
