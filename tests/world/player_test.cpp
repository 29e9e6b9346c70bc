/*
 * Runs controlPlayer pass by pass and checks how held keys, script mode, power level and hits
 * change the player record. The keys, playerState, progress and camera persist between passes, so
 * the tests release keys or reset fields where a fresh start matters. Shots, bombs and hit sparks
 * are appended to the object table behind the player, which is why the tests find the first of
 * them in record 1.
 */
#include "world/player.h"

#include "world_fixture.h"

using namespace worldtest;

namespace {

// Adds 1 for each match and looks only below the live count, so stale slots do not matter.
int32_t countKind(int32_t kind) {
    int32_t n = 0;
    for (int32_t i = 0; i < objects.count; ++i) n += objects.records[i].kind == kind;
    return n;
}

// The player stands on the ground in manual mode at power level 1; only controlPlayer runs,
// so every change comes from it.
class PlayerTest : public ::testing::Test {
  protected:
    // The reset has to come first, so that the walker added afterwards lands in record 0, the
    // index the player is given.
    void SetUp() override {
        resetWorld();
        makeMap(40, 30);
        makeSpriteSet(0, 40, 32, 48);
        addObject(kKindPatrolWalker, 150, 159);
        objects.playerIndex = 0;
        scriptState.manualMode = 1;
        progress.stage = 1;
        progress.powerLevel = 1;
        progress.specialStock = 3;
    }

    ObjectRecord& p() { return rec(0); }

