// The options file in a real headless run of the bundled game: the jump moved to Z lifts the
// courier exactly as Ctrl does by default, Ctrl then does nothing, and a bad line is reported
// once with its number while the rest of the file still counts.
#include <gtest/gtest.h>

#include <string>

#include "support/support.h"

namespace {

using testsupport::jsonNumber;
using testsupport::readFile;
using testsupport::run;
using testsupport::TempDir;
using testsupport::writeFile;

class OptionsRun : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        built_ = run({testsupport::toolBinary(), "build", testsupport::sourceDir() + "/content",
                      dir_->file("data")})
                     .exitCode;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    struct Played {
        std::string state;
        std::string err;
    };
    // From the title into the meadow, one tap of `key` once the player has control, and the
    // state 280 passes into the run: mid-jump when the tap jumped.
    static Played play(const std::string& name, const std::string& options,
                       const std::string& key) {
        const std::string config = dir_->file(name + "-cfg");
        if (!options.empty()) writeFile(config + "/plombira.ini", options);
        std::string keys = "1700 RETURN down\n1800 RETURN up\n";
        if (!key.empty()) keys += "8000 " + key + " down\n8100 " + key + " up\n";
        writeFile(dir_->file(name + "-keys.txt"), keys);
        auto r = run({testsupport::gameBinary(), "--headless", "--data", dir_->file("data"),
                      "--config-dir", config, "--input", dir_->file(name + "-keys.txt"), "--passes",
                      "280", "--state-json", dir_->file(name + ".json")});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return {readFile(dir_->file(name + ".json")), r.err};
    }
    static double playerNumber(const std::string& state, const std::string& key) {
        return jsonNumber(state, key, state.find("\"objects\":["));
    }

    static TempDir* dir_;
    static int built_;
};

TempDir* OptionsRun::dir_ = nullptr;
int OptionsRun::built_ = -1;

TEST_F(OptionsRun, AJumpMovedToZJumpsAsCtrlDidAndCtrlNoLongerDoes) {
    ASSERT_EQ(built_, 0);
    const Played byDefault = play("default", "", "CONTROL");
    const Played moved = play("moved", "key.jump = Z\nspeed = 3\n", "Z");
    const Played oldKey = play("old-key", "key.jump = Z\n", "CONTROL");
    const Played still = play("still", "", "");

    EXPECT_EQ(playerNumber(byDefault.state, "airborne"), 1) << byDefault.state;
    EXPECT_LT(playerNumber(byDefault.state, "y"), playerNumber(still.state, "y"));
    EXPECT_EQ(moved.state, byDefault.state);
    EXPECT_EQ(oldKey.state, still.state);

    const std::string report = "plombira: " + dir_->file("moved-cfg") +
                               "/plombira.ini:2: unknown option \"speed\"; the default is used\n";
    EXPECT_NE(moved.err.find(report), std::string::npos) << moved.err;
    EXPECT_EQ(moved.err.find(report), moved.err.rfind(report)) << "reported more than once";
    // The first start wrote the defaults for the player to edit.
    EXPECT_NE(readFile(dir_->file("default-cfg/plombira.ini")).find("key.jump = CONTROL\n"),
              std::string::npos);
}

}  // namespace
