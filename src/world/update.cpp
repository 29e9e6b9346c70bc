#include "world/update.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "assets/sprites.h"
#include "assets/tiles.h"
#include "audio/sound.h"
#include "common/random.h"
#include "common/trig.h"
#include "world/camera.h"
#include "world/collision.h"
#include "world/kinds/behaviours.h"
#include "world/movement.h"
#include "world/numeric.h"
#include "world/objects.h"
#include "world/progress.h"
#include "world/weather.h"

namespace {

// ---- the recoil-and-defeat variants --------------------------------------------------------

enum class ActionFrom : int32_t {
    Unchanged,  // leave `action` alone
    Action,     // the record's current `action` plus the offset
    Base,       // the record's `param` (its first action) plus the offset
    Fixed,      // the offset itself
};

struct ActionChange {
    ActionFrom from;
    int32_t offset;
};

enum class Knockback : int32_t {
    None,
    MoveX4,           // the terrain movement carries it 4 pixels away from the player
    MoveX4OrByStage,  // 4 on stages 1, 4 and 5, else 2
    X4,               // `x` itself moves 4 pixels, without terrain checks
};

struct RecoilVariant {
    int32_t kind;
    bool hop;
    ActionChange onHit;
    bool stepZeroOnHit;
    Knockback knockback;
    ActionChange atEnd;
    bool stepZeroAtEnd;
    double energyLoss;
    int32_t scorePerStage;  // score = stage x this ...
    int32_t fixedScore;     // ... or this, not multiplied, when non-zero
    bool clearsStage;
};

constexpr ActionChange kUnchanged{ActionFrom::Unchanged, 0};

// clang-format off
constexpr RecoilVariant kRecoilVariants[] = {
    // kind hop    on hit                   step 0  knockback                   at end                    step 0  loss  per stage  fixed  clears
    {10,   true,  {ActionFrom::Action, 1}, true,   Knockback::MoveX4,          {ActionFrom::Action, -1}, false,  50,   100,       0,     false},
    {11,   true,  {ActionFrom::Base, 1},   true,   Knockback::MoveX4,          {ActionFrom::Base, 0},    false,  50,   200,       0,     false},
    {12,   false, kUnchanged,              false,  Knockback::None,            kUnchanged,               false,  50,   200,       0,     false},
    {14,   true,  {ActionFrom::Base, 1},   true,   Knockback::MoveX4,          {ActionFrom::Base, 0},    false,  50,   200,       0,     false},
    {15,   true,  {ActionFrom::Action, 1}, true,   Knockback::MoveX4,          {ActionFrom::Action, -1}, false,  50,   100,       0,     false},
    {16,   true,  {ActionFrom::Action, 1}, true,   Knockback::None,            {ActionFrom::Action, -1}, false,  50,   100,       0,     false},
    {17,   true,  {ActionFrom::Action, 1}, true,   Knockback::MoveX4,          {ActionFrom::Action, -1}, false,  50,   100,       0,     false},
    {30,   true,  {ActionFrom::Base, 2},   true,   Knockback::MoveX4,          {ActionFrom::Base, 0},    false,  50,   100,       0,     false},
    {55,   true,  {ActionFrom::Action, 1}, true,   Knockback::MoveX4OrByStage, {ActionFrom::Action, -1}, false,  50,   100,       0,     false},
    {100,  false, {ActionFrom::Action, 1}, true,   Knockback::X4,              {ActionFrom::Action, -1}, true,   50,   150,       0,     false},
    {101,  false, {ActionFrom::Action, 1}, true,   Knockback::X4,              {ActionFrom::Action, -1}, true,   50,   300,       0,     false},
    {102,  false, {ActionFrom::Action, 1}, true,   Knockback::None,            {ActionFrom::Action, -1}, true,   50,   150,       0,     false},
    {110,  false, {ActionFrom::Fixed, 1},  true,   Knockback::X4,              {ActionFrom::Fixed, 0},   true,   2,    0,         10000, true},
};
// clang-format on

// Kind 103 takes its hit at once, without a recoil.
constexpr int32_t kInstantHitKind = 103;
constexpr double kInstantHitLoss = 50.0;
constexpr int32_t kInstantHitScorePerStage = 150;

constexpr int32_t kRecoilPasses = 20;
constexpr double kHopSpeed = 500.0;

const RecoilVariant* recoilVariantFor(int32_t kind) {
    for (const RecoilVariant& v : kRecoilVariants) {
        if (v.kind == kind) return &v;
    }
    return nullptr;
}

void applyActionChange(ObjectRecord& record, const ActionChange& change) {
    switch (change.from) {
        case ActionFrom::Unchanged:
            break;
        case ActionFrom::Action:
            record.action = addSaturated(record.action, change.offset);
            break;
        case ActionFrom::Base:
            record.action = addSaturated(record.param, change.offset);
            break;
        case ActionFrom::Fixed:
            record.action = change.offset;
            break;
    }
}

// Away from the player, who was faced on the pass of the hit.
int32_t awayFromPlayer(const ObjectRecord& record, int32_t distance) {
    return record.facing == 0 ? -distance : distance;
}

void applyKnockback(ObjectRecord& record, Knockback knockback) {
    switch (knockback) {
        case Knockback::None:
            break;
        case Knockback::MoveX4:
            record.moveX = awayFromPlayer(record, 4);
            break;
        case Knockback::MoveX4OrByStage: {
            const int32_t stage = progress.stage;
            const int32_t distance = (stage == 1 || stage == 4 || stage == 5) ? 4 : 2;
            record.moveX = awayFromPlayer(record, distance);
            break;
        }
        case Knockback::X4:
            record.x += awayFromPlayer(record, 4);
            break;
    }
}

void destroyEnemy(ObjectRecord& record, int32_t score) {
    debrisBurst(record);
    record.removeFlag = 1;
    progress.score = addSaturated(progress.score, score);
    playFixedSound(kSoundEnemyDestroyed);
}

void instantHit(ObjectRecord& record) {
    if (record.hitState != 1) return;
    playFixedSound(kSoundEnemyHit);
    spawnHitSpark(record);
    turnToPlayer(record);
    record.hitState = 0;
    record.step = 0;
    record.energy -= kInstantHitLoss;
    if (record.energy <= 0.0) destroyEnemy(record, progress.stage * kInstantHitScorePerStage);
}

// The width of a box edge pair as a draw range; boxes come from project files too.
int32_t span(int32_t low, int32_t high) {
    return clampToInt32(static_cast<int64_t>(high) - low);
}

// ---- the pass ------------------------------------------------------------------------------

void removeRecord(int32_t i) {
    objects.count -= 1;
    if (i < objects.count) {
        std::memmove(&objects.records[i], &objects.records[i + 1],
                     static_cast<size_t>(objects.count - i) * sizeof(ObjectRecord));
    }
}

void settleContact(ObjectRecord& p, ObjectRecord& record) {
    const int32_t c = objectsCollide(p, record, 1, 1);
    // A toggle: a pair already touching is released on the next pass, so damage can only be
    // dealt on the passes that set the flags.
    if (c == 0 || p.touching == 1 || record.touching == 1) {
        p.touching = 0;
        record.touching = 0;
        return;
    }
    if (progress.invulnerableTimer == 0 && p.hitState == 0 && record.hitState == 0 &&
        record.kind < kKindHarmlessFirst) {
        p.energy -= record.contactDamage;
        p.hitState = 1;
    }
    p.touching = 1;
    record.touching = 1;
}

}  // namespace

