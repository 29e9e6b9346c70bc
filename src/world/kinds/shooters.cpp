#include "world/kinds/shooters.h"

#include <cstdlib>

#include "assets/tiles.h"
#include "audio/sound.h"
#include "common/random.h"
#include "world/collision.h"
#include "world/kinds/behaviours.h"
#include "world/kinds/walkers.h"
#include "world/numeric.h"
#include "world/objects.h"
#include "world/progress.h"
#include "world/terrain.h"
#include "world/update.h"

namespace {

// A shot carries this from its spawner into its first contact test; its own behaviour then
// raises it to the enemies' damage.
constexpr double kSpawnedShotDamage = 2.0;

constexpr int32_t kShooterWait = 80;
constexpr int32_t kThrowerWait = 120;

constexpr int32_t kBombSpriteSet = 2;  // whatever the bomber's own set
constexpr double kBomberReach = 400.0;
constexpr int32_t kBomberWalkUntil = 60;
constexpr int32_t kBomberDropAt = 80;
constexpr int32_t kBomberCycle = 90;
constexpr double kBombDrift = 5.0;
constexpr double kBombFall = 5.0;
constexpr double kBombLifetime = 100;

constexpr int32_t kDashLeg = 9;  // a leg ends when the step count passes this
constexpr double kDashSpeed = 2.0;
constexpr int32_t kBossAttackChance = 70;

constexpr double kShotLifetime = 100;
constexpr double kSlowShotSpeed = 2.0;
constexpr double kFastShotSpeed = 6.0;
constexpr double kThrownDrift = 6.0;

// What the boss releases at the end of its attack, by its `mode` (1 or 2).
struct BossShot {
    int32_t kind;
    int32_t action;
    bool aimed;  // an aimed shot takes a heading and its spawner's contact damage
};
constexpr BossShot kBossShots[] = {
    {kKindFastAimedShot, 3, true},
    {kKindStraightShot, 4, false},
};

ObjectRecord& recordAt(int32_t index) {
    return objects.records[index];
}

double ahead(const ObjectRecord& r, double distance) {
    return r.facing == 0 ? distance : -distance;
}

// A shot that the shooter or the boss aims at the player as it lets go.
void aimShot(ObjectRecord& shot, const ObjectRecord& from) {
    shot.contactDamage = kSpawnedShotDamage;
    shot.counter = aimHeading(from);
    shot.mode = 1;
}

// End of the shooter's firing action: back to waiting, and the shot leaves.
void releaseShot(ObjectRecord& r) {
    r.mode = 0;
    r.step = 0;
    r.action = addSaturated(r.action, -1);
    ObjectRecord* shot = spawnObject(objects, kKindAimedShot, r.x, r.y, r.spriteSet,
                                     addSaturated(r.action, 2), 0, r.facing);
    if (shot) aimShot(*shot, r);
}

// End of the thrower's action: the object is lobbed from its hand, in front and above.
void releaseThrow(ObjectRecord& r) {
    ObjectRecord* thrown = spawnObject(objects, kKindThrown, r.x + ahead(r, 30), r.y - 40,
                                       r.spriteSet, addSaturated(r.action, 1), 0, r.facing);
    if (thrown) {
        thrown->airborne = 1.0;
        thrown->verticalSpeed = 500.0;
        thrown->contactDamage = kEnemyContactDamage;
    }
    r.mode = 0;
    r.step = 0;
}

// End of the boss's attack action: the shot of its mode, then back to flying.
void releaseBossShot(ObjectRecord& r) {
    if (r.mode == 1 || r.mode == 2) {
        const BossShot& release = kBossShots[r.mode - 1];
        ObjectRecord* shot =
            spawnObject(objects, release.kind, r.x, r.y, r.spriteSet, release.action, 0, r.facing);
        if (shot && release.aimed) aimShot(*shot, r);
    }
    r.step = 0;
    r.mode = 0;
    r.action = 0;
}

// The shooter's and the thrower's wait: `counter` counts every pass, and once it has run
// `passes` with the player close the attack action starts.  The proximity is taken first.
bool waitedNearPlayer(ObjectRecord& r, int32_t passes) {
    const int32_t p = proximity(r);
    r.counter = addSaturated(r.counter, 1);
    if (r.counter < passes || p >= kCloseRange) return false;
    r.counter = 0;
    r.mode = 1;
    r.step = 0;
    return true;
}

void removeAtEnd(ObjectRecord& r) {
    r.removeFlag = 1;
}

// Near the player a dash starts, aimed where the player is now; out of range it stops.
// `dashing` is the kind's own flag field.
void aimDash(ObjectRecord& r, int32_t& dashing) {
    if (proximity(r) < kCloseRange) {
        if (dashing == 0) {
            dashing = 1;
            r.counter = aimHeading(r);
            turnToPlayer(r);
        }
    } else {
        dashing = 0;
    }
}

// One pass of a dash leg of ten passes; 1 when the record dashed this pass.
int32_t dashLeg(ObjectRecord& r, int32_t& dashing) {
    if (dashing == 0) return 0;
    moveAlongHeading(r, r.counter, kDashSpeed);
    r.param = addSaturated(r.param, 1);
    if (r.param > kDashLeg) {
        r.param = 0;
        dashing = 0;
    }
    return 1;
}

void aimedShotAt(int32_t index, double speed) {
    ObjectRecord& r = recordAt(index);
    r.contactDamage = kEnemyContactDamage;
    r.stateTimer += 1;
    if (r.stateTimer >= kShotLifetime) {
        r.removeFlag = 1;
    } else {
        moveAlongHeading(r, r.counter, speed);
    }
    advanceStep(r, 2);
    if (r.touching == 1) r.removeFlag = 1;
}

}  // namespace

