/*
 * Runs enemies that shoot, throw, drop bombs or dash, along with the records they release, and
 * checks them pass by pass against literal positions, counters and flags. The tests share the
 * fixture's object table, where record 0 is normally the player and enemies are appended behind
 * it. updateObjects() gives a whole pass with movement, contact and removal, while calling a
 * behaviour directly isolates one record's own step. A record released during a whole pass is
 * still reached by that pass, so its expected values include one step already taken. Loops over
 * cases set objects.count back to 1, which drops the previous case's records and keeps the player.
 */
#include <cmath>

#include "enemy_fixture.h"
#include "world/collision.h"
#include "world/kinds/behaviours.h"
#include "world/kinds/shooters.h"
#include "world/update.h"

using namespace worldtest;

namespace {

// Set 2 holds the bombs.
class ShootersTest : public EnemyStageTest {
  protected:
    void SetUp() override {
        EnemyStageTest::SetUp();
        makeSpriteSet(2, 8, 8, 8);
        progress.stage = 3;
    }

    // Moves just the anchor. Energy, hit state and the touching flag keep their values, so a test
    // that reuses the player after a contact has to reset those itself.
    void putPlayer(double x, double y) {
        rec(0).x = x;
        rec(0).y = y;
    }

    // Index of the last record of `kind`, or -1.
    int32_t lastOfKind(int32_t kind) {
        // Searching from the end finds the newest record, since new ones are appended. The index
        // holds only until a removal moves later records down a slot.
        for (int32_t i = objects.count - 1; i >= 0; --i) {
            if (rec(i).kind == kind) return i;
        }
        return -1;
    }
};

TEST_F(ShootersTest, ShooterWaitsEightyPassesNearThePlayerThenFiresAnAimedShot) {
    int32_t s = enemy(kKindShooter, 300, kGroundY, 1);
    // Far away the wait runs out but no attack starts.
    passes(100);
    EXPECT_EQ(rec(s).mode, 0);
    EXPECT_EQ(rec(s).counter, 100);
    EXPECT_EQ(rec(s).facing, 0) << "it keeps facing the player";

    // Straight to its right and close: the attack starts on this pass ...
    putPlayer(500, kGroundY);
    // The far wait left the counter at 100. Starting again from 0 makes the count exact: 79 passes
    // leave the mode at 0 and the 80th starts the attack.
    rec(s).counter = 0;
    passes(79);
    EXPECT_EQ(rec(s).mode, 0);
    updateObjects();
    EXPECT_EQ(rec(s).mode, 1);
    EXPECT_EQ(rec(s).action, 2);
    EXPECT_EQ(rec(s).step, 0);

    // ... and the shot leaves at the end of the four-step action, ten passes a step.
    const int32_t carried = static_cast<int32_t>(rec(s).animTimer);
    // Starting the attack resets the step but not the animation timer, so passes already on the
    // timer shorten the 40-pass action. With 3 carried over, 36 passes stay silent and the 37th
    // fires.
    passes(39 - carried);
    EXPECT_EQ(countKind(kKindAimedShot), 0);
    updateObjects();
    ASSERT_EQ(countKind(kKindAimedShot), 1);
    EXPECT_EQ(rec(s).mode, 0);
    EXPECT_EQ(rec(s).action, 1);
    EXPECT_EQ(rec(s).counter, 0);
    const ObjectRecord& shot = rec(lastOfKind(kKindAimedShot));
    EXPECT_EQ(shot.action, 3);
    EXPECT_EQ(shot.spriteSet, 0);
    EXPECT_EQ(shot.counter, 90) << "aimed right";
    EXPECT_EQ(shot.mode, 1);
    // Appended during the pass, it has already had its first pass: 2 pixels on its heading.
    EXPECT_DOUBLE_EQ(shot.x, 302);
    // The heading goes through sine and cosine, and the cosine of 90 degrees is not exactly zero
    // in floating point, hence the tolerance.
    EXPECT_NEAR(shot.y, kGroundY, 1e-6);
    EXPECT_EQ(shot.contactDamage, 5.0);
}

TEST_F(ShootersTest, AShotCarriesItsSpawnersDamageIntoItsFirstContactOnly) {
    // The shot's frame is drawn 40 pixels right of its anchor, onto the player; the shooter
    // itself stays clear of the player.
    for (int32_t s = 0; s < 4; ++s) spriteSets[0].steps[3 * 4 + s].dx = 40;
    // The shot starts at 300, so its shifted frame sits at about 340, 8 pixels short of the
    // player's anchor, while the shooter's own anchor is 48 away.
    putPlayer(348, kGroundY);
    int32_t s = enemy(kKindShooter, 300, kGroundY, 1);
    // These four fields put the shooter on the tenth pass of the last attack step, so the next
    // update ends the action and fires.
    rec(s).mode = 1;
    rec(s).action = 2;
    rec(s).step = 3;
    rec(s).animTimer = 9;
    updateObjects();  // the shot leaves and meets the player in the same pass
    const int32_t shot = lastOfKind(kKindAimedShot);
    ASSERT_GE(shot, 0);
    // The player loses 2 points, not the 5 the shot holds once the pass is over. The contact is
    // therefore settled with the inherited value, before the shot's own behaviour writes its
    // damage.
    EXPECT_EQ(rec(0).energy, 98.0);
    EXPECT_EQ(rec(0).hitState, 1);
    EXPECT_EQ(rec(shot).contactDamage, 5.0);
    EXPECT_EQ(rec(shot).removeFlag, 1) << "touching on its first pass";
    updateObjects();
    EXPECT_EQ(countKind(kKindAimedShot), 0) << "removed at its next visit";
}

// Headings run clockwise from straight up: 0 is up, 90 right, 180 down and 270 left. Aimed shots
// follow the heading and ignore facing, whereas the straight shot goes by facing, 0 for right and
// 1 for left, whatever its heading.
TEST_F(ShootersTest, ShotsFlyTheirCourseForAHundredPasses) {
    struct Case {
        int32_t kind, heading, facing;
        double dx, dy;  // per pass
    } cases[] = {
        {kKindAimedShot, 90, 0, 2, 0},       {kKindAimedShot, 180, 0, 0, 2},
        {kKindFastAimedShot, 270, 0, -6, 0}, {kKindFastAimedShot, 0, 1, 0, -6},
        {kKindStraightShot, 90, 0, 6, 0},    {kKindStraightShot, 90, 1, -6, 0},
    };
    putPlayer(900, 600);  // out of every shot's way
    for (const Case& c : cases) {
        objects.count = 1;
        const int32_t s = addObject(c.kind, 300, 100);
        rec(s).counter = c.heading;
        rec(s).facing = c.facing;
        passes(99);
        // Age alone ends a shot here, not its position: the fast shot heading left is at 300 - 99
        // * 6 = -294 by now and still must not be flagged.
        EXPECT_NEAR(rec(s).x, 300 + 99 * c.dx, 1e-4) << c.kind << " " << c.heading;
        EXPECT_NEAR(rec(s).y, 100 + 99 * c.dy, 1e-4) << c.kind << " " << c.heading;
        EXPECT_EQ(rec(s).removeFlag, 0);
        const double x = rec(s).x;
        updateObjects();
        EXPECT_EQ(rec(s).removeFlag, 1) << c.kind;
        EXPECT_EQ(rec(s).x, x) << "the last pass does not move it";
        updateObjects();
        EXPECT_EQ(objects.count, 1) << c.kind;
    }
}

TEST_F(ShootersTest, ThrowerLobsAnObjectThatBurstsWhereItLands) {
    putPlayer(480, kGroundY);
    int32_t t = enemy(kKindThrower, 300, kGroundY, 2);
    rec(t).hitState = 1;  // it cannot be hurt
    // One pass short of the 120-pass wait, so the next update begins the throw.
    rec(t).counter = 119;
    updateObjects();
    EXPECT_EQ(rec(t).mode, 1);
    EXPECT_EQ(rec(t).step, 0);
    EXPECT_EQ(rec(t).animTimer, 0.0) << "no animation while waiting";

    // Because the timer rests at 0 during the wait, nothing is carried into the action, and the
    // throw comes after the full four steps of ten passes.
    passes(39);
    EXPECT_EQ(countKind(kKindThrown), 0);
    updateObjects();
    const int32_t thrown = lastOfKind(kKindThrown);
    ASSERT_GE(thrown, 0);
    EXPECT_EQ(rec(t).mode, 0);
    EXPECT_EQ(rec(t).hitState, 1);
    EXPECT_EQ(rec(t).energy, 100.0);
    EXPECT_EQ(rec(thrown).action, 3);
    EXPECT_EQ(rec(thrown).facing, 0);
    // Its first pass already ran: 6 to the side, and the gravity step from 500 upwards.
    EXPECT_EQ(rec(thrown).x, 300 + 30 + 6);
    EXPECT_EQ(rec(thrown).y, kGroundY - 40 - 5);
    EXPECT_EQ(rec(thrown).verticalSpeed, 400.0);

    // It rises and falls onto the ground and is replaced by the explosion (action + 1).
    double top = rec(thrown).y;
    int32_t pass = 0;
    // The limit turns a missing burst into a failed assertion instead of an endless loop. On the
    // pass of the burst the thrown record is only flagged, so its index can still be read
    // afterwards.
    while (countKind(kKindOneShotEffect) == 0 && pass < 100) {
        updateObjects();
        top = std::min(top, rec(thrown).y);
        ++pass;
    }
    ASSERT_EQ(countKind(kKindOneShotEffect), 1);
    // Each pass rises by a hundredth of the speed and then takes 100 off it. From 500 that gives 5
    // + 4 + 3 + 2 + 1 = 15 pixels above the release height.
    EXPECT_EQ(top, kGroundY - 40 - 5 - 4 - 3 - 2 - 1);
    const int32_t burst = lastOfKind(kKindOneShotEffect);
    EXPECT_EQ(rec(burst).action, 4);
    EXPECT_EQ(rec(burst).y, kGroundY);
    EXPECT_EQ(rec(thrown).removeFlag, 1);
    // The explosion plays its action once and goes.
    passes(19);
    EXPECT_EQ(countKind(kKindOneShotEffect), 1);
    // Looked up again because the removal of the thrown record has moved the explosion down a slot
    // since `burst` was taken.
    EXPECT_EQ(rec(lastOfKind(kKindOneShotEffect)).mode, 1);
    passes(2);
    EXPECT_EQ(countKind(kKindOneShotEffect), 0);
}

TEST_F(ShootersTest, ExplosionKnocksThePlayerBackWithoutTakingEnergy) {
    putPlayer(300, 100);
    addObject(kKindOneShotEffect, 300, 100);
    updateObjects();
    EXPECT_EQ(rec(0).hitState, 1);
    EXPECT_EQ(rec(0).energy, 100.0);
}

// The behaviour is called directly, so no movement is applied and a new bomb does not get its
// first pass. That is why the bomb is still at x 300 with its full release speed of 1000.
TEST_F(ShootersTest, BomberWalksDropsAndPausesInANinetyPassCycle) {
    putPlayer(500, kGroundY);
    int32_t b = enemy(kKindBomber, 300, kGroundY, 1);
    rec(b).rangeLeft = 0;
    rec(b).rangeRight = 900;
    for (int32_t pass = 1; pass <= 90; ++pass) {
        // Without this, the request from pass 59 could still be standing on pass 60, and a zero
        // there would not show that the bomber had stopped asking to move.
        rec(b).moveX = 0;  // as the terrain movement leaves it
        bomber(b);
        ASSERT_EQ(rec(b).moveX, pass < 60 ? 2 : 0) << pass;
        ASSERT_EQ(countKind(kKindBomb), pass < 80 ? 0 : 1) << pass;
        if (pass == 80) {
            const ObjectRecord& bomb = rec(lastOfKind(kKindBomb));
            EXPECT_EQ(bomb.x, 300);
            EXPECT_EQ(bomb.y, kGroundY - 40);
            EXPECT_EQ(bomb.spriteSet, 2) << "a fixed slot, not the bomber's own";
            EXPECT_EQ(bomb.action, 3);
            EXPECT_EQ(bomb.airborne, 1.0);
            EXPECT_EQ(bomb.verticalSpeed, 1000.0);
            EXPECT_EQ(bomb.moveX, 10);
        }
    }
    EXPECT_EQ(rec(b).aux, 0);

    // Within 400 pixels (truncated) the cycle runs; further away it pauses.
    struct Case {
        double playerDx;
        bool runs;
    } cases[] = {{399.9, true}, {400, false}, {-399.9, true}, {-400.5, false}};
    for (const Case& c : cases) {
        // A count of 5 lies in the walking part of the cycle, so a running bomber both counts on
        // to 6 and asks for a step. A paused one keeps its 5 rather than starting over.
        rec(b).aux = 5;
        rec(b).moveX = 0;
        putPlayer(rec(b).x + c.playerDx, kGroundY);
        bomber(b);
        EXPECT_EQ(rec(b).aux, c.runs ? 6 : 5) << c.playerDx;
        EXPECT_EQ(rec(b).moveX != 0, c.runs) << c.playerDx;
    }
}

TEST_F(ShootersTest, BomberAndBombFindThePlayerInItsSlotEvenAboveTheLiveRecords) {
    // Removing record 0 moves the bomber and the player down a slot; `playerIndex` is not
    // adjusted and names the slot above the last live record, which still holds the player.
    objects.count = 0;
    addObject(kKindInert, 900, 100);
    rec(0).removeFlag = 1;
    const int32_t b = enemy(kKindBomber, 300, kGroundY, 1);
    rec(b).rangeLeft = 0;
    rec(b).rangeRight = 900;
    // This inert record takes the player's part, as the bomber needs only a position in the slot
    // that `playerIndex` names. It is 200 pixels away, well inside the range.
    addObject(kKindInert, 500, kGroundY);
    objects.playerIndex = 2;
    updateObjects();
    ASSERT_EQ(objects.count, 2);
    EXPECT_EQ(rec(b - 1).kind, kKindBomber);
    EXPECT_EQ(rec(b - 1).aux, 1) << "the player is within 400 pixels";
    EXPECT_EQ(rec(b - 1).x, 302);

    // The bomb's own hit lands on that slot too.
    objects.count = 1;
    // With the count cut to 1 the bomb lands in slot 1, which leaves slot 2 just above the live
    // records for the player.
    const int32_t bomb = addObject(kKindBomb, 300, 200, 2, 3);
    ObjectRecord& stale = rec(2);
    stale.x = 300;
    stale.y = 200;
    stale.removeFlag = 0;
    stale.hitState = 0;
    // Both records were positioned by hand and no whole pass runs before droppedBomb(), so they
    // are placed explicitly first.
    placeObject(stale);
    placeObject(rec(bomb));
    droppedBomb(bomb);
    EXPECT_EQ(rec(bomb).removeFlag, 1);
    EXPECT_EQ(stale.hitState, 1);
}

TEST_F(ShootersTest, DroppedBombHitsThePlayerUnlessInvulnerable) {
    struct Case {
        int32_t invulnerable;
        double energy;
        int32_t hitState, removed;
    } cases[] = {{0, 95.0, 1, 1}, {30, 100.0, 0, 0}};
    for (const Case& c : cases) {
        objects.count = 1;
        rec(0).energy = 100;
        rec(0).hitState = 0;
        rec(0).touching = 0;
        putPlayer(300, 200);
        progress.invulnerableTimer = c.invulnerable;
        // One pass out of reach gives it its own contact damage, then it is put on the player.
        const int32_t bomb = addObject(kKindBomb, 100, 100, 2, 3);
        updateObjects();
        EXPECT_EQ(rec(bomb).contactDamage, 5.0);
        rec(bomb).x = 300;
        rec(bomb).y = 200;
        rec(bomb).airborne = 0;
        updateObjects();
        EXPECT_EQ(rec(0).energy, c.energy) << c.invulnerable;
        EXPECT_EQ(rec(0).hitState, c.hitState) << c.invulnerable;
        // The bomb is used up only by a hit that counts. Against an invulnerable player it stays
        // in the table and takes no energy.
        EXPECT_EQ(rec(bomb).removeFlag, c.removed) << c.invulnerable;
    }
}

TEST_F(ShootersTest, DroppedBombSinksThroughAirAndEndsInTerrainOrWithAge) {
    const int32_t bomb = addObject(kKindBomb, 100, 100, 2, 3);
    rec(bomb).facing = 1;
    droppedBomb(bomb);
    EXPECT_EQ(rec(bomb).x, 95);
    EXPECT_EQ(rec(bomb).y, 105);
    EXPECT_EQ(rec(bomb).removeFlag, 0);

    // A bomb that finds itself in solid terrain is flagged without sinking any further.
    rec(bomb).y = kGroundY + 4;  // inside the ground row
    droppedBomb(bomb);
    EXPECT_EQ(rec(bomb).y, kGroundY + 4);
    EXPECT_EQ(rec(bomb).removeFlag, 1);

    rec(bomb).removeFlag = 0;
    rec(bomb).y = 100;
    // The timer serves as the bomb's age and the limit is strict: the first call brings it to 100
    // and keeps the bomb, the second to 101 and flags it. Back at y 100 it is clear of the ground,
    // so only age can end it.
    rec(bomb).animTimer = 99;
    droppedBomb(bomb);
    EXPECT_EQ(rec(bomb).removeFlag, 0);
    droppedBomb(bomb);
    EXPECT_EQ(rec(bomb).removeFlag, 1) << "past 100 passes of its own counter";
}

TEST_F(ShootersTest, DasherFliesAimedLegsOfTenPassesNearThePlayer) {
    putPlayer(400, 100);
    const int32_t d = addObject(kKindDasher, 200, 100);
    rec(d).facing = 1;
    // Ten passes at 2 pixels make one whole leg, 200 to 220, after which both the dash flag and
    // the leg count are back at 0.
    passes(10);
    EXPECT_DOUBLE_EQ(rec(d).x, 220);
    EXPECT_NEAR(rec(d).y, 100, 1e-6);
    EXPECT_EQ(rec(d).counter, 90);
    EXPECT_EQ(rec(d).facing, 0);
    EXPECT_EQ(rec(d).aux, 0);
    EXPECT_EQ(rec(d).param, 0);

    // The next leg aims again: the player is now straight below (181: the angle of a
    // vertical line comes out as 89).
    putPlayer(220, 300);
    updateObjects();
    EXPECT_EQ(rec(d).counter, 181);
    passes(3);
    // Four passes of this leg have run, the one above and these three. At heading 181 each sinks 2
    // * cos(1 degree), just under 2 pixels.
    EXPECT_NEAR(rec(d).y, 100 + 4 * 2 * std::cos(M_PI / 180), 1e-6);

    // Leaving the range stops the dash; the leg count keeps its value.
    putPlayer(900, 500);
    const double y = rec(d).y;
    passes(5);
    EXPECT_EQ(rec(d).aux, 0);
    EXPECT_EQ(rec(d).y, y);
    EXPECT_EQ(rec(d).param, 4);
}

TEST_F(ShootersTest, BossFarFromThePlayerNeitherDashesNorFires) {
    const int32_t boss = addObject(kKindBoss, 200, 100);
    // A distance of 400 pixels sits on the boundary and must already count as too far.
    putPlayer(600, 100);  // proximity exactly 20
    const uint32_t state = randomGenerator.state;
    passes(500);
    EXPECT_EQ(rec(boss).x, 200);
    EXPECT_EQ(rec(boss).mode, 0);
    EXPECT_EQ(objects.count, 2);
    EXPECT_EQ(randomGenerator.state, state) << "no attack is drawn outside a dash";
}

TEST_F(ShootersTest, BossAttacksOnlyWhileDashingAndFiresTheShotOfItsMode) {
    const int32_t boss = addObject(kKindBoss, 200, 100);
    putPlayer(400, 100);
    int32_t attacks[3] = {};
    // Attacks are drawn at random, so the loop runs until both kinds have been seen, and the pass
    // limit keeps it finite if one never comes.
    for (int pass = 0; pass < 20000 && (attacks[1] == 0 || attacks[2] == 0); ++pass) {
        const double x = rec(boss).x;
        const int32_t modeBefore = rec(boss).mode;
        updateObjects();
        const ObjectRecord& b = rec(boss);
        if (modeBefore == 0 && b.mode != 0) {
            ASSERT_TRUE(b.mode == 1 || b.mode == 2);
            EXPECT_NE(b.x, x) << "the attack starts in a dash";
            EXPECT_EQ(b.action, 2);
            EXPECT_EQ(b.step, 0);
            ++attacks[b.mode];
        }
        if (modeBefore != 0) {
            EXPECT_EQ(b.x, x) << "no dash while attacking";
        }
        // A shot appended in this pass has had exactly one pass of its own.
        const ObjectRecord& last = rec(objects.count - 1);
        // A state timer of 1 marks a record that has had a single pass. The kind check rules out
        // the boss itself, which is the last record when no shots are alive.
        const bool newShot = last.stateTimer == 1.0 && last.kind != kKindBoss;
        EXPECT_EQ(newShot, modeBefore != 0 && b.mode == 0) << "shots leave at an attack's end";
        if (newShot) {
            EXPECT_EQ(b.action, 0);
            if (modeBefore == 1) {
                EXPECT_EQ(last.kind, kKindFastAimedShot);
                EXPECT_EQ(last.action, 3);
                EXPECT_EQ(last.mode, 1);
                EXPECT_EQ(last.counter, 90) << "aimed at the player on its right";
            } else {
                EXPECT_EQ(last.kind, kKindStraightShot);
                EXPECT_EQ(last.action, 4);
                EXPECT_EQ(last.counter, 0);
            }
        }
        // Keep the player out of the boss's contact so its hit state stays clear.
        putPlayer(b.x + 200, b.y);
        rec(0).hitState = 0;
    }
    EXPECT_GT(attacks[1], 0);
    EXPECT_GT(attacks[2], 0);
}

TEST_F(ShootersTest, DefeatingTheBossClearsTheStage) {
    putPlayer(100, 100);
    const int32_t boss = addObject(kKindBoss, 300, 100, 0, 0);
    rec(boss).energy = 2;
    rec(boss).hitState = 1;
    // The defeat takes 20 passes. Through the 19th the boss shows action 1 with the stage still
    // open, and the 20th sets the cleared flag, the score and the removal together.
    passes(19);
    EXPECT_EQ(progress.stageCleared, 0);
    EXPECT_EQ(rec(boss).action, 1);
    updateObjects();
    EXPECT_EQ(progress.stageCleared, 1);
    EXPECT_EQ(progress.score, 10000);
    EXPECT_EQ(rec(boss).removeFlag, 1);
    EXPECT_EQ(rec(boss).x, 300 + 20 * 4) << "pushed away from the player on each pass";
}

TEST_F(ShootersTest, AFullTableRefusesWhatTheyReleaseAndTheyCarryOn) {
    struct Case {
        int32_t kind, mode, aux;
        double animTimer, airborne;
        int32_t modeAfter, removed;
    } cases[] = {
        {kKindShooter, 1, 0, 9, 0, 0, 0}, {kKindThrower, 1, 0, 9, 0, 0, 0},
        {kKindBoss, 1, 0, 4, 0, 0, 0},    {kKindBoss, 2, 0, 4, 0, 0, 0},
        {kKindBomber, 0, 79, 0, 0, 0, 0}, {kKindThrown, 0, 0, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        objects.count = 1;
        // Being 50 pixels away keeps the player in the bomber's range. Otherwise its cycle would
        // pause at 79 and never reach the drop on 80.
        putPlayer(350, kGroundY);
        const int32_t e = enemy(c.kind, 300, kGroundY, 1);
        rec(e).mode = c.mode;
        rec(e).step = 3;
        rec(e).animTimer = c.animTimer;
        rec(e).aux = c.aux;
        rec(e).airborne = c.airborne;
        while (objects.count < kObjectCapacity) addObject(kKindInert, 500, 100);
        // Each case is one call away from its release: the end of the last attack step, the
        // bomber's 80th count, or a thrown object no longer airborne. Calling the behaviour
        // directly also keeps a whole pass from changing the full table.
        behaviourFor(c.kind)(e);
        EXPECT_EQ(objects.count, kObjectCapacity) << c.kind;
        // The last slot must still hold its filler, which shows that a refused release overwrites
        // nothing.
        EXPECT_EQ(rec(kObjectCapacity - 1).kind, kKindInert) << c.kind;
        EXPECT_EQ(rec(e).mode, c.modeAfter) << c.kind;
        EXPECT_EQ(rec(e).removeFlag, c.removed) << c.kind;
        EXPECT_EQ(rec(e).aux, c.kind == kKindBomber ? 80 : 0) << c.kind;
    }
}

TEST_F(ShootersTest, HitShootersRecoilAndTheThrowerAndBombIgnoreIt) {
    struct Case {
        int32_t kind;
        KindBehaviour run;
        bool recoils;
    } cases[] = {
        {kKindShooter, shooter, true},  {kKindBomber, bomber, true},
        {kKindDasher, dasher, true},    {kKindBoss, boss, true},
        {kKindThrower, thrower, false}, {kKindBomb, droppedBomb, false},
    };
    for (const Case& c : cases) {
        objects.count = 1;
        putPlayer(250, 100);
        const int32_t e = addObject(c.kind, 300, 100);
        rec(e).hitState = 1;
        ASSERT_EQ(behaviourFor(c.kind), c.run) << c.kind;
        c.run(e);
        // Recoil takes a fresh hit from state 1 to 2 and releases one spark. The thrower and the
        // bomb leave the state at 1, yet contact damage is set in both cases.
        EXPECT_EQ(rec(e).hitState, c.recoils ? 2 : 1) << c.kind;
        EXPECT_EQ(countKind(kKindHitSpark), c.recoils ? 1 : 0) << c.kind;
        EXPECT_EQ(rec(e).contactDamage, 5.0) << c.kind;
    }
}

}  // namespace