void updateObjects() {
    recordWeatherDrift();
    updateCamera();

    ObjectRecord* p = playerRecord();
    if (p) p->touching = 0;

    // `count` is read afresh at every step: records appended during the pass are visited in
    // the same pass, after all older ones.
    for (int32_t i = 0; i < objects.count && i < kObjectCapacity;) {
        ObjectRecord& record = objects.records[i];
        if (record.removeFlag == 1) {
            removeRecord(i);
            continue;  // slot i now holds the next record
        }

        placeObject(record);

        if (static_cast<int64_t>(record.boxTop) + camera.y >= tileMap.pixelHeight) {
            // Sunk below the map: the player's life ends (the driver sees it), others go.
            if (i == objects.playerIndex) {
                record.energy = 0.0;
            } else {
                record.removeFlag = 1;
            }
            ++i;
            continue;
        }

        if (p && i != objects.playerIndex) settleContact(*p, record);

        if (record.kind < kKindFloatingFirst) {
            const double right = tileMap.pixelWidth - 10;
            if (record.x >= right) record.x = right;
            if (record.x <= 10) record.x = 10;
        }

        if (KindBehaviour behaviour = behaviourFor(record.kind)) behaviour(i);

        if (record.kind < kKindFloatingFirst) moveAlongTerrain(i);
        if (record.airborne != 0.0 &&
            (record.kind < kKindFloatingFirst || record.kind >= kKindFallingFirst) &&
            record.removeFlag == 0) {
            applyGravity(i);
        }
        ++i;
    }
}

// ---- shared rules --------------------------------------------------------------------------

void loopAction(ObjectRecord& record) {
    record.step = 0;
}

int32_t actionLength(const ObjectRecord& record) {
    if (record.spriteSet < 0 || record.spriteSet >= kSpriteSetSlots) return 0;
    if (record.action < 0 || record.action >= kMaxActions) return 0;
    return spriteSets[record.spriteSet].actions[record.action].length;
}