void shooter(int32_t index) {
    ObjectRecord& r = recordAt(index);
    if (enemyRecoils(r)) return;
    if (r.mode == 0) {
        advanceStep(r, 10);
        if (waitedNearPlayer(r, kShooterWait)) r.action = addSaturated(r.action, 1);
        turnToPlayer(r);
    } else if (r.mode == 1) {
        advanceStep(r, 10, releaseShot);
    }
}

void thrower(int32_t index) {
    // It cannot be hurt: its hit state is never looked at.
    ObjectRecord& r = recordAt(index);
    r.contactDamage = kEnemyContactDamage;
    if (r.mode == 0) {
        waitedNearPlayer(r, kThrowerWait);  // no animation while waiting
        turnToPlayer(r);
    } else if (r.mode == 1) {
        advanceStep(r, 10, releaseThrow);
    }
}

void bomber(int32_t index) {
    ObjectRecord& r = recordAt(index);
    if (enemyRecoils(r)) return;
    advanceStep(r, 20);
    const ObjectRecord* p = playerRecord();
    // Far from the player it stands still and its cycle waits.
    if (!p || std::abs(static_cast<double>(truncToInt32(r.x - p->x))) >= kBomberReach) return;
    r.aux = addSaturated(r.aux, 1);
    if (r.aux < kBomberWalkUntil) {
        walk(r);
        turnAtRange(r);
    }
    if (r.aux == kBomberDropAt) {
        ObjectRecord* bomb = spawnObject(objects, kKindBomb, r.x, r.y - 40, kBombSpriteSet,
                                         addSaturated(r.action, 2), 0, r.facing);
        if (bomb) {
            bomb->airborne = 1.0;
            bomb->verticalSpeed = 1000.0;
            bomb->moveX = 10;
        }
    }
    if (r.aux == kBomberCycle) r.aux = 0;
}

void droppedBomb(int32_t index) {
    ObjectRecord& r = recordAt(index);
    r.contactDamage = kEnemyContactDamage;
    r.x += ahead(r, kBombDrift);
    const int32_t tw = tileSet.tileWidth;
    const int32_t th = tileSet.tileHeight;
    const bool inside =
        tw > 0 && th > 0 &&
        terrainAt(cellIndex(truncToInt32(r.x) / tw), cellIndex(truncToInt32(r.y) / th)) != 0;
    if (inside) {
        r.removeFlag = 1;
    } else {
        r.y += kBombFall;
    }
    // Its own hit on the player takes no energy; the contact rule of the pass already did.
    ObjectRecord* p = playerRecord();
    if (p && objectsCollide(r, *p, 1, 1) && progress.invulnerableTimer == 0) {
        r.removeFlag = 1;
        p->hitState = 1;
    }
    r.animTimer += 1;
    if (r.animTimer > kBombLifetime) r.removeFlag = 1;
}

void dasher(int32_t index) {
    ObjectRecord& r = recordAt(index);
    if (enemyRecoils(r)) return;
    aimDash(r, r.aux);
    advanceStep(r, 5);
    dashLeg(r, r.aux);
}

void boss(int32_t index) {
    ObjectRecord& r = recordAt(index);
    if (enemyRecoils(r)) return;  // its defeat clears the stage
    // `moveX` is the boss's dash flag: it flies, so the terrain movement never reads it.
    aimDash(r, r.moveX);
    if (r.mode == 0) {
        advanceStep(r, 5);
        // An attack only ever starts during a dash.
        if (dashLeg(r, r.moveX) && randomBelow(kBossAttackChance) == 0) {
            r.mode = randomBelow(2) + 1;
            r.action = 2;
            r.step = 0;
        }
    } else if (r.mode == 1 || r.mode == 2) {
        advanceStep(r, 5, releaseBossShot);
    }
}

void aimedShot(int32_t index) {
    aimedShotAt(index, kSlowShotSpeed);
}

void explosion(int32_t index) {
    // Its contact damage stays 0: touching it knocks the player back without taking energy.
    ObjectRecord& r = recordAt(index);
    advanceStep(r, 5, removeAtEnd);
    r.mode = 1;
}

void straightShot(int32_t index) {
    ObjectRecord& r = recordAt(index);
    r.contactDamage = kEnemyContactDamage;
    r.stateTimer += 1;
    if (r.stateTimer >= kShotLifetime) {
        r.removeFlag = 1;
    } else {
        r.x += ahead(r, kFastShotSpeed);
    }
    if (r.touching == 1) r.removeFlag = 1;
}

void fastAimedShot(int32_t index) {
    aimedShotAt(index, kFastShotSpeed);
}

void thrownObject(int32_t index) {
    ObjectRecord& r = recordAt(index);
    // Landed, through the gravity step: it bursts where it came down.
    if (r.airborne == 0.0) {
        r.removeFlag = 1;
        spawnObject(objects, kKindOneShotEffect, r.x, r.y, r.spriteSet, addSaturated(r.action, 1),
                    0, r.facing);
        playFixedSound(kSoundExplosion);
    }
    r.x += ahead(r, kThrownDrift);
}
