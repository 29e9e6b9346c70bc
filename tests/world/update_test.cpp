/*
 * Runs the per-pass object update against hand-made records and compares the resulting fields.
 * Some tests call updateObjects for a whole pass, while others call one helper directly, often on
 * a local ObjectRecord outside the table. The tests share the global objects, progress, camera and
 * tileMap, which SetUp rebuilds before each one. Loops over cases start again by cutting
 * objects.count to 1, which keeps only the player in slot 0, so player fields that matter must be
 * restored by hand.
 */
#include "world/update.h"

#include <cstring>

#include "world/collision.h"
#include "world_fixture.h"

using namespace worldtest;

namespace {

// A floating kind without a behaviour of its own.
constexpr int32_t kKindInert = 199;

// A 40 x 30 map with no terrain; record 0 is the player, a floating kind so that only the
// rules under test move anything.
class UpdateTest : public ::testing::Test {
  protected:
    // resetWorld has to come first because it resets the engine state that the later lines fill.
    // The map is 640 x 480 pixels, and the limits expected below follow from that.
    void SetUp() override {
        resetWorld();
        makeMap(40, 30);
        makeSpriteSet(0, 40, 32, 48);
        makeSpriteSet(1, 4, 8, 8);
        addObject(kKindInert, 100, 100);
        objects.playerIndex = 0;
        progress.stage = 2;
    }
};

// Two objects on the player do not toggle independently: that would give {1, 1} then {0, 0}. The
// expected rows alternate instead, with exactly one of the two set on each pass.
TEST_F(UpdateTest, ContactTogglesWithOneAndWithTwoOverlappingObjects) {
    struct Case {
        int32_t objects;
        std::vector<std::vector<int32_t>> touching;  // per pass: records 1, 2 ...
    } cases[] = {
        {1, {{1}, {0}, {1}, {0}}},
        {2, {{1, 0}, {0, 1}, {1, 0}, {0, 1}}},
    };
    for (const Case& c : cases) {
        objects.count = 1;
        // The player outlives the cut to one record, so a flag left by the previous case would
        // shift the whole sequence.
        rec(0).touching = 0;
        for (int32_t n = 0; n < c.objects; ++n) addObject(kKindOneShotEffect, 100, 100);
        for (size_t pass = 0; pass < c.touching.size(); ++pass) {
            updateObjects();
            for (int32_t n = 0; n < c.objects; ++n) {
                EXPECT_EQ(rec(n + 1).touching, c.touching[pass][n])
                    << c.objects << " objects, pass " << pass << ", record " << n + 1;
            }
        }
    }
}

// A hurting contact takes the object's contactDamage from the player, 100 - 5 = 95, and sets the
// player's hitState. The object's touching flag becomes 1 in every case, so contact is recorded
// even when it does no damage.
TEST_F(UpdateTest, ContactDamagesOnlyAVulnerablePlayerOnASettingPass) {
    struct Case {
        int32_t kind, hitState, invulnerable;
        bool damage;
    } cases[] = {
        {kKindPatrolWalker, 0, 0, true},  {kKindOneShotEffect, 0, 0, true},
        {kKindHitSpark, 0, 0, false},  // 200 and above never hurt
        {kKindTrap, 1, 0, false},      // a record already hit
        {kKindPatrolWalker, 0, 5, false},
    };
    for (const Case& c : cases) {
        objects.count = 1;
        rec(0).energy = 100;
        rec(0).hitState = 0;
        rec(0).touching = 0;
        progress.invulnerableTimer = c.invulnerable;
        int32_t e = addObject(c.kind, 100, 100);
        rec(e).hitState = c.hitState;
        rec(e).contactDamage = 5;
        rec(e).x = 100;
        rec(e).y = 100;
        updateObjects();
        EXPECT_EQ(rec(0).energy, c.damage ? 95.0 : 100.0) << c.kind;
        EXPECT_EQ(rec(0).hitState, c.damage ? 1 : 0) << c.kind;
        EXPECT_EQ(rec(e).touching, 1) << c.kind;
    }
}

// The objects start at x 310 to 350 in slots 1 to 5. Removing slot 2 moves 330 into it, and that
// record is flagged too. If the pass went straight on to slot 3, it would survive. Order is kept,
// leaving 310, 340 and 350 behind the player.
TEST_F(UpdateTest, RemovalCompactsTheTableAndRevisitsTheSlot) {
    for (int32_t n = 1; n <= 5; ++n) addObject(kKindOneShotEffect, 300 + 10 * n, 100);
    rec(2).removeFlag = 1;
    rec(3).removeFlag = 1;  // moves into slot 2, is visited there and removed too
    rec(4).boxLeft = -999;  // stale box: the pass must place it in its new slot
    updateObjects();
    ASSERT_EQ(objects.count, 4);
    EXPECT_EQ(rec(1).x, 310);
    EXPECT_EQ(rec(2).x, 340);
    EXPECT_EQ(rec(3).x, 350);
    EXPECT_EQ(rec(2).boxLeft, 340);
}

TEST_F(UpdateTest, RecordsAppendedDuringThePassAreUpdatedInIt) {
    // The walker's hit appends a spark after every older record; the same pass places the
    // spark and runs its behaviour.
    int32_t e = addObject(kKindPatrolWalker, 300, 100, 0, 3);
    rec(e).hitState = 1;
    updateObjects();
    // Stops the test here if no spark was appended, since rec(2) would then not be a live record.
    ASSERT_EQ(objects.count, 3);
    const ObjectRecord& spark = rec(2);
    ASSERT_EQ(spark.kind, kKindHitSpark);
    EXPECT_EQ(spark.boxLeft, 300 - 32);  // mirrored: it faces away from the walker
    // The right edge is inclusive: 268 to 299 is the 32-pixel frame width.
    EXPECT_EQ(spark.boxRight, 299);
    EXPECT_EQ(spark.animTimer, 1.0);
}

// The map is 480 pixels high, so both records sit at 490. The player only loses its energy and
// stays in the table. The other record is flagged in the first pass and taken out by the second.
TEST_F(UpdateTest, SunkRecordsEndThePlayerAndRemoveOthers) {
    const double below = tileMap.pixelHeight + 10;
    int32_t other = addObject(kKindPatrolWalker, 5, below);
    rec(0).y = below;
    updateObjects();
    EXPECT_EQ(rec(0).energy, 0.0);
    EXPECT_EQ(rec(0).removeFlag, 0);
    EXPECT_EQ(rec(other).removeFlag, 1);
    EXPECT_EQ(rec(other).x, 5);  // nothing else happens to it: not even the keep-inside rule
    updateObjects();
    EXPECT_EQ(objects.count, 1);
}

// The limits lie 10 pixels inside the 640-pixel map, at 10 and 630. Kind 150 stays at 5, so the
// rule depends on the kind.
TEST_F(UpdateTest, WalkersAreKeptInsideTheMapHorizontally) {
    struct Case {
        int32_t kind;
        double x, expected;
    } cases[] = {
        {50, 5, 10},
        {150, 5, 5},
        {50, 640, 630},
        {99, 700, 630},
    };
    for (const Case& c : cases) {
        objects.count = 1;
        int32_t r = addObject(c.kind, c.x, 100);
        updateObjects();
        EXPECT_EQ(rec(r).x, c.expected) << c.kind << " at " << c.x;
    }
}

// Walking adds moveX to x, 200 + 3 = 203, and falling takes 100 off verticalSpeed in one pass.
// Kind 401 falls without walking, so the two rules cover different ranges of kinds.
TEST_F(UpdateTest, RangeRulesDecideTerrainMovementAndGravity) {
    struct Case {
        int32_t kind;
        bool walks, falls;
    } cases[] = {
        {99, true, true}, {kKindInert, false, false}, {399, false, false}, {401, false, true}};
    for (const Case& c : cases) {
        objects.count = 1;
        int32_t r = addObject(c.kind, 200, 100);
        rec(r).moveX = 3;
        rec(r).airborne = 1.0;
        updateObjects();
        EXPECT_EQ(rec(r).x, c.walks ? 203 : 200) << c.kind;
        EXPECT_EQ(rec(r).verticalSpeed, c.falls ? -100.0 : 0.0) << c.kind;
    }
}

TEST_F(UpdateTest, ProximityUsesExclusiveOr) {
    struct Case {
        double dx, dy;
        int32_t expected;
    } cases[] = {{3, 0, 1},
                 {300, 90, 19},
                 {-300, -90, 19},
                 {0, 0, 2},
                 {2.9, 0.5, 2}};  // each position is truncated first
    for (const Case& c : cases) {
        ObjectRecord r;
        r.x = rec(0).x - c.dx;
        r.y = rec(0).y - c.dy;
        EXPECT_EQ(proximity(r), c.expected) << c.dx << "," << c.dy;
    }
}

// Heading 0 points up and angles grow clockwise. With the player to the right the result is 90
// plus or minus the slope angle, otherwise 270 plus or minus it: (100, 100) gives 90 + 44 = 134
// and (-100, 100) gives 270 - 44 = 226. A dx of 0 belongs to the second group, hence 270 - 89 =
// 181 straight down.
TEST_F(UpdateTest, AimHeadingCoversTheFourQuadrants) {
    struct Case {
        double dx, dy;  // player minus record
        int32_t heading;
    } cases[] = {
        {0, -50, 359},  // straight up: 89, not 90, from the ten-digit constant
        {50, 0, 90},
        {0, 50, 181},
        {0, 0, 270},
        // 45 degrees comes out as 44 for the same reason.
        {100, 100, 134},
        {-100, 100, 226},
        {-100, -100, 314},
        {100, -100, 46},
    };
    for (const Case& c : cases) {
        ObjectRecord r;
        r.x = rec(0).x - c.dx;
        r.y = rec(0).y - c.dy;
        EXPECT_EQ(aimHeading(r), c.heading) << c.dx << "," << c.dy;
    }
}

TEST_F(UpdateTest, MoveAlongHeadingUsesTheTables) {
    ObjectRecord r;
    r.x = 100;
    r.y = 100;
    moveAlongHeading(r, 90, 6);
    EXPECT_NEAR(r.x, 106, 1e-9);
    EXPECT_NEAR(r.y, 100, 1e-6);
    // 540 wraps to 180, straight down, so y grows by 2.
    moveAlongHeading(r, 360 + 180, 2);  // taken round the circle
    EXPECT_NEAR(r.y, 102, 1e-6);
}

// With 3 passes per step and 4 steps, an action runs out after 12 passes. Without an end rule it
// starts over at step 0.
TEST_F(UpdateTest, AdvanceStepAppliesTheCallersEndRule) {
    ObjectRecord r;
    r.spriteSet = 1;  // actions of 4 steps
    for (int pass = 0; pass < 3 * 4; ++pass) advanceStep(r, 3);
    EXPECT_EQ(r.step, 0);  // looped
    EXPECT_EQ(r.animTimer, 0);
    int32_t ended = 0;
    for (int pass = 0; pass < 3 * 4; ++pass) {
        ended += advanceStep(r, 3, [](ObjectRecord& x) { x.mode = 7; });
    }
    // The return value is summed over all 12 passes, so 1 means the end was reported on a single
    // pass.
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(r.mode, 7);
    EXPECT_EQ(r.step, 4);  // this end rule leaves the step where it ran out
}

// Each recoil lasts 20 calls. The first switches to action 4 and hitState 2; the last restores
// action 3, clears hitState and takes 50 energy. The second recoil therefore brings 100 down to 0
// and defeats the walker.
TEST_F(UpdateTest, PatrolWalkerIsDestroyedOnTheLastPassOfItsSecondRecoil) {
    int32_t e = addObject(kKindPatrolWalker, 150, 100, 0, 3);
    // No full pass runs here to place the box, and the spark's position is taken from it.
    placeObject(rec(e));
    const int32_t scoreBefore = progress.score;
    for (int hit = 1; hit <= 2; ++hit) {
        rec(e).hitState = 1;
        for (int pass = 1; pass <= 20; ++pass) {
            recoilAndDefeat(rec(e));
            if (pass == 1) {
                EXPECT_EQ(rec(e).action, 4);
                EXPECT_EQ(rec(e).hitState, 2);
                EXPECT_EQ(rec(e).verticalSpeed, 500.0);
            }
            if (pass < 20) {
                EXPECT_EQ(rec(e).removeFlag, 0) << hit << "/" << pass;
                EXPECT_EQ(rec(e).moveX, 4) << "away from the player on its left";
                EXPECT_EQ(progress.score, scoreBefore);
            }
        }
        EXPECT_EQ(rec(e).action, 3);
        EXPECT_EQ(rec(e).hitState, 0);
        EXPECT_EQ(rec(e).energy, 100.0 - 50 * hit);
    }
    // The flagged record is still in the table, because compaction belongs to updateObjects.
    EXPECT_EQ(rec(e).removeFlag, 1);
    // The award is the stage number times 100, here 200, and is paid once, on defeat.
    EXPECT_EQ(progress.score, scoreBefore + 2 * 100);
    int32_t sparks = 0, debris = 0;
    for (int32_t i = 0; i < objects.count; ++i) {
        sparks += rec(i).kind == kKindHitSpark;
        debris += rec(i).kind == kKindDebris;
    }
    // Every hit makes one spark, but only the defeat makes the ten pieces of debris.
    EXPECT_EQ(sparks, 2);
    EXPECT_EQ(debris, 10);
}

TEST_F(UpdateTest, BossLosesTwoPerRecoilAndClearsTheStage) {
    progress.stage = 7;
    int32_t boss = addObject(kKindBoss, 150, 100, 0, 0);
    rec(boss).energy = 4;
    for (int hit = 0; hit < 2; ++hit) {
        rec(boss).hitState = 1;
        for (int pass = 0; pass < 20; ++pass) recoilAndDefeat(rec(boss));
    }
    EXPECT_EQ(rec(boss).removeFlag, 1);
    EXPECT_EQ(progress.score, 10000);
    EXPECT_EQ(progress.stageCleared, 1);
    EXPECT_EQ(rec(boss).action, 0);
    // No updateObjects runs here, so recoilAndDefeat itself moves the boss: 40 calls of 4 pixels
    // take it from 150 to 310.
    EXPECT_EQ(rec(boss).x, 150 + 2 * 20 * 4);  // pushed away from the player on each pass
}

// There is no recoil phase for this kind. One call takes 50 energy and clears both hitState and
// step, so two calls defeat it, for 3 * 150 = 450 points.
TEST_F(UpdateTest, SpotJumperTakesItsHitAtOnce) {
    progress.stage = 3;
    int32_t e = addObject(kKindSpotJumper, 50, 100);
    rec(e).step = 2;
    rec(e).hitState = 1;
    recoilAndDefeat(rec(e));
    EXPECT_EQ(rec(e).hitState, 0);
    EXPECT_EQ(rec(e).step, 0);
    EXPECT_EQ(rec(e).energy, 50.0);
    EXPECT_EQ(rec(e).facing, 0);
    rec(e).hitState = 1;
    recoilAndDefeat(rec(e));
    EXPECT_EQ(rec(e).removeFlag, 1);
    EXPECT_EQ(progress.score, 3 * 150);
}

TEST_F(UpdateTest, KindsWithoutAVariantIgnoreTheirHit) {
    int32_t trap = addObject(kKindTrap, 50, 100);
    rec(trap).hitState = 1;
    recoilAndDefeat(rec(trap));
    // The hit stays pending, and no spark joins the player and the trap.
    EXPECT_EQ(rec(trap).hitState, 1);
    EXPECT_EQ(objects.count, 2);
}

// The box is in screen coordinates, so the camera is added to get map positions: debris x runs
// from 10 + 30 = 40 to 30 + 30 = 60. The spark takes its x from the record, 77, not from the box.
TEST_F(UpdateTest, SparkAndDebrisLandInsideTheBox) {
    camera.x = 30;
    camera.y = 20;
    ObjectRecord r;
    r.x = 77;
    r.boxLeft = 10;
    r.boxTop = 40;
    r.boxRight = 30;
    r.boxBottom = 70;
    ObjectRecord* spark = spawnHitSpark(r);
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(spark->x, 77);
    EXPECT_GE(spark->y, 60);
    EXPECT_LT(spark->y, 100);
    EXPECT_EQ(spark->facing, 1);
    EXPECT_EQ(spark->action, 3);
    debrisBurst(r);
    ASSERT_EQ(objects.count, 12);
    for (int32_t i = 2; i < 12; ++i) {
        EXPECT_GE(rec(i).x, 40);
        EXPECT_LT(rec(i).x, 60);
        EXPECT_GE(rec(i).y, 60);
        EXPECT_LT(rec(i).y, 90);
        EXPECT_EQ(rec(i).airborne, 1.0);
        EXPECT_GE(rec(i).moveX, -5);
        EXPECT_LT(rec(i).moveX, 5);
        // Upward speeds are 100 plus a multiple of 250, such as 100, 350 or 600.
        EXPECT_EQ(static_cast<int>(rec(i).verticalSpeed - 100) % 250, 0);
    }
}

TEST_F(UpdateTest, AFullTableRefusesSpawnsButKeepsTheRandomSequence) {
    while (objects.count < kObjectCapacity) addObject(kKindOneShotEffect, 500, 100);
    ObjectRecord r;
    r.boxRight = 30;
    r.boxBottom = 30;
    // A copy, not a reference, so that a write to the last slot would show in the comparison.
    const ObjectRecord last = objects.records[kObjectCapacity - 1];
    EXPECT_EQ(spawnHitSpark(r), nullptr);
    debrisBurst(r);
    EXPECT_EQ(objects.count, kObjectCapacity);
    EXPECT_EQ(std::memcmp(&last, &objects.records[kObjectCapacity - 1], sizeof last), 0);

    const uint32_t state = randomGenerator.state;
    resetRandomGenerator();
    // Refused spawns still draw their numbers: one for the spark and four for each of ten debris
    // pieces, 41 in all. Filling the table must draw none, or the states would differ.
    for (int n = 0; n < 1 + 40; ++n) nextRandom();
    EXPECT_EQ(randomGenerator.state, state);
}

}  // namespace