int32_t advanceStep(ObjectRecord& record, int32_t divider, StepEndRule endRule) {
    int32_t ended = 0;
    record.animTimer += 1;
    if (record.animTimer >= divider) {
        record.step = addSaturated(record.step, 1);
        if (record.step >= actionLength(record)) {
            (endRule ? endRule : loopAction)(record);
            ended = 1;
        }
        record.animTimer = 0;
    }
    return ended;
}

void turnToPlayer(ObjectRecord& record) {
    const ObjectRecord* p = playerRecord();
    if (!p) return;
    record.facing = record.x <= p->x ? 0 : 1;
}

int32_t proximity(const ObjectRecord& record) {
    const ObjectRecord* p = playerRecord();
    if (!p) return 0;
    const int64_t dx =
        std::llabs(static_cast<int64_t>(truncToInt32(p->x)) - truncToInt32(record.x));
    const int64_t dy =
        std::llabs(static_cast<int64_t>(truncToInt32(p->y)) - truncToInt32(record.y));
    return truncToInt32(std::sqrt(static_cast<double>((dx ^ 2) + (dy ^ 2))));
}

int32_t aimHeading(const ObjectRecord& record) {
    const ObjectRecord* p = playerRecord();
    if (!p) return 0;
    const int32_t dx = truncToInt32(p->x - record.x);
    const int32_t dy = truncToInt32(p->y - record.y);
    // The ten-digit constant is a shade above pi, so a straight line gives 89, not 90.
    const double ax = std::fabs(static_cast<double>(dx));
    const double ay = std::fabs(static_cast<double>(dy));
    const int32_t a = truncToInt32(std::atan2(ay, ax) * 180.0 / 3.141592654);
    if (dy > 0) return dx > 0 ? 90 + a : 270 - a;
    return dx > 0 ? 90 - a : 270 + a;
}

void moveAlongHeading(ObjectRecord& record, int32_t heading, double distance) {
    // Headings are whole degrees; anything else is taken round the circle.
    int32_t h = heading % 360;
    if (h < 0) h += 360;
    record.x += distance * SinTable[h];
    record.y -= distance * CosTable[h];
}

ObjectRecord* spawnHitSpark(const ObjectRecord& record) {
    const ObjectRecord* p = playerRecord();
    const double y = static_cast<double>(record.boxTop) + randomBelow(40) + camera.y;
    return spawnObject(objects, kKindHitSpark, record.x, y, p ? p->spriteSet : 0, 3, 0,
                       record.facing == 0 ? 1 : 0);
}

void debrisBurst(const ObjectRecord& record) {
    for (int n = 0; n < 10; ++n) {
        // y is drawn first; the draws for speed and drift are made even when a full table
        // refuses the piece, so the random sequence does not depend on the table's fill.
        const double y = static_cast<double>(record.boxTop) +
                         randomBelow(span(record.boxTop, record.boxBottom)) + camera.y;
        const double x = static_cast<double>(record.boxLeft) +
                         randomBelow(span(record.boxLeft, record.boxRight)) + camera.x;
        ObjectRecord* piece = spawnObject(objects, kKindDebris, x, y, 1, 1, 0, 0);
        const double speed = randomBelow(5) * 250.0 + 100.0;
        const int32_t drift = randomBelow(10) - 5;
        if (!piece) continue;
        piece->airborne = 1.0;
        piece->verticalSpeed = speed;
        piece->moveX = drift;
    }
}

void recoilAndDefeat(ObjectRecord& record) {
    if (record.kind == kInstantHitKind) {
        instantHit(record);
        return;
    }
    const RecoilVariant* v = recoilVariantFor(record.kind);
    if (!v || record.hitState == 0) return;

    if (record.hitState == 1) {
        playFixedSound(kSoundEnemyHit);
        spawnHitSpark(record);
        turnToPlayer(record);
        if (v->hop) {
            record.airborne = 1.0;
            record.verticalSpeed = kHopSpeed;
        }
        record.hitState = 2;
        if (v->stepZeroOnHit) record.step = 0;
        applyActionChange(record, v->onHit);
    }

    applyKnockback(record, v->knockback);
    record.stateTimer += 1;

    // The energy goes at the end of the recoil, so an enemy shows its whole recoil first.
    if (record.stateTimer >= kRecoilPasses) {
        applyActionChange(record, v->atEnd);
        if (v->stepZeroAtEnd) record.step = 0;
        record.stateTimer = 0;
        record.hitState = 0;
        record.energy -= v->energyLoss;
        if (record.energy <= 0.0) {
            destroyEnemy(record,
                         v->fixedScore != 0 ? v->fixedScore : progress.stage * v->scorePerStage);
            if (v->clearsStage) progress.stageCleared = 1;
        }
    }
}
