// Live reload on the headless platform: the bundled sources copied, built with the content
// compiler, the meadow previewed; an edit to its script is watched, rebuilt and shows up after
// the restart, and a broken edit keeps the last good data and names its line.
#include "shell/live_reload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/display.h"
#include "script/interpreter.h"
#include "shell/driver.h"
#include "shell/engine_state.h"
#include "shell/settings.h"
#include "shell/window.h"
#include "support/support.h"
#include "world/progress.h"

namespace {

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

class LiveReloadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::copy(testsupport::sourceDir() + "/content", content(),
                              std::filesystem::copy_options::recursive);
        std::string messages;
        ASSERT_TRUE(bakeContentTree(content(), data(), messages)) << messages;

        platform::Options options;
        options.headless = true;
        options.dataRoot = data();
        options.configDir = dir_.file("cfg");
        platform::configure(options);
        platform::clearMessages();
        platform::headless::reset();
        resetEngineState();
        ASSERT_TRUE(platform::createWindow("PLOMBIRA GAME", 640, 480));
        ASSERT_TRUE(openDisplay(640, 480, 16));
        buildTables();
        readSettings();
        driverOptions.project = "STAGE02.PRJ";
        progress.stage = 1;
        ASSERT_TRUE(startLiveReload(content(), bakeContentTree));
    }
    void TearDown() override {
        stopLiveReload();
        releaseEverything();
        platform::clearMessages();
        platform::headless::reset();
        resetEngineState();
        platform::configure(platform::Options{});
    }

    std::string content() const { return dir_.file("content"); }
    std::string data() const { return dir_.file("data"); }
    std::string script() const { return content() + "/projects/stage02.script"; }

    // Runs the stage's passes the way the driver does, restarting when a reload is due.
    void passes(int count) {
        for (int i = 0; i < count; ++i) {
            if (liveReloadDue()) restartStage();
            stagePass();
        }
    }

    TempDir dir_;
};

TEST_F(LiveReloadTest, AnEditShowsUpAfterTheRestartAndABrokenOneKeepsTheLastGoodData) {
    startStage();
    passes(30);
    EXPECT_EQ(scriptState.frameRate, 60);
    EXPECT_FALSE(liveReloadDue());  // nothing changed yet

    std::string text = readFile(script());
    const size_t rate = text.find("초당프레임(60)");
    ASSERT_NE(rate, std::string::npos);
    text.replace(rate, std::string("초당프레임(60)").size(), "초당프레임(30)");
    writeFile(script(), text);
    passes(30);
    EXPECT_EQ(scriptState.frameRate, 30);
    EXPECT_EQ(liveReloadError(), "");

    const std::string goodProject = readFile(data() + "/DATA/STAGE02.PRJ");
    text.replace(rate, std::string("초당프레임(30)").size(), "초당프레임(20)\n가기nowhere");
    writeFile(script(), text);
    passes(30);
    const std::string error = liveReloadError();
    EXPECT_EQ(error.rfind(script() + ":", 0), 0u) << error;
    // The error names the added line, the one after the rate's.
    const auto line =
        std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(rate), '\n') + 2;
    EXPECT_NE(error.find(":" + std::to_string(line) + ": "), std::string::npos) << error;
    // The preview goes on with the last good build.
    EXPECT_EQ(scriptState.frameRate, 30);
    EXPECT_EQ(readFile(data() + "/DATA/STAGE02.PRJ"), goodProject);
}

}  // namespace
