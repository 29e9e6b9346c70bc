// The driver's transitions, played through its own pass loop on the headless platform with
// small project files built in the test.
#include "shell/driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "assets/images.h"
#include "assets/sprites.h"
#include "assets/tiles.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "common/trig.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/display.h"
#include "render/layers.h"
#include "script/compiler.h"
#include "script/interpreter.h"
#include "script/keys.h"
#include "script/project.h"
#include "script/project_fixture.h"
#include "shell/driver_fixture.h"
#include "shell/settings.h"
#include "shell/window.h"
#include "support/project_builder.h"
#include "support/support.h"
#include "world/camera.h"
#include "world/objects.h"
#include "world/player.h"
#include "world/progress.h"

namespace {

using namespace testsupport;

TEST_F(DriverTest, ADeathWithLivesLeftEndsTheStageInTheFirstDrawnFrame) {
    writeStage("STAGE02.PRJ", 60, 0.0);
    startRun();
    startStage();
    progress.score = 1234;
    progress.specialStock = 1;
    progress.hitsAtLevel = 2;
    progress.invulnerableTimer = 9;
    // The first pass cannot draw (no frame deadline yet); the second draws and sees the death.
    EXPECT_EQ(passesUntilStageEnds(300), 2);
    EXPECT_EQ(progress.gameOver, 0);
    EXPECT_EQ(endStage(), 0);
    EXPECT_EQ(progress.lives, 2);
    EXPECT_EQ(progress.specialStock, 3);
    EXPECT_EQ(progress.hitsAtLevel, 0);
    EXPECT_EQ(progress.invulnerableTimer, 0);
    EXPECT_EQ(progress.score, 1234);
    EXPECT_EQ(progress.stage, 1);  // the same stage again
}

TEST_F(DriverTest, BannersCountDrawnFramesAndNothingIsDrawnWhenPassesAreFarApart) {
    // At 30 steps per second consecutive passes read the timer 33 ms apart, more than the
    // 25 ms frame gap: after the first two passes nothing is drawn, so the game-over banner
    // that appeared in pass 2 never runs out.  At 60 it does.
    struct Case {
        int rate;
        int expectedEnd;
    };
    for (const Case c : {Case{30, 1001}, Case{60, 300}}) {
        SCOPED_TRACE("rate " + std::to_string(c.rate));
        resetState();
        writeStage("STAGE02.PRJ", c.rate, 0.0);
        startRun();
        progress.lives = 1;
        startStage();
        EXPECT_EQ(passesUntilStageEnds(1000), c.expectedEnd);
        EXPECT_EQ(progress.gameOver, 1);
    }
}

TEST_F(DriverTest, TheLastLifeShowsTheGameOverBannerThenTheContinueScreenDecides) {
    struct Case {
        int answer;
        int lives, gameOver;
    };
    for (const Case c : {Case{0, 3, 0}, Case{1, 0, 1}}) {
        SCOPED_TRACE("continue answer " + std::to_string(c.answer));
        resetState();
        driverOptions.continueAnswer = c.answer;
        writeStage("STAGE05.PRJ", 60, 0.0);
        progress.stage = 2;
        startRun();
        progress.lives = 1;
        startStage();
        progress.score = 500;
        ASSERT_EQ(stagePass(), 0);
        ASSERT_EQ(stagePass(), 0);
        EXPECT_EQ(progress.gameOver, 1);
        const double frozenX = objects.records[0].x;
        const double frozenY = objects.records[0].y;
        // The banner came up in pass 2, during the intro, which shares its counter: by pass
        // 101 the two have taken it to 200, the intro puts it back to 0, and the banner needs
        // 199 more drawn frames, so the stage ends in pass 300.
        EXPECT_EQ(passesUntilStageEnds(400), 298);
        EXPECT_EQ(objects.records[0].x, frozenX);
        EXPECT_EQ(objects.records[0].y, frozenY);

        endStage();
        EXPECT_EQ(progress.lives, c.lives);
        EXPECT_EQ(progress.gameOver, c.gameOver);
        EXPECT_EQ(progress.stage, 2);
        EXPECT_EQ(progress.score, 500);
        if (c.answer == 0) {
            EXPECT_EQ(progress.specialStock, 3);
            EXPECT_EQ(progress.hitsAtLevel, 0);
        }
    }
}

TEST_F(DriverTest, ClearingStage7CompletesTheGameAndTheNextRunStartsAtStage1) {
    writeStage("STAGE07.PRJ", 60, 100.0);
    progress.stage = 7;
    startRun();
    startStage();
    EXPECT_EQ(settingsFile(), "7");
    EXPECT_STREQ(projectStack.currentName, "STAGE07.PRJ");
    progress.stageCleared = 1;  // won in the very first pass
    // The intro and the banner share the counter: by pass 101 it has climbed by two per pass
    // to 200, the intro takes it back to 0, and the banner needs 199 more drawn frames.
    EXPECT_EQ(passesUntilStageEnds(400), 300);
    EXPECT_EQ(driverState.introDone, 1);

    EXPECT_EQ(endStage(), 1);
    EXPECT_EQ(progress.stage, 8);
    EXPECT_EQ(progress.gameComplete, 1);
    EXPECT_EQ(progress.lives, 3);
    startRun();
    EXPECT_EQ(progress.stage, 1);
    EXPECT_EQ(progress.gameComplete, 0);
}

TEST_F(DriverTest, EscDuringTheIntroEndsTheStageBeforeTheNextPassAndEndsTheRun) {
    writeStage("STAGE04.PRJ", 60, 100.0);
    keys("0 ESCAPE down\n50 ESCAPE up\n");
    progress.stage = 4;
    playRun();
    EXPECT_EQ(driverState.idlePasses, 1);
    EXPECT_EQ(driverState.introDone, 0);
    EXPECT_EQ(progress.quitRequested, 1);
    EXPECT_EQ(progress.lives, 3);
    // A new run starts at that same stage.
    startRun();
    EXPECT_EQ(progress.stage, 4);
    EXPECT_EQ(progress.quitRequested, 0);
}

TEST_F(DriverTest, EscDuringTheGameOverBannerStillEndsTheRunAfterAContinue) {
    writeStage("STAGE02.PRJ", 60, 0.0);
    driverOptions.continueAnswer = 0;
    // Two quick deaths, then the last life's banner is up when ESC comes.
    keys("500 ESCAPE down\n600 ESCAPE up\n");
    playRun();
    EXPECT_EQ(progress.quitRequested, 1);
    EXPECT_EQ(progress.gameOver, 0);  // continued ...
    EXPECT_EQ(progress.lives, 3);     // ... with fresh lives, and still the run is over
    EXPECT_FALSE(driverState.programEnded);
}

TEST_F(DriverTest, HoldingTabFlipsThePresentModeOncePerPress) {
    writeStage("STAGE02.PRJ", 60, 100.0);
    keys("0 TAB down\n300 TAB up\n400 TAB down\n");
    startRun();
    startStage();
    const auto passUntil = [&](uint64_t ms) {
        while (platform::headless::now() < ms * 1000) stagePass();
    };
    EXPECT_EQ(driverState.presentMode, 1);
    passUntil(290);
    EXPECT_EQ(driverState.presentMode, 0);
    passUntil(390);
    EXPECT_EQ(driverState.presentMode, 0);
    passUntil(600);
    EXPECT_EQ(driverState.presentMode, 1);
}

TEST_F(DriverTest, AStageStartSavesTheBestStageWhenItReachesIt) {
    struct Case {
        const char* saved;  // nullptr: no file
        int stage;
        const char* afterwards;
    };
    const Case cases[] = {
        {nullptr, 1, "1"},  // first start
        {"04", 4, "4"},     // equal: rewritten
        {"5", 3, "5"},      // below: left alone
        {"2", 6, "6"},
    };
    for (const Case& c : cases) {
        const std::string path = settingsPathHere();
        std::remove(path.c_str());
        if (c.saved) writeFile(path, c.saved);
        readSettings();
        progress.stage = c.stage;
        startStage();
        EXPECT_EQ(settingsFile(), c.afterwards) << "stage " << c.stage;
        progress.stageCleared = 0;
        endStage();
    }
}

TEST_F(DriverTest, ThePassLimitEndsTheProgramWithCodeZero) {
    writeStage("STAGE02.PRJ", 60, 100.0);
    driverOptions.passLimit = 25;
    startRun();
    startStage();
    while (!driverState.programEnded && driverState.idlePasses < 100) stagePass();
    EXPECT_EQ(driverState.idlePasses, 25);
    EXPECT_EQ(driverState.exitCode, 0);
}

TEST_F(DriverTest, AQuitMessageEndsTheProgramAtOnceWithItsCode) {
    writeStage("STAGE02.PRJ", 60, 100.0);
    startRun();
    startStage();
    platform::postQuit(7);
    EXPECT_EQ(playStage(), 0);
    EXPECT_TRUE(driverState.programEnded);
    EXPECT_EQ(driverState.exitCode, 7);
    EXPECT_EQ(driverState.idlePasses, 0);
}

TEST_F(DriverTest, DirectProjectSkipsTheStageTableAndTheSettings) {
    writeStage("MYSCENE.PRJ", 60, 100.0);
    driverOptions.project = "MYSCENE.PRJ";
    startRun();
    startStage();
    EXPECT_STREQ(projectStack.currentName, "MYSCENE.PRJ");
    EXPECT_FALSE(fileExists(settingsPathHere()));
}

TEST(WindowProcedureTest, SystemKeysAreReplacedAndDestroyPostsQuitZero) {
    const struct {
        int in, out;
    } keys[] = {{platform::VkControl, platform::VkZ},
                {platform::VkMenu, platform::VkX},
                {platform::VkSpace, platform::VkSpace}};
    for (const auto& k : keys) {
        platform::Message m{platform::MessageSysKeyDown, k.in};
        windowProcedure(m);
        EXPECT_EQ(m.param, k.out);
    }

    platform::Options options;
    options.headless = true;
    platform::configure(options);
    platform::clearMessages();
    platform::Message destroy{platform::MessageDestroy, 0};
    windowProcedure(destroy);
    platform::Message got;
    ASSERT_TRUE(platform::peekMessage());
    EXPECT_EQ(platform::getMessage(got), 0);
    EXPECT_EQ(got.type, platform::MessageQuit);
    EXPECT_EQ(got.param, 0);
    platform::configure(platform::Options{});
}

TEST(WindowProcedureTest, AnEndedPieceIsReplayedOnlyWhenLoopingAndPlayedToItsEnd) {
    const struct {
        int loop, code;
        bool replayed;
    } cases[] = {
        {1, platform::kMusicNotifySuccessful, true},
        {0, platform::kMusicNotifySuccessful, false},
        {1, platform::kMusicNotifySuccessful + 1, false},  // aborted or superseded
    };
    for (const auto& c : cases) {
        musicPlayer.loopMusic = c.loop;
        musicPlayer.state = MusicEnded;
        musicPlayer.piece = "MThd";
        platform::Message m{platform::MessageMusicEnded, c.code};
        windowProcedure(m);
        // Without a synthesiser the replay fails and closes the piece; either way it left
        // the ended state.
        EXPECT_EQ(musicPlayer.state != MusicEnded, c.replayed) << c.loop << " " << c.code;
    }
    musicPlayer.state = MusicIdle;
    musicPlayer.piece.clear();
    musicPlayer.loopMusic = 0;
}

TEST(TrigTablesTest, TheTenDigitFactorLeavesTinyResidues) {
    buildTables();
    EXPECT_NEAR(CosTable[90], 1.8e-9, 0.2e-9);
    EXPECT_NEAR(SinTable[180], 3.6e-9, 0.2e-9);
    EXPECT_NE(CosTable[90], std::cos(M_PI / 2));
    EXPECT_DOUBLE_EQ(SinTable[30], std::sin(30 * 0.0174532925));
    EXPECT_DOUBLE_EQ(CosTable[0], 1.0);
}

}  // namespace
