#include "world/kinds/walkers.h"

#include "assets/tiles.h"
#include "common/random.h"
#include "world/kinds/behaviours.h"
#include "world/movement.h"
#include "world/numeric.h"
#include "world/objects.h"
#include "world/terrain.h"
#include "world/update.h"

namespace {

constexpr int32_t kWalkStep = 2;
constexpr int32_t kFlyStep = 2;

// Kinds 11 and 14 stand, and with one chance in 70 a pass jump at this speed.
constexpr int32_t kJumpChance = 70;
constexpr double kJumpSpeed = 700.0;
constexpr int32_t kHopChance = 50;
constexpr double kHopSpeed = 800.0;
constexpr double kConstantBounceSpeed = 1200.0;
constexpr int32_t kAttackChance = 70;

constexpr int32_t kTrapWait = 99;  // passes counted before the trap comes alive

constexpr int32_t kOscillatorLeg = 47;  // 46 passes of motion and one of rest
constexpr double kOscillatorStep = 4.0;

constexpr double kStrayDistance = 840.0;  // kind 55 is dropped this far from the player
constexpr double kLedgeJump = 36.0;

ObjectRecord& recordAt(int32_t index) {
    return objects.records[index];
}

// The step a jumper shows by its vertical speed: `rising` at 200 or more upwards, `falling`
// at 200 or more downwards, `level` between.
int32_t jumpStep(double speed, int32_t rising, int32_t level, int32_t falling) {
    int32_t step = level;
    if (speed >= 200) step = rising;
    if (speed <= -200) step = falling;
    return step;
}

void takeBaseActionOnce(ObjectRecord& r) {
    if (r.aux != 0) return;
    r.param = r.action;
    r.aux = 1;
}

// Kinds 11 and 14 differ only while standing and in the jump's action.
struct JumperStyle {
    bool animatesStanding;
    int32_t jumpActionOffset;  // from the base action
};

void jumper(int32_t index, const JumperStyle& style) {
    ObjectRecord& r = recordAt(index);
    takeBaseActionOnce(r);
    if (enemyRecoils(r)) return;
    if (r.mode == 0) {
        if (style.animatesStanding) {
            advanceStep(r, 10);
        } else {
            r.step = 0;
        }
        if (randomBelow(kJumpChance) == 0) {
            r.airborne = 1.0;
            r.verticalSpeed = kJumpSpeed;
            r.mode = 1;
            r.step = 0;
            r.action = addSaturated(r.param, style.jumpActionOffset);
        }
    } else if (r.mode == 1) {
        r.step = jumpStep(r.verticalSpeed, 0, 1, 2);
        walk(r);
        turnAtRange(r);
        if (r.airborne == 0.0) {
            r.mode = 0;
            r.action = r.param;
            r.step = 0;
        }
    }
}

void endAttack(ObjectRecord& r) {
    r.mode = 0;
    r.step = 0;
    r.action = r.param;
}

// Kind 55's look at the cells around it: turn at walls and drops, and jump 36 pixels over a
// gap or off a lone block.  c is the anchor's column, r its row, r + 1 the ground below.
void readLedges(ObjectRecord& self) {
    const int32_t tw = tileSet.tileWidth;
    const int32_t th = tileSet.tileHeight;
    if (tw <= 0 || th <= 0) return;
    const int32_t c = cellIndex(truncToInt32(self.x) / tw);
    const int32_t r = cellIndex(truncToInt32(self.y) / th);
    const auto t = terrainAt;
    auto clear = [](int32_t column, int32_t first) {
        return terrainAt(column, first) == 0 && terrainAt(column, first + 1) == 0 &&
               terrainAt(column, first + 2) == 0;
    };
    const bool ground = t(c, r + 1) == 1;

    if (t(c - 1, r - 1) == 1) self.facing = 0;
    if (clear(c - 1, r - 1) && ground) self.facing = 0;
    if (t(c + 1, r - 1) == 1) self.facing = 1;
    if (clear(c + 1, r - 1) && ground) self.facing = 1;
    if (clear(c - 2, r - 1) && clear(c + 2, r - 1) && ground) self.x += kLedgeJump;
    if (t(c - 1, r - 1) == 1 && clear(c + 1, r) && ground) self.x -= kLedgeJump;
    if (t(c + 1, r - 1) == 1 && clear(c - 1, r) && ground) self.x += kLedgeJump;
}

}  // namespace

bool enemyRecoils(ObjectRecord& record) {
    record.contactDamage = kEnemyContactDamage;
    if (record.hitState == 0) return false;
    recoilAndDefeat(record);
    return true;
}

void walk(ObjectRecord& record) {
    record.moveX = record.facing == 0 ? kWalkStep : -kWalkStep;
}

void turnAtRange(ObjectRecord& record) {
    if (record.x <= record.rangeLeft) record.facing = 0;
    if (record.x >= record.rangeRight) record.facing = 1;
}

