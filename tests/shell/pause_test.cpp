// Pausing a stage (P, the pad's pause key, a lost focus) and the cards drawn over the shown
// frame, played through the driver's own pass loop on the headless platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/mixer.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/display.h"
#include "script/keys.h"
#include "script/project_fixture.h"
#include "shell/driver.h"
#include "shell/driver_fixture.h"
#include "shell/overlay.h"
#include "shell/settings.h"
#include "shell/window.h"
#include "support/support.h"
#include "world/progress.h"

namespace {

using namespace testsupport;

class PauseTest : public DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        // A stage at the house rate that idles, with the player standing in it.
        writeStage("STAGE02.PRJ", 60, 100.0);
    }
    static uint64_t nowMs() { return platform::headless::now() / 1000; }
};

TEST_F(PauseTest, NoPassRunsWhilePausedAndTheClockDoesNotCatchUpAfter) {
    keys("200 P down\n250 P up\n3000 P down\n3050 P up\n");
    startRun();
    startStage();
    // The pass that sees P returns only once P is pressed again, having run that one pass.
    long passesAcross = -1;
    while (nowMs() < 3000 && !driverState.programEnded) {
        const long before = driverState.idlePasses;
        const uint64_t startedAt = nowMs();
        stagePass();
        if (startedAt < 3000 && nowMs() >= 3000) passesAcross = driverState.idlePasses - before;
    }
    ASSERT_GE(passesAcross, 0) << "the pause never held the pass loop";
    EXPECT_LE(passesAcross, 1);
    EXPECT_LT(driverState.idlePasses, 20);  // 0.2 s of passes at 60 a second, and no more
    EXPECT_EQ(driverState.paused, 0);
    EXPECT_EQ(mixer.musicPaused, 0);
    EXPECT_EQ(frameOverlay, nullptr);

    // After the resume the steps come at the rate again: the 2.75 s paused are not owed.
    const long resumedAt = driverState.idlePasses;
    const uint64_t resumedMs = nowMs();
    while (driverState.idlePasses < resumedAt + 60) stagePass();
    EXPECT_GE(nowMs() - resumedMs, 950u);
    EXPECT_LE(nowMs() - resumedMs, 1100u);
}

TEST_F(PauseTest, POrALostFocusPausesAndEscapeWhilePausedLeavesTheStage) {
    struct Case {
        const char* name;
        const char* keys;
        bool lostFocus;
    } cases[] = {
        {"P", "200 P down\n250 P up\n", false},
        {"the window loses the focus", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetDriverSide();
        keys(std::string(c.keys) + "2000 ESCAPE down\n");
        startRun();
        startStage();
        if (c.lostFocus) {
            platform::postMessage(platform::Message{platform::MessageKillFocus, 0});
        }
        while (progress.quitRequested == 0 && !driverState.programEnded && nowMs() < 5000) {
            stagePass();
        }
        EXPECT_EQ(progress.quitRequested, 1);
        // Held from the first passes until ESC at 2 s: a handful of passes ran, not 120.
        EXPECT_GE(nowMs(), 2000u);
        EXPECT_LT(driverState.idlePasses, 20);
        endStage();
    }
}

TEST_F(PauseTest, AHeadlessRunWithNoKeysLeftGoesOnRatherThanHang) {
    keys("100 P down\n");
    startRun();
    startStage();
    while (driverState.idlePasses < 120) stagePass();
    EXPECT_EQ(driverState.paused, 0);
    EXPECT_LT(nowMs(), 2200u);
}

TEST_F(PauseTest, F1ShowsTheControlsOverTheShownFrameOnlyAndListsTheBindings) {
    fillBackBuffer(packColour(40, 80, 120));
    present(1);
    const std::vector<uint16_t> gameFrame = display.primary->pixels;
    TempDir shots;
    ASSERT_TRUE(platform::saveLastFrame(shots.file("plain.png")));

    int keys[platform::ActionCount], buttons[platform::ActionCount];
    for (int a = 0; a < platform::ActionCount; ++a) keys[a] = buttons[a] = -1;
    keys[platform::ActionJump] = 'Z';
    buttons[platform::ActionJump] = platform::PadB;
    platform::setBindings(keys, buttons);

    platform::Message f1{platform::MessageKeyDown, platform::VkF1};
    windowProcedure(f1);
    ASSERT_NE(frameOverlay, nullptr);
    presentAgain();
    ASSERT_TRUE(platform::saveLastFrame(shots.file("card.png")));
    EXPECT_NE(readFile(shots.file("card.png")), readFile(shots.file("plain.png")));
    EXPECT_EQ(display.primary->pixels, gameFrame);  // the card is not in the game's surfaces

    const std::vector<std::string> lines = controlsCardLines();
    bool jumpLine = false;
    for (const std::string& line : lines) {
        if (line.rfind("jump", 0) == 0) {
            jumpLine = true;
            EXPECT_EQ(line, "jump     Z          B");
        }
    }
    EXPECT_TRUE(jumpLine);

    windowProcedure(f1);
    EXPECT_EQ(frameOverlay, nullptr);
    presentAgain();
    ASSERT_TRUE(platform::saveLastFrame(shots.file("again.png")));
    EXPECT_EQ(readFile(shots.file("again.png")), readFile(shots.file("plain.png")));
}

}  // namespace