    void passes(int n) {
        for (int i = 0; i < n; ++i) controlPlayer();
    }
};

TEST_F(PlayerTest, HeldAttackFiresOneShotTwoPassesAfterStepOne) {
    playerState.weapon = 1;
    holdKeys({"MENU"});
    controlPlayer();
    EXPECT_EQ(p().mode, 1);
    EXPECT_EQ(p().action, playerAction(RoleAttack, 1));
    // Zero means not seen yet. That is unambiguous because the loop starts at pass 2, the first
    // pass having run above.
    int32_t stepOnePass = 0, shotPass = 0;
    for (int pass = 2; pass <= 60; ++pass) {
        controlPlayer();
        if (!stepOnePass && p().step == 1) stepOnePass = pass;
        if (!shotPass && countKind(kKindPlayerShot)) shotPass = pass;
    }
    // Also fails if neither event happened, since 0 is not 0 + 2.
    EXPECT_EQ(shotPass, stepOnePass + 2);
    EXPECT_EQ(countKind(kKindPlayerShot), 1);  // held all along: one attack only
    EXPECT_EQ(p().mode, 0);
    const ObjectRecord& shot = rec(1);
    EXPECT_EQ(shot.x, p().x);
    EXPECT_EQ(shot.y, p().y - 50);
    EXPECT_EQ(shot.spriteSet, 1);
    EXPECT_EQ(shot.action, 5 + 1);
    EXPECT_EQ(shot.verticalSpeed, 700.0);
    EXPECT_EQ(shot.airborne, 1.0);

    // The latch clears on a pass with the key up; without this pass the next press would count as
    // the same hold.
    holdKeys({});
    controlPlayer();
    EXPECT_EQ(playerState.attackKeyLatch, 0);
    progress.powerLevel = 4;
    holdKeys({"MENU"});
    passes(30);
    ASSERT_EQ(countKind(kKindPlayerShot), 2);
    // The first shot still occupies record 1, so the second is record 2. At power level 4 the
    // action starts from 8, where level 1 gave 5.
    EXPECT_EQ(rec(2).action, 8 + 1);
}

TEST_F(PlayerTest, SpecialAttackNeedsStockAndThrowsTheBomb) {
    progress.specialStock = 0;
    holdKeys({"SPACE"});
    controlPlayer();
    EXPECT_EQ(p().mode, 0);
    // A refused attack leaves the latch clear, so the key that is still held starts the attack on
    // the next pass, once there is stock.
    EXPECT_EQ(playerState.attackKeyLatch, 0);

    progress.specialStock = 1;
    controlPlayer();
    EXPECT_EQ(p().mode, 1);
    EXPECT_EQ(p().action, playerAction(RoleSpecial, 1));
    // The stock is spent on the pass that starts the attack.
    EXPECT_EQ(progress.specialStock, 0);
    passes(40);
    ASSERT_EQ(countKind(kKindPlayerBomb), 1);
    EXPECT_EQ(rec(1).action, 7);
    EXPECT_EQ(rec(1).verticalSpeed, 600.0);
    EXPECT_EQ(p().mode, 0);
}

TEST_F(PlayerTest, OneJumpPerPressAndNoneInTheAirUntilTheCounterIsReset) {
    holdKeys({"CONTROL"});
    passes(3);
    EXPECT_EQ(p().airborne, 1.0);
    EXPECT_EQ(p().verticalSpeed, 1000.0);
    EXPECT_EQ(playerState.jumpCount, 1);

    // 200 matches neither jump speed (1000 or 750), so a second jump would be seen overwriting it.
    // Releasing the key first makes the following press a new one.
    p().verticalSpeed = 200;
    holdKeys({});
    controlPlayer();
    holdKeys({"CONTROL"});
    controlPlayer();
    EXPECT_EQ(p().verticalSpeed, 200.0);  // no second jump in the air

    holdKeys({});
    controlPlayer();
    // Only the counter is reset, not the airborne flag, so it is the counter that allows the next
    // jump. In stage 6 that jump starts at 750 instead of 1000.
    playerState.jumpCount = 0;  // what a spring or a platform does
    progress.stage = 6;
    holdKeys({"CONTROL"});
    controlPlayer();
    EXPECT_EQ(p().verticalSpeed, 750.0);
}

TEST_F(PlayerTest, AirborneStepFollowsTheVerticalSpeed) {
    struct Case {
        // Positive speeds rise. The steps change somewhere between 500 and 300 on the way up and
        // between -300 and -500 on the way down.
        double speed;
        int32_t step;
    } cases[] = {{800, 0}, {500, 0}, {300, 1}, {-300, 2}, {-500, 3}, {0, 2}};
    p().airborne = 1.0;
    for (const Case& c : cases) {
        p().verticalSpeed = c.speed;
        p().step = 2;  // what exactly 0 leaves in place
        controlPlayer();
        EXPECT_EQ(p().action, playerAction(RoleAirborne, 1));
        EXPECT_EQ(p().step, c.step) << c.speed;
    }
}

TEST_F(PlayerTest, WalkingAndFacing) {
    struct Case {
        std::initializer_list<const char*> keys;
        int32_t moveX, facing, role;
    } cases[] = {
        {{"LEFT"}, -4, 1, RoleWalk},
        {{"RIGHT"}, 4, 0, RoleWalk},
        {{"LEFT", "RIGHT"}, 4, 0, RoleWalk},
        {{}, 0, 0, RoleIdle},
    };
    // Both keys together give 4 rather than 0: right overrides left instead of cancelling it.
    for (const Case& c : cases) {
        // Nothing else clears the previous case's step here, and the case without keys expects 0
        // for both fields.
        p().moveX = 0;
        p().facing = 0;
        holdKeys(c.keys);
        controlPlayer();
        EXPECT_EQ(p().moveX, c.moveX);
        EXPECT_EQ(p().facing, c.facing);
        EXPECT_EQ(p().action, playerAction(c.role, 1));
    }
}

TEST_F(PlayerTest, LookDownMovesTheCameraOnlyBelowTheTopRows) {
    p().boxBottom = 150;
    holdKeys({"DOWN"});
    controlPlayer();
    EXPECT_EQ(camera.y, 4);
    // DOWN is still held, yet the camera stays at 4: the limit for boxBottom lies above 99 and no
    // higher than 150.
    p().boxBottom = 99;
    controlPlayer();
    EXPECT_EQ(camera.y, 4);
}

TEST_F(PlayerTest, NoInputTimersOrAnimationInAutomaticMode) {
    scriptState.manualMode = 0;
    // A hit in progress with a running timer would count on in manual mode; here the timer must
    // still read 10 after ten passes.
    p().hitState = 2;
    p().action = playerAction(RoleIdle, 1);
    progress.invulnerableTimer = 10;
    holdKeys({"RIGHT", "CONTROL", "MENU"});
    passes(10);
    EXPECT_EQ(p().moveX, 0);
    EXPECT_EQ(p().airborne, 0.0);
    EXPECT_EQ(p().mode, 0);
    EXPECT_EQ(p().step, 0);
    EXPECT_EQ(p().animTimer, 0.0);
    EXPECT_EQ(progress.invulnerableTimer, 10);
}

TEST_F(PlayerTest, PowerDropsOnTheHitThatExceedsTheLevel) {
    // The hit being taken is counted first and then compared with the level. At level 2 with 1
    // earlier hit the count becomes 2, which does not exceed 2, so both stay; with 2 earlier hits
    // it becomes 3, so the level falls to 1 and the count restarts at 0. Level 0 stays at 0.
    struct Case {
        int32_t level, hits, levelAfter, hitsAfter;
    } cases[] = {
        {0, 0, 0, 0}, {1, 0, 1, 1}, {1, 1, 0, 0},
        {2, 1, 2, 2}, {2, 2, 1, 0},  // drops once, not on down to 0
        {3, 3, 2, 0}, {4, 4, 3, 0}, {4, 5, 3, 0},
    };
    for (const Case& c : cases) {
        // Drops the spark spawned by the previous case's hit and keeps the player. The timers are
        // cleared as well, so that each case is a fresh hit.
        objects.count = 1;
        progress.powerLevel = c.level;
        progress.hitsAtLevel = c.hits;
        progress.invulnerableTimer = 0;
        p().hitState = 1;
        p().stateTimer = 0;
        controlPlayer();
        EXPECT_EQ(progress.powerLevel, c.levelAfter) << c.level << "/" << c.hits;
        EXPECT_EQ(progress.hitsAtLevel, c.hitsAfter) << c.level << "/" << c.hits;
    }
}

TEST_F(PlayerTest, HitRunsTheRecoilThenBlinksInvulnerable) {
    p().facing = 1;
    // 1 announces a new hit; the pass that handles it turns it into 2, which then lasts through
    // both the recoil and the blinking.
    p().hitState = 1;
    holdKeys({"RIGHT"});
    controlPlayer();
    EXPECT_EQ(p().hitState, 2);
    EXPECT_EQ(p().airborne, 1.0);
    EXPECT_EQ(p().verticalSpeed, 600.0);
    EXPECT_EQ(p().action, playerAction(RoleHurt, 1));
    EXPECT_EQ(p().moveX, 0);  // no key is read during the recoil
    ASSERT_EQ(countKind(kKindHitSpark), 1);
    EXPECT_EQ(rec(1).facing, 1);  // the player's own facing
    // Passes 2 to 19 of the recoil, still without invulnerability.
    passes(18);
    EXPECT_EQ(progress.invulnerableTimer, 0);
    controlPlayer();  // the 20th pass of the recoil
    EXPECT_EQ(progress.invulnerableTimer, 1);
    EXPECT_EQ(p().action, playerAction(RoleIdle, 1));
    // The timer goes from 1 to 89 here; the pass that would make it 90 clears both the timer and
    // the hit state.
    passes(88);
    EXPECT_EQ(progress.invulnerableTimer, 89);
    EXPECT_EQ(p().hitState, 2);
    controlPlayer();
    EXPECT_EQ(progress.invulnerableTimer, 0);
    EXPECT_EQ(p().hitState, 0);
}

TEST_F(PlayerTest, LongInvulnerabilityLastsUntilThe225thCount) {
    // Starting from 1, 223 passes give 224, and the next one clears the timer together with the
    // flag. Without the flag the count would end at 90.
    progress.invulnerableTimer = 1;
    progress.longInvulnerable = 1;
    passes(223);
    EXPECT_EQ(progress.invulnerableTimer, 224);
    controlPlayer();
    EXPECT_EQ(progress.invulnerableTimer, 0);
    EXPECT_EQ(progress.longInvulnerable, 0);
}

}  // namespace
