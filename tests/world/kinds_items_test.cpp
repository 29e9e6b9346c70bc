#include <vector>

#include "../audio/audio_fixtures.h"
#include "audio/sound.h"
#include "world/collision.h"
#include "world/kinds/behaviours.h"
#include "world/kinds/items.h"
#include "world/update.h"
#include "world_fixture.h"

using namespace worldtest;

namespace {

constexpr int32_t kEnemyStandIn = 120;  // hurtable, floats, no behaviour of its own

// An 80 x 30 map with ground along row 25 (top pixel row 400).  Record 0 is the player: a
// floating kind without a behaviour, so only the objects under test move it.  Sprite set 0
// is the player's (32 x 48 frames; its bomb actions 7 and 8 have a transparent rim, which is
// what the bomb's contact test looks for), set 1 the shots and debris (16 x 16), set 2 the
// platforms (64 x 16), set 88 the aura.  Every fixed sound slot holds a short sound, so a
// test can see which slots were played.
class ItemsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetWorld();
        makeMap(80, 30);
        fillRow(25, 0, 79, TerrainSolid);
        makeSpriteSet(0, 40, 32, 48);
        for (int frame : {7, 8}) {
            SpriteMask& mask = spriteSets[0].masks[frame];
            for (int32_t i = 0; i < mask.maskHeight; ++i) {
                for (int32_t j = 0; j < mask.maskWidth; ++j) {
                    const bool rim =
                        i == 0 || j == 0 || i == mask.maskHeight - 1 || j == mask.maskWidth - 1;
                    mask.maskBytes[static_cast<size_t>(i) * mask.maskWidth + j] = rim ? 0 : 1;
                }
            }
        }
        makeSpriteSet(1, 12, 16, 16);
        makeSpriteSet(2, 2, 64, 16);
        makeSpriteSet(88, 3, 32, 32);
        addObject(399, 320, 300);
        progress.stage = 1;

        soundBank.soundAvailable = 1;
        const std::string wave = audiofixture::wave16(1, 22050, {0, 100, -100, 0});
        for (int slot = 0; slot < 10; ++slot) {
            soundBank.fixedSounds[slot] =
                createSoundObjectFromMemory(audiofixture::bytes(wave), wave.size(), 1);
            ASSERT_NE(soundBank.fixedSounds[slot], nullptr);
        }
    }
    void TearDown() override { resetSoundBank(); }

    static std::vector<int> soundsPlayed() {
        std::vector<int> slots;
        for (int slot = 0; slot < 10; ++slot) {
            if (soundBank.fixedSounds[slot]->buffers[0].playing) slots.push_back(slot);
        }
        return slots;
    }
    static void silence() {
        for (int slot = 0; slot < 10; ++slot) stopSound(soundBank.fixedSounds[slot]);
    }
    static ObjectRecord& player() { return rec(0); }
};

