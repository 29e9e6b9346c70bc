#include <algorithm>

#include "enemy_fixture.h"
#include "world/collision.h"
#include "world/kinds/behaviours.h"
#include "world/kinds/walkers.h"
#include "world/update.h"

using namespace worldtest;

namespace {

using WalkersTest = EnemyStageTest;

TEST_F(WalkersTest, PatrollersTurnAtTheirRange) {
    struct Case {
        int32_t kind, rangeLeft, rangeRight;
        double x;
        int32_t facingBefore, facingAfter;
    } cases[] = {
        {kKindPatrolWalker, 100, 300, 100, 1, 0},  // at the left end: right
        {kKindPatrolWalker, 100, 300, 300, 0, 1},  // at the right end: left
        {kKindPatrolWalker, 100, 300, 200, 1, 1},  // inside: unchanged
        {kKindPatrolWalker, 300, 100, 200, 0, 1},  // crossed range: the second test wins
        {kKindFlyingPatroller, 100, 300, 99, 1, 0},  {kKindFlyingPatroller, 100, 300, 301, 0, 1},
        {kKindFlyingPatroller, 300, 100, 200, 0, 1},
    };
    for (const Case& c : cases) {
        objects.count = 1;
        int32_t e = enemy(c.kind, c.x, 100);
        rec(e).rangeLeft = c.rangeLeft;
        rec(e).rangeRight = c.rangeRight;
        rec(e).facing = c.facingBefore;
        if (c.kind == kKindPatrolWalker) {
            patrolWalker(e);
            // The walker only asks for its step; the terrain movement takes it.
            EXPECT_EQ(rec(e).x, c.x) << c.x;
            EXPECT_EQ(rec(e).moveX, c.facingBefore == 0 ? 2 : -2) << c.x;
        } else {
            flyingPatroller(e);
            EXPECT_EQ(rec(e).x, c.x + (c.facingBefore == 0 ? 2 : -2)) << c.x;
        }
        EXPECT_EQ(rec(e).facing, c.facingAfter) << c.kind << " at " << c.x;
        EXPECT_EQ(rec(e).contactDamage, 5.0);
    }
}

TEST_F(WalkersTest, PatrolWalkerPacesItsRangeOnTheGround) {
    int32_t e = enemy(kKindPatrolWalker, 200);
    rec(e).rangeLeft = 150;
    rec(e).rangeRight = 250;
    double lowest = rec(e).x, highest = rec(e).x;
    for (int pass = 0; pass < 300; ++pass) {
        updateObjects();
        lowest = std::min(lowest, rec(e).x);
        highest = std::max(highest, rec(e).x);
        ASSERT_EQ(rec(e).y, kGroundY) << pass;
    }
    // It asks for its step before it turns, so it overshoots each end by one step.
    EXPECT_EQ(lowest, 150 - 2);
    EXPECT_EQ(highest, 250 + 2);
    EXPECT_EQ(rec(e).step, (300 / 5) % 4);  // one step every 5 passes, looping over 4
}

TEST_F(WalkersTest, RandomJumpersStandDrawingOnceAPassThenJumpAndLand) {
    struct Case {
        int32_t kind, jumpAction;
        bool animatesStanding;
    } cases[] = {
        {kKindJumpingWalker, 3 + 2, true},
        {kKindRandomJumper, 3, false},
    };
    for (const Case& c : cases) {
        objects.count = 1;
        // The pass of the jump is the first draw below 70 that comes out 0 (the very first
        // draw of the sequence does, so start one further on).
        resetRandomGenerator();
        nextRandom();
        const uint32_t start = randomGenerator.state;
        int32_t jumpPass = 1;
        while (randomBelow(70) != 0) ++jumpPass;
        ASSERT_GT(jumpPass, 10);
        ASSERT_LT(jumpPass, 1000);
        randomGenerator.state = start;

        int32_t e = enemy(c.kind, 300, kGroundY, 3);
        rec(e).rangeLeft = 0;
        rec(e).rangeRight = 900;
        for (int pass = 1; pass < jumpPass; ++pass) {
            updateObjects();
            ASSERT_EQ(rec(e).mode, 0);
            ASSERT_EQ(rec(e).x, 300) << "no walking while standing";
        }
        EXPECT_EQ(rec(e).param, 3) << "base action read on the first pass";
        rec(e).action = 6;  // the base stays the one read on the first pass
        EXPECT_EQ(rec(e).step, c.animatesStanding ? (jumpPass - 1) / 10 % 4 : 0) << c.kind;

        updateObjects();
        EXPECT_EQ(rec(e).mode, 1) << c.kind;
        EXPECT_EQ(rec(e).action, c.jumpAction) << c.kind;
        EXPECT_EQ(rec(e).step, 0);
        EXPECT_EQ(rec(e).airborne, 1.0);
        EXPECT_EQ(rec(e).verticalSpeed, 700.0 - 100.0);  // the gravity step ran after it

        // In the air it shows 0 rising, 1 near the top, 2 falling, and walks.
        int32_t passesInAir = 0;
        while (rec(e).mode == 1 && passesInAir < 100) {
            const double speed = rec(e).verticalSpeed;
            updateObjects();
            ++passesInAir;
            if (rec(e).mode == 1) {
                EXPECT_EQ(rec(e).step, speed >= 200 ? 0 : speed <= -200 ? 2 : 1) << speed;
            }
        }
        EXPECT_EQ(rec(e).mode, 0);
        EXPECT_EQ(rec(e).action, 3);
        EXPECT_EQ(rec(e).step, 0);
        EXPECT_EQ(rec(e).y, kGroundY);
        // It walks on every pass of the jump but the one whose feet reach into the ground.
        EXPECT_GE(rec(e).x, 300 + 2 * (passesInAir - 1));
    }
}

TEST_F(WalkersTest, HopperShowsFourJumpFramesAndDrawsOnlyOnTheGroundFrame) {
    struct Case {
        double airborne, speed;
        int32_t stepBefore, step, moveX;
    } cases[] = {
        {0.0, 0, 1, 0, 0},  // on the ground: no draw, step 0
        {1.0, 800, 2, 2, 2},  {1.0, 301, 1, 2, 2},  {1.0, 300, 1, 1, 2},
        {1.0, -300, 1, 1, 2}, {1.0, -301, 2, 3, 2},
    };
    for (const Case& c : cases) {
        objects.count = 1;
        int32_t e = enemy(kKindHopper, 300);
        rec(e).rangeLeft = 0;
        rec(e).rangeRight = 900;
        rec(e).airborne = c.airborne;
        rec(e).verticalSpeed = c.speed;
        rec(e).step = c.stepBefore;
        const uint32_t state = randomGenerator.state;
        hoppingWalker(e);
        EXPECT_EQ(randomGenerator.state, state) << "no draw off step 0";
        EXPECT_EQ(rec(e).step, c.step) << c.speed;
        EXPECT_EQ(rec(e).moveX, c.moveX) << c.speed;
    }

    // Standing on step 0 it draws every pass until it hops at 800.
    objects.count = 1;
    resetRandomGenerator();
    int32_t e = enemy(kKindHopper, 300);
    int32_t draws = 0;
    while (rec(e).airborne == 0.0 && draws < 1000) {
        hoppingWalker(e);
        ++draws;
    }
    EXPECT_EQ(rec(e).verticalSpeed, 800.0);
    EXPECT_EQ(rec(e).step, 2);
    resetRandomGenerator();
    int32_t expected = 1;
    while (randomBelow(50) != 0) ++expected;
    EXPECT_EQ(draws, expected);
}

TEST_F(WalkersTest, BouncersRiseByTheirSpeedAndZeroNeverLeavesTheGround) {
    struct Case {
        int32_t kind, param;
        double rise;  // 12 + 11 + ... for 1200
    } cases[] = {
        {kKindBouncer, 0, 0},
        {kKindBouncer, 1000, 55},
        {kKindConstantBouncer, 0, 78},
    };
    for (const Case& c : cases) {
        objects.count = 1;
        int32_t e = enemy(c.kind, 300);
        rec(e).param = c.param;
        double top = rec(e).y;
        int32_t landings = 0;
        for (int pass = 0; pass < 120; ++pass) {
            const double before = rec(e).airborne;
            updateObjects();
            top = std::min(top, rec(e).y);
            landings += before != 0.0 && rec(e).airborne == 0.0;
            ASSERT_LE(rec(e).y, kGroundY) << c.kind << " " << c.param;
            ASSERT_EQ(rec(e).x, 300) << "bouncers have no horizontal motion";
        }
        EXPECT_EQ(kGroundY - top, c.rise) << c.kind << " " << c.param;
        EXPECT_GT(landings, 2) << "it bounces over and over";
    }
    // The constant bouncer cannot be hurt.
    int32_t constant = objects.count - 1;
    rec(constant).hitState = 1;
    passes(5);
    EXPECT_EQ(rec(constant).hitState, 1);
    EXPECT_EQ(rec(constant).mode, 1);
    EXPECT_EQ(rec(constant).energy, 100.0);
}

TEST_F(WalkersTest, TrapWakesAfterAHundredPassesAndAnimates) {
    int32_t e = enemy(kKindTrap, 300);
    passes(99);
    EXPECT_EQ(rec(e).mode, 0);
    EXPECT_EQ(rec(e).counter, 99);
    updateObjects();
    EXPECT_EQ(rec(e).mode, 1);
    EXPECT_EQ(rec(e).counter, 0);
    EXPECT_EQ(rec(e).animTimer, 0.0) << "the waking pass does not animate yet";
    passes(10);
    EXPECT_EQ(rec(e).step, 1);
    passes(30);
    EXPECT_EQ(rec(e).step, 0) << "the action loops";

    // A record stored awake animates from its first pass.
    int32_t awake = enemy(kKindTrap, 400);
    rec(awake).mode = 1;
    passes(10);
    EXPECT_EQ(rec(awake).step, 1);
}

TEST_F(WalkersTest, AHitTrapNeverHurtsThePlayerAgain) {
    rec(0).x = 300;
    rec(0).y = kGroundY;
    rec(0).energy = 100;
    int32_t e = enemy(kKindTrap, 300);
    rec(e).hitState = 1;  // from the player's shot
    passes(40);
    EXPECT_EQ(rec(e).hitState, 1);
    EXPECT_EQ(rec(e).energy, 100.0);
    EXPECT_EQ(rec(0).energy, 100.0);
    EXPECT_EQ(rec(0).hitState, 0);
}

TEST_F(WalkersTest, CloseAttackerStrikesOnlyNearThePlayerAndReturnsToItsWalk) {
    int32_t e = enemy(kKindCloseAttacker, 300, kGroundY, 4);
    rec(e).rangeLeft = 0;
    rec(e).rangeRight = 900;
    rec(e).facing = 1;

    // Far away no chance is drawn at all.
    const uint32_t state = randomGenerator.state;
    passes(50);
    EXPECT_EQ(randomGenerator.state, state);
    EXPECT_EQ(rec(e).mode, 0);
    EXPECT_EQ(rec(e).x, 300 - 2 * 50);

    // Close, it attacks sooner or later, turned towards the player, standing still.
    rec(0).x = rec(e).x + 100;
    rec(0).y = kGroundY;
    int32_t pass = 0;
    while (rec(e).mode == 0 && pass < 2000) {
        updateObjects();
        ++pass;
    }
    ASSERT_EQ(rec(e).mode, 1);
    EXPECT_EQ(rec(e).action, 5);
    EXPECT_EQ(rec(e).step, 0);
    EXPECT_EQ(rec(e).facing, 0);
    const double x = rec(e).x;
    // The animation timer runs on from the walk, so the four steps end that much sooner.
    const int32_t carried = static_cast<int32_t>(rec(e).animTimer);
    passes(4 * 5 - 1 - carried);
    EXPECT_EQ(rec(e).mode, 1);
    EXPECT_EQ(rec(e).x, x);
    updateObjects();  // the end of the attack action
    EXPECT_EQ(rec(e).mode, 0);
    EXPECT_EQ(rec(e).action, 4);
    EXPECT_EQ(rec(e).step, 0);
}

TEST_F(WalkersTest, LedgeWalkerReadsWallsDropsAndGaps) {
    // c = 20, r = 14: the anchor at (328, 239); cells are set around it per case.
    struct Cell {
        int32_t column, row;
    };
    struct Case {
        const char* name;
        std::vector<Cell> solid;  // besides the cell under its feet
        int32_t facingBefore, facingAfter;
        double dx;
    } cases[] = {
        {"flat ground", {{19, 15}, {21, 15}, {18, 15}, {22, 15}}, 1, 1, 0},
        {"flat ground, facing right", {{19, 15}, {21, 15}, {18, 15}, {22, 15}}, 0, 0, 0},
        {"wall on the left", {{19, 13}, {19, 15}, {21, 15}, {18, 15}, {22, 15}}, 1, 0, 0},
        {"wall on the right", {{21, 13}, {19, 15}, {21, 15}, {18, 15}, {22, 15}}, 0, 1, 0},
        {"drop on the left", {{21, 15}, {22, 15}}, 1, 0, 0},
        {"drop on the right", {{19, 15}, {18, 15}}, 0, 1, 0},
        {"lone block", {}, 0, 1, +36},
        {"lone block, a block up two to the left", {{18, 13}}, 0, 1, 0},
        {"lone block, ground two to the right", {{22, 15}}, 0, 1, 0},
        {"wall left, gap right", {{19, 13}, {19, 15}, {18, 15}}, 0, 1, -36},
        {"wall right, gap left", {{21, 13}, {21, 15}, {22, 15}}, 1, 1, +36},
    };
    for (const Case& c : cases) {
        makeMap(60, 40);
        setCell(20, 15, TerrainSolid);
        for (const Cell& cell : c.solid) setCell(cell.column, cell.row, TerrainSolid);
        objects.count = 1;
        int32_t e = enemy(kKindLedgeWalker, 328);
        rec(e).facing = c.facingBefore;
        rec(0).x = 328;
        ledgeWalker(e);
        EXPECT_EQ(rec(e).facing, c.facingAfter) << c.name;
        EXPECT_EQ(rec(e).x, 328 + c.dx) << c.name;
        EXPECT_EQ(rec(e).removeFlag, 0) << c.name;
    }
}

TEST_F(WalkersTest, LedgeWalkerIsDroppedFarFromThePlayerAndBurstsOnDefeatTwice) {
    struct Case {
        double playerDx;
        int32_t removed, debris;
    } cases[] = {{840, 0, 0}, {-840, 0, 0}, {840.5, 1, 10}, {-841, 1, 10}};
    for (const Case& c : cases) {
        objects.count = 1;
        int32_t e = enemy(kKindLedgeWalker, 100);
        rec(0).x = 100 + c.playerDx;
        placeObject(rec(e));
        ledgeWalker(e);
        EXPECT_EQ(rec(e).removeFlag, c.removed) << c.playerDx;
        EXPECT_EQ(countKind(kKindDebris), c.debris) << c.playerDx;
    }

    objects.count = 1;
    rec(0).x = 300;
    int32_t e = enemy(kKindLedgeWalker, 200);
    rec(e).energy = 50;
    rec(e).hitState = 1;
    int32_t pass = 0;
    while (rec(e).removeFlag == 0 && pass < 30) {
        updateObjects();
        ++pass;
    }
    EXPECT_EQ(pass, 20);
    EXPECT_EQ(countKind(kKindDebris), 20);
    EXPECT_EQ(progress.score, 100);
}

TEST_F(WalkersTest, LedgeWalkerMeasuresFromThePlayersSlotEvenAboveTheLiveRecords) {
    // Removing record 0 moves the walker and the player down a slot; `playerIndex` is not
    // adjusted, so it names the slot above the last live record, which still holds the
    // player's bytes from before the move.
    objects.count = 0;
    addObject(kKindInert, 500, 100);
    rec(0).removeFlag = 1;
    const int32_t e = enemy(kKindLedgeWalker, 100);
    addObject(kKindInert, 1000, 100);
    objects.playerIndex = 2;
    updateObjects();
    ASSERT_EQ(objects.count, 2 + 10);
    EXPECT_EQ(rec(e - 1).kind, kKindLedgeWalker);
    EXPECT_EQ(rec(e - 1).removeFlag, 1) << "900 pixels from the player";
    EXPECT_EQ(countKind(kKindDebris), 10);
}

TEST_F(WalkersTest, LedgeWalkerKnockbackDependsOnTheStage) {
    struct Case {
        int32_t stage, moveX;
    } cases[] = {{1, 4}, {2, 2}, {4, 4}, {5, 4}, {7, 2}};
    for (const Case& c : cases) {
        objects.count = 1;
        progress.stage = c.stage;
        rec(0).x = 150;
        int32_t e = enemy(kKindLedgeWalker, 200);
        rec(e).hitState = 1;
        ledgeWalker(e);
        EXPECT_EQ(rec(e).moveX, c.moveX) << "stage " << c.stage;
    }
}

TEST_F(WalkersTest, OscillatorGoesDownAndBackInLegsOfFortySeven) {
    int32_t e = enemy(kKindOscillator, 300, 200);
    passes(46);
    EXPECT_EQ(rec(e).y, 384);
    EXPECT_EQ(rec(e).mode, 1);
    updateObjects();
    EXPECT_EQ(rec(e).y, 384) << "one pass of rest";
    passes(46);
    EXPECT_EQ(rec(e).y, 200);
    EXPECT_EQ(rec(e).mode, 0);
    updateObjects();
    EXPECT_EQ(rec(e).y, 200);
    updateObjects();
    EXPECT_EQ(rec(e).y, 204) << "and down again";
}

TEST_F(WalkersTest, SpotJumperRisesByItsSpeedAndSettlesOnItsRestHeight) {
    int32_t e = enemy(kKindSpotJumper, 300, 200);
    rec(e).counter = 1000;
    double top = 200;
    std::vector<int32_t> steps;
    int32_t pass = 0;
    for (; pass < 100; ++pass) {
        updateObjects();
        top = std::min(top, rec(e).y);
        steps.push_back(rec(e).step);
        if (rec(e).aux == 0) break;  // put back on its rest height
    }
    EXPECT_EQ(top, 200 - 55);
    EXPECT_EQ(rec(e).y, 200);
    // 10 passes up, 11 down (the last one through its rest height) and one putting it back.
    EXPECT_EQ(pass + 1, 22 + 1);
    EXPECT_EQ(steps.front(), 0);
    EXPECT_EQ(steps[9], 2) << "speed 0 at the top";
    EXPECT_EQ(steps[20], 3);
    // The next pass starts the next jump from the authored speed.
    updateObjects();
    EXPECT_EQ(rec(e).y, 190);
    EXPECT_EQ(rec(e).aux, 1);
}

TEST_F(WalkersTest, HitEnemiesRecoilInsteadOfMoving) {
    // A hit enemy runs its recoil in place of its normal behaviour; 20 and 40 cannot be hurt.
    struct Case {
        int32_t kind;
        KindBehaviour run;
        bool recoils;
    } cases[] = {
        {kKindPatrolWalker, patrolWalker, true},
        {kKindJumpingWalker, jumpingWalker, true},
        {kKindRandomJumper, randomJumper, true},
        {kKindHopper, hoppingWalker, true},
        {kKindBouncer, bouncer, true},
        {kKindCloseAttacker, closeAttacker, true},
        {kKindLedgeWalker, ledgeWalker, true},
        {kKindFlyingPatroller, flyingPatroller, true},
        {kKindOscillator, oscillator, true},
        {kKindTrap, trap, false},
        {kKindConstantBouncer, constantBouncer, false},
    };
    for (const Case& c : cases) {
        objects.count = 1;
        rec(0).x = 250;
        int32_t e = enemy(c.kind, 300, 200, 2);
        rec(e).hitState = 1;
        ASSERT_EQ(behaviourFor(c.kind), c.run) << c.kind;
        c.run(e);
        EXPECT_EQ(rec(e).hitState, c.recoils ? 2 : 1) << c.kind;
        EXPECT_EQ(rec(e).stateTimer, c.recoils ? 1.0 : 0.0) << c.kind;
        EXPECT_EQ(countKind(kKindHitSpark), c.recoils ? 1 : 0) << c.kind;
    }
}

}  // namespace