void patrolWalker(int32_t index) {
    ObjectRecord& r = recordAt(index);
    if (enemyRecoils(r)) return;
    advanceStep(r, 5);
    walk(r);
    turnAtRange(r);
}

void jumpingWalker(int32_t index) {
    jumper(index, JumperStyle{true, 2});
}

void randomJumper(int32_t index) {
    jumper(index, JumperStyle{false, 0});
}

void hoppingWalker(int32_t index) {
    ObjectRecord& r = recordAt(index);
    if (enemyRecoils(r)) return;
    // The draw is made only on the ground step, so the sequence depends on it.
    if (r.step == 0 && randomBelow(kHopChance) == 0) {
        r.airborne = 1.0;
        r.verticalSpeed = kHopSpeed;
    }
    if (r.airborne == 0.0) {
        r.step = 0;
    } else {
        r.step = 1;
        if (r.verticalSpeed > 300) r.step = 2;
        if (r.verticalSpeed < -300) r.step = 3;
        walk(r);
    }
    turnAtRange(r);
}

void bouncer(int32_t index) {
    ObjectRecord& r = recordAt(index);
    if (enemyRecoils(r)) return;
    if (r.airborne == 0.0) {
        r.airborne = 1.0;
        r.verticalSpeed = r.param;
    } else {
        r.step = jumpStep(r.verticalSpeed, 1, 0, 2);
    }
}

void trap(int32_t index) {
    ObjectRecord& r = recordAt(index);
    r.contactDamage = kEnemyContactDamage;
    // The state is read once per pass: the pass that wakes the trap does not animate yet.
    if (r.mode == 0) {
        r.counter = addSaturated(r.counter, 1);
        if (r.counter > kTrapWait) {
            r.mode = 1;
            r.counter = 0;
        }
    } else if (r.mode == 1) {
        advanceStep(r, 10);
    }
}

void closeAttacker(int32_t index) {
    ObjectRecord& r = recordAt(index);
    takeBaseActionOnce(r);
    if (enemyRecoils(r)) return;
    if (r.mode == 0) {
        advanceStep(r, 5);
        walk(r);
        turnAtRange(r);
        // The chance is drawn only when the player is close.
        if (proximity(r) < kCloseRange && randomBelow(kAttackChance) == 0) {
            r.mode = 1;
            r.action = addSaturated(r.param, 1);
            r.step = 0;
            turnToPlayer(r);
        }
    } else if (r.mode == 1) {
        advanceStep(r, 5, endAttack);
    }
}

void constantBouncer(int32_t index) {
    ObjectRecord& r = recordAt(index);
    r.contactDamage = kEnemyContactDamage;
    if (r.airborne == 0.0) {
        r.airborne = 1.0;
        r.verticalSpeed = kConstantBounceSpeed;
    } else {
        r.step = jumpStep(r.verticalSpeed, 1, 0, 2);
    }
    r.mode = 1;
}

void ledgeWalker(int32_t index) {
    ObjectRecord& r = recordAt(index);
    if (!enemyRecoils(r)) {
        advanceStep(r, 5);
        walk(r);
    }
    if (const ObjectRecord* p = playerRecord()) {
        const double dx = p->x - r.x;
        if (dx > kStrayDistance || dx < -kStrayDistance) r.removeFlag = 1;
    }
    readLedges(r);
    // A defeated walker thus bursts a second time; one dropped for distance bursts once,
    // out of sight.
    if (r.removeFlag == 1) debrisBurst(r);
}

void flyingPatroller(int32_t index) {
    ObjectRecord& r = recordAt(index);
    if (enemyRecoils(r)) return;
    advanceStep(r, 5);
    r.x += r.facing == 0 ? kFlyStep : -kFlyStep;
    turnAtRange(r);
}

void oscillator(int32_t index) {
    ObjectRecord& r = recordAt(index);
    if (enemyRecoils(r)) return;
    // `moveX` is the direction here (0 down, else up): flyers never take a terrain step.
    const bool down = r.moveX == 0;
    r.mode = down ? 1 : 0;
    r.animTimer += 1;
    if (r.animTimer >= kOscillatorLeg) {
        r.moveX = down ? 1 : 0;
        r.animTimer = 0;
    } else {
        r.y += down ? kOscillatorStep : -kOscillatorStep;
    }
}

void spotJumper(int32_t index) {
    ObjectRecord& r = recordAt(index);
    if (enemyRecoils(r)) return;  // kind 103 takes its hit at once, without a recoil
    // It keeps its own gravity: `stateTimer` holds the rest height it jumps from.
    if (r.aux == 0) {
        r.verticalSpeed = r.counter;
        r.stateTimer = r.y;
        r.aux = 1;
    }
    if (r.stateTimer < r.y) {
        r.y = r.stateTimer;
        r.aux = 0;
    } else {
        r.y -= r.verticalSpeed / 100;
        r.verticalSpeed -= gravity;
    }
    const double v = r.verticalSpeed;
    r.step = v > 100 ? 0 : v > 0 ? 1 : v > -100 ? 2 : 3;
}