TEST_F(ItemsTest, AnItemAppliesTheEffectOfItsStepAndGoesWhateverTheStep) {
    struct Case {
        int32_t step;
        int32_t specialStock, lives, score;
        double energy;
        int32_t weapon, powerLevel;
        std::vector<int> sounds;
    } cases[] = {
        // Before: stock 2, lives 3, score 1000, energy 90, weapon 1, level 2.
        {0, 3, 3, 1000, 90, 1, 2, {5}},  {1, 2, 4, 1000, 90, 1, 2, {5}},
        {2, 2, 3, 1010, 90, 1, 2, {5}},  {3, 2, 3, 1020, 90, 1, 2, {5}},
        {4, 2, 3, 1030, 90, 1, 2, {5}},  {5, 2, 3, 1040, 90, 1, 2, {5}},
        {6, 2, 3, 1050, 90, 1, 2, {5}},  {7, 2, 3, 1000, 100, 1, 2, {5}},  // capped at 100
        {8, 2, 3, 1000, 90, 0, 2, {5}},  {9, 2, 3, 1000, 90, 1, 2, {5}},
        {10, 2, 3, 1000, 90, 2, 2, {5}}, {11, 2, 3, 1000, 90, 1, 3, {5, 8}},
        {12, 2, 3, 1000, 90, 1, 2, {5}}, {-1, 2, 3, 1000, 90, 1, 2, {5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        objects.count = 1;
        progress.specialStock = 2;
        progress.lives = 3;
        progress.score = 1000;
        progress.powerLevel = 2;
        playerState.weapon = 1;
        player().energy = 90;
        silence();
        const int32_t item = addObject(kKindItem, 100, 100, 1);
        rec(item).step = c.step;
        rec(item).touching = 1;
        runItem(item);
        EXPECT_EQ(progress.specialStock, c.specialStock);
        EXPECT_EQ(progress.lives, c.lives);
        EXPECT_EQ(progress.score, c.score);
        EXPECT_EQ(player().energy, c.energy);
        EXPECT_EQ(playerState.weapon, c.weapon);
        EXPECT_EQ(progress.powerLevel, c.powerLevel);
        EXPECT_EQ(rec(item).removeFlag, 1);
        EXPECT_EQ(soundsPlayed(), c.sounds);
    }
}

TEST_F(ItemsTest, AnItemDoesNothingUntilItsTouchingFlagIsSet) {
    const int32_t item = addObject(kKindItem, 100, 100, 1);
    rec(item).step = 2;
    runItem(item);
    EXPECT_EQ(rec(item).removeFlag, 0);
    EXPECT_EQ(progress.score, 0);
    EXPECT_TRUE(soundsPlayed().empty());
}

TEST_F(ItemsTest, PowerUpStartsTheLongInvulnerabilityAndTheAuraEvenAtTheTopLevel) {
    for (int32_t level : {3, 4}) {
        SCOPED_TRACE(level);
        objects.count = 1;
        progress.powerLevel = level;
        progress.invulnerableTimer = 0;
        progress.longInvulnerable = 0;
        player().counter = 0;
        const int32_t item = addObject(kKindItem, 100, 100, 1);
        rec(item).step = 11;
        rec(item).touching = 1;
        runItem(item);
        EXPECT_EQ(progress.powerLevel, 4);
        EXPECT_EQ(progress.invulnerableTimer, 1);
        EXPECT_EQ(progress.longInvulnerable, 1);
        EXPECT_EQ(player().counter, 1350);
        ASSERT_EQ(objects.count, 3);
        const ObjectRecord& aura = rec(2);
        EXPECT_EQ(aura.kind, kKindPowerAura);
        EXPECT_EQ(aura.x, player().x);
        EXPECT_EQ(aura.y, player().y);
        EXPECT_EQ(aura.spriteSet, 88);
        EXPECT_EQ(aura.action, 0);
        EXPECT_EQ(aura.facing, 1);
    }
}

TEST_F(ItemsTest, AnItemUnderThePlayerIsCollectedByTheUpdatePassAndRemovedAtItsNextVisit) {
    const int32_t item = addObject(kKindItem, 330, 310, 1);
    rec(item).step = 3;
    updateObjects();
    EXPECT_EQ(rec(item).touching, 1);
    EXPECT_EQ(progress.score, 20);
    EXPECT_EQ(objects.count, 2);
    updateObjects();
    EXPECT_EQ(objects.count, 1);
    EXPECT_EQ(progress.score, 20);
}

TEST_F(ItemsTest, TheAuraChangesActionAtItsSixtiethAndHundredTwentiethPassAndGoesAtItsLast) {
    const int32_t aura = addObject(kKindPowerAura, 0, 0, 88);
    for (int32_t pass = 1; pass <= 180; ++pass) {
        SCOPED_TRACE(pass);
        player().x = 320 + pass;  // it follows wherever the player goes
        runPowerAura(aura);
        EXPECT_EQ(rec(aura).action, pass < 60 ? 0 : pass < 120 ? 1 : 2);
        if (pass == 60 || pass == 120) {
            EXPECT_EQ(rec(aura).step, 0);
        }
        EXPECT_EQ(rec(aura).removeFlag, pass == 180 ? 1 : 0);
        EXPECT_EQ(rec(aura).x, player().x);
        EXPECT_EQ(rec(aura).y, player().y - 20);
    }
}

TEST_F(ItemsTest, TouchingTheGoalClearsTheStage) {
    const int32_t goal = addObject(kKindGoal, 600, 300, 1);
    updateObjects();
    EXPECT_EQ(progress.stageCleared, 0);  // not touched yet
    rec(goal).x = 330;
    updateObjects();
    EXPECT_EQ(progress.stageCleared, 1);
}

TEST_F(ItemsTest, HitSparkAndDebrisGoAtTheEndOfTheirAnimation) {
    // Four steps of 3 passes for the spark, of 10 for the debris.
    struct Case {
        int32_t kind, passes;
    } cases[] = {{kKindHitSpark, 12}, {kKindDebris, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        objects.count = 1;
        const int32_t r = addObject(c.kind, 200, 100, 1);
        rec(r).airborne = 1.0;
        rec(r).moveX = -3;
        const KindBehaviour run = c.kind == kKindHitSpark ? runHitSpark : runDebris;
        for (int32_t pass = 1; pass < c.passes; ++pass) run(r);
        EXPECT_EQ(rec(r).removeFlag, 0);
        run(r);
        EXPECT_EQ(rec(r).removeFlag, 1);
        if (c.kind == kKindDebris) {
            EXPECT_EQ(rec(r).x, 200 - 3 * 40);
        }
    }
}

TEST_F(ItemsTest, DebrisFallsAndGoesWhenItLands) {
    const int32_t r = addObject(kKindDebris, 200, 380, 1);
    rec(r).airborne = 1.0;
    int32_t passes = 0;
    while (rec(r).airborne != 0.0 && passes < 40) {
        updateObjects();
        ++passes;
    }
    ASSERT_EQ(rec(r).airborne, 0.0);
    EXPECT_EQ(rec(r).y, 399.0);  // on the ground
    EXPECT_EQ(rec(r).removeFlag, 0);
    updateObjects();
    EXPECT_EQ(rec(r).removeFlag, 1);
}

TEST_F(ItemsTest, ASpringThrowsUpOnlyAPlayerComingDownAndRearmsAtTheEndOfItsAction) {
    struct Case {
        int32_t kind;
        double airborne, verticalSpeed;
        int32_t counter, touching;
        double launch;  // 0: not thrown
    } cases[] = {
        {kKindStrongSpring, 1.0, -300, 0, 1, 2300}, {kKindSpring, 1.0, 0, 0, 1, 1000},
        {kKindSpringAlt, 1.0, -1, 0, 1, 1000},      {kKindSpring, 1.0, 100, 0, 1, 0},  // rising
        {kKindSpring, 0.0, -300, 0, 1, 0},                                             // standing
        {kKindSpring, 1.0, -300, 1, 1, 0},  // still moving from the last throw
        {kKindSpring, 1.0, -300, 0, 0, 0},  // not touched this pass
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " speed " << c.verticalSpeed);
        objects.count = 1;
        silence();
        player().airborne = c.airborne;
        player().verticalSpeed = c.verticalSpeed;
        playerState.jumpCount = 1;
        const int32_t s = addObject(c.kind, 330, 340, 1);
        rec(s).counter = c.counter;
        rec(s).touching = c.touching;
        runSpring(s);
        if (c.launch != 0) {
            EXPECT_EQ(player().airborne, 1.0);
            EXPECT_EQ(player().verticalSpeed, c.launch);
            EXPECT_EQ(playerState.jumpCount, 0);
            EXPECT_EQ(rec(s).counter, 1);
            EXPECT_EQ(soundsPlayed(), std::vector<int>{2});
        } else {
            EXPECT_EQ(player().verticalSpeed, c.verticalSpeed);
            EXPECT_EQ(playerState.jumpCount, 1);
            EXPECT_TRUE(soundsPlayed().empty());
        }
    }

    // Four steps of 3 passes, the throw's pass counting as the first.
    objects.count = 1;
    player().airborne = 1.0;
    player().verticalSpeed = -100;
    const int32_t s = addObject(kKindSpring, 330, 340, 1);
    rec(s).touching = 1;
    runSpring(s);
    rec(s).touching = 0;
    for (int32_t pass = 2; pass < 12; ++pass) runSpring(s);
    EXPECT_EQ(rec(s).counter, 1);
    EXPECT_EQ(rec(s).step, 3);
    runSpring(s);
    EXPECT_EQ(rec(s).counter, 0);
    EXPECT_EQ(rec(s).step, 0);
}

TEST_F(ItemsTest, AHorizontalPlatformCarriesItsRiderAndWaitsTwentyPassesAtEachEnd) {
    const int32_t pl = addObject(kKindHorizontalPlatform, 300, 300, 2);
    rec(pl).rangeLeft = 280;
    rec(pl).rangeRight = 400;
    player().x = 320;
    player().y = 300;
    player().airborne = 1.0;

    // Pass 1 takes the player on; from pass 2 it travels with the platform.
    std::vector<double> platformX, playerX;
    for (int32_t pass = 1; pass <= 32; ++pass) {
        updateObjects();
        platformX.push_back(rec(pl).x);
        playerX.push_back(player().x);
        EXPECT_EQ(player().y, rec(pl).y - 1);
        EXPECT_EQ(player().airborne, 0.0);
        EXPECT_EQ(rec(pl).mode, 1);
    }
    EXPECT_EQ(platformX[0], 298);
    EXPECT_EQ(playerX[0], 320);
    EXPECT_EQ(platformX[9], 280);  // its box's left edge has reached the range
    EXPECT_EQ(playerX[9], 302);
    // Passes 11 to 30 wait; the twentieth turns it round.
    EXPECT_EQ(platformX[29], 280);
    EXPECT_EQ(rec(pl).counter, 1);
    EXPECT_EQ(platformX[30], 282);
    EXPECT_EQ(playerX[31], 306);
}

TEST_F(ItemsTest, APlatformTakesOnlyARiderNearItsLineThatIsNotRising) {
    struct Case {
        double dx, dy, verticalSpeed;
        bool taken;
    } cases[] = {
        {10, 0, 0, true},   {0, 0, -500, true}, {63, 0, 0, true},   {-1, 0, 0, false},
        {64, 0, 0, false},  {10, -3, 0, true},  {10, -4, 0, false}, {10, 30, 0, true},
        {10, 31, 0, false}, {10, 0, 1, false},  // rising through it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " speed " << c.verticalSpeed);
        objects.count = 1;
        // A range it cannot move in: it waits and stays at x = 300.
        const int32_t pl = addObject(kKindHorizontalPlatform, 300, 300, 2);
        rec(pl).rangeLeft = 300;
        rec(pl).mode = 1;
        placeObject(rec(pl));
        player().x = 300 + c.dx;
        player().y = 300 + c.dy;
        player().verticalSpeed = c.verticalSpeed;
        player().airborne = 1.0;
        playerState.jumpCount = 1;
        runHorizontalPlatform(pl);
        EXPECT_EQ(rec(pl).mode, c.taken ? 1 : 0);
        EXPECT_EQ(player().y, c.taken ? 299 : 300 + c.dy);
        EXPECT_EQ(player().airborne, c.taken ? 0.0 : 1.0);
        EXPECT_EQ(playerState.jumpCount, c.taken ? 0 : 1);
    }
}

TEST_F(ItemsTest, AVerticalPlatformLiftsItsRiderToTheTopOfItsRangeAndComesBack) {
    const int32_t pl = addObject(kKindVerticalPlatform, 300, 300, 2);
    rec(pl).rangeTop = 280;
    rec(pl).rangeBottom = 330;
    player().x = 320;
    player().y = 299;
    for (int32_t pass = 1; pass <= 10; ++pass) updateObjects();
    EXPECT_EQ(rec(pl).y, 280);
    EXPECT_EQ(player().y, 279);
    for (int32_t pass = 11; pass <= 30; ++pass) updateObjects();
    EXPECT_EQ(rec(pl).y, 280);
    EXPECT_EQ(rec(pl).counter, 1);
    // Down while the box's bottom row (y + 15) is above the range's bottom: the last step
    // leaves from 314.
    for (int32_t pass = 31; pass <= 48; ++pass) updateObjects();
    EXPECT_EQ(rec(pl).y, 316);
    EXPECT_EQ(player().y, 315);
    updateObjects();
    EXPECT_EQ(rec(pl).y, 316);
    EXPECT_EQ(rec(pl).animTimer, 1);  // waiting at the bottom
}

// A shot of weapon 0 flying level, right, from (x, y).
int32_t levelShot(double x, double y, int32_t facing = 0) {
    const int32_t s = addObject(kKindPlayerShot, x, y, 1, 5);
    rec(s).facing = facing;
    rec(s).airborne = 1.0;
    return s;
}

TEST_F(ItemsTest, AShotHitsTheFirstHurtableRecordItReachesAndGoes) {
    gravity = 0;  // level flight, so only the horizontal rule decides
    const int32_t enemy = addObject(kEnemyStandIn, 400, 200, 1);
    const int32_t shot = levelShot(370, 200);
    int32_t passes = 0;
    while (rec(enemy).hitState == 0 && passes < 20) {
        updateObjects();
        ++passes;
    }
    EXPECT_EQ(rec(enemy).hitState, 1);
    EXPECT_EQ(rec(shot).removeFlag, 1);
    EXPECT_GT(passes, 1);  // it had to fly there
    updateObjects();
    EXPECT_EQ(objects.count, 2);  // the shot is gone, the enemy is not
    EXPECT_EQ(rec(1).kind, kEnemyStandIn);
}

TEST_F(ItemsTest, AShotPassesThroughWhatItCannotHurt) {
    struct Case {
        int32_t kind, hitState;
        bool hit;
    } cases[] = {
        {kEnemyStandIn, 0, true},       {kKindPatrolWalker, 0, true},
        {kKindBoss, 0, true},           {154, 0, true},  // just past the enemy shots
        {kEnemyStandIn, 2, false},                       // recoiling
        {kEnemyStandIn, 1, false},      {kKindAimedShot, 0, false},
        {kKindFastAimedShot, 0, false}, {kKindHitSpark, 0, false},
        {kKindItem, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " hit state " << c.hitState);
        objects.count = 1;
        const int32_t victim = addObject(c.kind, 400, 200, 1);
        rec(victim).hitState = c.hitState;
        const int32_t shot = levelShot(400, 200);
        placeObject(rec(victim));
        placeObject(rec(shot));
        runPlayerShot(shot);
        EXPECT_EQ(rec(victim).hitState, c.hit ? 1 : c.hitState);
        EXPECT_EQ(rec(shot).removeFlag, c.hit ? 1 : 0);
    }
}

TEST_F(ItemsTest, AShotHitsNothingOffScreenNorThePlayerNorWhileItTouchesThePlayer) {
    struct Case {
        const char* what;
        double x;
        int32_t touching;
        bool overPlayer;
    } cases[] = {
        {"off screen", 860, 0, false},
        {"touching the player", 400, 1, false},
        {"over the player only", 320, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        objects.count = 1;
        const int32_t victim = addObject(kEnemyStandIn, c.x, 200, 1);
        // A player of a hurtable kind, so that only its index keeps it safe.
        player().kind = c.overPlayer ? kEnemyStandIn : 399;
        if (c.overPlayer) rec(victim).x = 2000;
        const int32_t shot = levelShot(c.x, c.overPlayer ? 300 : 200);
        rec(shot).touching = c.touching;
        player().hitState = 0;
        placeObject(rec(0));
        placeObject(rec(victim));
        placeObject(rec(shot));
        runPlayerShot(shot);
        EXPECT_EQ(rec(victim).hitState, 0);
        EXPECT_EQ(player().hitState, 0);
        EXPECT_EQ(rec(shot).removeFlag, 0);
    }
}

TEST_F(ItemsTest, AShotGoesAtAWallAndWhenItLandsButTheBoomerangNeverLands) {
    setCell(13, 12, TerrainSolid);  // the cell right of (200, 200)
    setCell(10, 12, TerrainSolid);  // ... and left of (180, 200)
    struct Case {
        const char* what;
        double x;
        int32_t facing, weapon;
        double airborne;
        bool removed;
        double xAfter;
    } cases[] = {
        {"flying right", 100, 0, 0, 1.0, false, 103},
        {"flying left", 100, 1, 1, 1.0, false, 97},
        {"wall on the right", 200, 0, 0, 1.0, true, 200},
        {"wall on the left", 180, 1, 0, 1.0, true, 180},
        {"landed", 100, 0, 1, 0.0, true, 103},
        {"boomerang on the ground", 100, 1, 2, 0.0, false, 92},
        {"boomerang through a wall", 200, 0, 2, 1.0, false, 208},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        objects.count = 1;
        player().x = 150;
        playerState.weapon = c.weapon;
        playerState.boomerangReturning = 0;
        const int32_t shot = levelShot(c.x, 200, c.facing);
        rec(shot).airborne = c.airborne;
        placeObject(rec(shot));
        runPlayerShot(shot);
        EXPECT_EQ(rec(shot).removeFlag, c.removed ? 1 : 0);
        EXPECT_EQ(rec(shot).x, c.xAfter);
        if (c.weapon == 2) {
            EXPECT_EQ(rec(shot).airborne, 0.0);
        }
    }
}

TEST_F(ItemsTest, ABoomerangTurnsAtReachAndIsCaughtNearThePlayerSharingOneReturnFlag) {
    playerState.weapon = 2;
    player().x = 500;
    player().y = 300;
    const int32_t first = levelShot(500, 340);
    int32_t pass = 0;
    while (playerState.boomerangReturning == 0 && pass < 100) {
        runPlayerShot(first);
        ++pass;
    }
    EXPECT_EQ(pass, 18);
    EXPECT_EQ(rec(first).x, 644);  // the first position at or past x + 140

    // A second boomerang thrown now flies back at once: the flag is shared.
    const int32_t second = levelShot(560, 340);
    runPlayerShot(second);
    EXPECT_EQ(rec(second).x, 552);
    EXPECT_EQ(rec(second).y, 338);  // closes a twentieth of the height gap
    EXPECT_EQ(rec(second).removeFlag, 0);

    while (rec(first).removeFlag == 0 && pass < 100) {
        runPlayerShot(first);
        ++pass;
    }
    EXPECT_EQ(rec(first).x, 524);  // the first position back at or within x + 30
    EXPECT_EQ(pass, 18 + 15);
    EXPECT_EQ(playerState.boomerangReturning, 0);
}

TEST_F(ItemsTest, ALeftBoomerangMirrorsTheRightOne) {
    playerState.weapon = 2;
    player().x = 500;
    const int32_t shot = levelShot(500, 300, 1);
    int32_t pass = 0;
    while (rec(shot).removeFlag == 0 && pass < 100) {
        runPlayerShot(shot);
        ++pass;
    }
    EXPECT_EQ(pass, 33);
    EXPECT_EQ(rec(shot).x, 476);
    EXPECT_EQ(playerState.boomerangReturning, 0);
}

// The player's bomb thrown from (x, y): the player's sprite set, action 7.
int32_t bomb(double x, double y, int32_t facing = 0) {
    const int32_t b = addObject(kKindPlayerBomb, x, y, 0, 7);
    rec(b).facing = facing;
    rec(b).airborne = 1.0;
    return b;
}

TEST_F(ItemsTest, ABombOnTheGroundGoesOffOnThePassItsCounterReachesAHundred) {
    const int32_t b = bomb(200, 399);
    rec(b).airborne = 0.0;
    for (int32_t pass = 1; pass < 100; ++pass) runPlayerBomb(b);
    EXPECT_EQ(rec(b).mode, 0);
    EXPECT_EQ(rec(b).counter, 99);
    EXPECT_TRUE(soundsPlayed().empty());
    EXPECT_EQ(rec(b).x, 200);  // lying still
    runPlayerBomb(b);
    EXPECT_EQ(rec(b).mode, 1);
    EXPECT_EQ(rec(b).action, 8);
    EXPECT_EQ(rec(b).counter, 0);
    EXPECT_EQ(soundsPlayed(), std::vector<int>{7});
}

TEST_F(ItemsTest, AThrownBombFliesUntilAWallAndGoesOffOnAnEnemy) {
    setCell(15, 12, TerrainSolid);
    const int32_t b = bomb(220, 200);
    runPlayerBomb(b);
    EXPECT_EQ(rec(b).x, 225);
    runPlayerBomb(b);
    EXPECT_EQ(rec(b).x, 225);  // in column 14 now: the wall in the next column holds it
    EXPECT_EQ(rec(b).mode, 0);

    rec(b).facing = 1;
    runPlayerBomb(b);
    EXPECT_EQ(rec(b).x, 220);

    const int32_t enemy = addObject(kKindPatrolWalker, 200, 190, 1);  // under the mirrored bomb
    placeObject(rec(b));
    placeObject(rec(enemy));
    runPlayerBomb(b);
    EXPECT_EQ(rec(b).mode, 1);
    EXPECT_EQ(rec(b).action, 8);
    EXPECT_EQ(rec(enemy).hitState, 0);  // the blast, not the throw, does the harm
    EXPECT_EQ(soundsPlayed(), std::vector<int>{7});
}

TEST_F(ItemsTest, TheExplosionHitsEveryEnemyItOverlapsOnceAndThenGoes) {
    const int32_t b = bomb(300, 200);
    rec(b).mode = 1;
    rec(b).action = 8;
    struct Victim {
        int32_t kind, hitState;
        double x;
        int32_t hitStateAfter;
        double energyAfter;
    } victims[] = {
        {kKindPatrolWalker, 0, 310, 1, 1.0},    // left with 1.0: its recoil destroys it
        {kKindBoss, 0, 300, 1, 90.0},           // the boss loses 10 at once
        {kKindPatrolWalker, 2, 310, 2, 100.0},  // already recoiling
        {kKindAimedShot, 0, 310, 0, 100.0},     // not an enemy
        {kKindPatrolWalker, 0, 600, 0, 100.0},  // out of reach
    };
    std::vector<int32_t> index;
    for (const Victim& v : victims) {
        index.push_back(addObject(v.kind, v.x, 200, 1));
        rec(index.back()).hitState = v.hitState;
    }
    player().kind = kKindPatrolWalker;  // only its index keeps it out of the blast
    player().x = 310;
    player().y = 200;
    for (int32_t i = 0; i < objects.count; ++i) placeObject(rec(i));
    runPlayerBomb(b);
    for (size_t n = 0; n < std::size(victims); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(rec(index[n]).hitState, victims[n].hitStateAfter);
        EXPECT_EQ(rec(index[n]).energy, victims[n].energyAfter);
    }
    EXPECT_EQ(player().hitState, 0);
    EXPECT_EQ(player().energy, 100.0);

    // A victim whose recoil ended is hit again while the blast lasts.
    rec(index[1]).hitState = 0;
    runPlayerBomb(b);
    EXPECT_EQ(rec(index[1]).energy, 80.0);

    // Four steps of 5 passes: the blast is removed at the end of its action.
    for (int32_t pass = 3; pass < 20; ++pass) runPlayerBomb(b);
    EXPECT_EQ(rec(b).removeFlag, 0);
    runPlayerBomb(b);
    EXPECT_EQ(rec(b).removeFlag, 1);
}

TEST_F(ItemsTest, AThrownBombFallsLandsAndExplodesThroughTheUpdatePass) {
    const int32_t b = bomb(200, 350);
    rec(b).verticalSpeed = 600;
    int32_t passes = 0;
    while (rec(b).mode == 0 && passes < 400) {
        updateObjects();
        ++passes;
    }
    EXPECT_EQ(rec(b).mode, 1);
    EXPECT_EQ(rec(b).y, 399.0);  // it went off where it landed
    EXPECT_GT(passes, 100);
    while (objects.count > 1 && passes < 500) {
        updateObjects();
        ++passes;
    }
    EXPECT_EQ(objects.count, 1);  // the blast has gone
}

}  // namespace

namespace {

const ObjectRecord* findKind(int32_t kind) {
    for (int32_t i = 0; i < objects.count; ++i) {
        if (rec(i).kind == kind) return &rec(i);
    }
    return nullptr;
}

// The whole chain through the update pass: the blast hits, the victims' own behaviours run
// their recoil, and the energy goes at its end.
TEST_F(ItemsTest, TheBlastDestroysAWalkerAtTheEndOfItsRecoilAndCostsTheBossTwelve) {
    addObject(kKindPatrolWalker, 310, 399, 1);
    addObject(kKindBoss, 300, 370, 1);
    const int32_t b = bomb(300, 360);
    rec(b).mode = 1;
    rec(b).action = 8;
    rec(b).airborne = 0.0;
    updateObjects();
    ASSERT_NE(findKind(kKindBoss), nullptr);
    EXPECT_EQ(findKind(kKindBoss)->energy, 90.0);
    EXPECT_EQ(findKind(kKindPatrolWalker)->energy, 1.0);
    for (int32_t pass = 2; pass <= 21; ++pass) updateObjects();
    EXPECT_EQ(progress.score, 100);  // stage 1 x 100 for the walker
    EXPECT_EQ(findKind(kKindBoss)->energy, 88.0);
    EXPECT_EQ(progress.stageCleared, 0);
    updateObjects();
    EXPECT_EQ(findKind(kKindPatrolWalker), nullptr);
    EXPECT_EQ(findKind(kKindPlayerBomb), nullptr);
}

}  // namespace
