// The driver's test stage: the project fixture with a settings folder of its own, a headless
// window and display, and the stage-building helpers the driver and pause tests share.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/display.h"
#include "script/project_fixture.h"
#include "shell/driver.h"
#include "shell/engine_state.h"
#include "shell/settings.h"
#include "shell/window.h"
#include "support/project_builder.h"
#include "support/support.h"

namespace testsupport {

// The player as record 0 at `energy`.
inline RecordBytes stagePlayer(double energy) {
    RecordBytes player = placedRecord(1, 0, 100.0, 100.0);
    player.setDouble(rec::energy, energy);
    return player;
}

// A stage that runs at `rate` steps per second and otherwise idles.
inline std::string idleScript(int rate) {
    return "초당프레임(" + std::to_string(rate) + ")\n@idle\n가기idle\n";
}

class DriverTest : public ProjectTest {
  protected:
    void SetUp() override {
        ProjectTest::SetUp();
        platform::Options options = platform::options();
        options.configDir = config_.path();
        platform::configure(options);
        resetDriverSide();
        ASSERT_TRUE(platform::createWindow("PLOMBIRA GAME", 640, 480));
        ASSERT_TRUE(openDisplay(640, 480, 16));
        buildTables();
        createSettingsDirectory();
        readSettings();
    }
    void TearDown() override {
        releaseEverything();
        resetDriverSide();
        ProjectTest::TearDown();
    }
    // Everything the project tests reset, and the blocks the driver adds to a run.
    void resetState() {
        resetDriverSide();
        readSettings();
    }
    static void resetDriverSide() {
        platform::clearMessages();
        platform::headless::reset();
        resetEngineState();
        platform::resetBindings();
    }

    void writeStage(const std::string& projectFile, int rate, double energy) {
        writeScene(projectFile, idleScript(rate), {stagePlayer(energy)});
    }
    void keys(const std::string& text) {
        std::string error;
        ASSERT_TRUE(platform::headless::parseInputScript("keys", text, error)) << error;
    }
    // Runs passes until one ends the stage; returns how many ran (`limit` + 1 if none did).
    int passesUntilStageEnds(int limit) {
        for (int pass = 1; pass <= limit; ++pass) {
            if (stagePass()) return pass;
        }
        return limit + 1;
    }
    std::string settingsPathHere() const { return config_.file("vemto.cfg"); }
    std::string settingsFile() const { return readFile(settingsPathHere()); }

    TempDir config_;
};

}  // namespace testsupport
