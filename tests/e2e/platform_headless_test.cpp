// The platform layer as the player and the test scripts meet it: a bad input file, and a
// machine without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/support.h"

namespace {

TEST(PlatformRun, BadInputFileStopsTheRunWithItsLine) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("keys.txt"), "# start\n100 RETURN down\n200 SHIFT down\n");
    testsupport::RunResult r = testsupport::run({testsupport::gameBinary(), "--headless", "--data",
                                                 dir.path(), "--config-dir", dir.file("cfg"),
                                                 "--input", dir.file("keys.txt"), "--passes", "5"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, dir.file("keys.txt") + ":3: unknown key \"SHIFT\"\n");
}

// Restores one environment variable when the test ends.
class SavedEnv {
  public:
    explicit SavedEnv(const char* name) : name_(name) {
        const char* value = std::getenv(name);
        // Keeps a variable that was set but empty apart from one that was not set at all, as
        // value_ is empty in both cases.
        had_ = value != nullptr;
        // The text is copied before unsetenv, after which the pointer from getenv may no longer be
        // valid.
        if (had_) value_ = value;
        unsetenv(name);
    }
    ~SavedEnv() {
        if (had_) setenv(name_, value_.c_str(), 1);
    }

  private:
    // Only the pointer is kept, so the name must outlive this object; the string literals used
    // below do.
    const char* name_;
    bool had_ = false;
    std::string value_;
};

TEST(PlatformRun, NoDisplayExplainsItselfAndPointsToHeadless) {
    // These objects live to the end of the test, so the variables stay unset while the game runs.
    SavedEnv x11("DISPLAY"), wayland("WAYLAND_DISPLAY"), driver("SDL_VIDEODRIVER");
    testsupport::TempDir dir;
    // No --passes is given: the run is expected to end by itself because no display can be opened.
    testsupport::RunResult r = testsupport::run(
        {testsupport::gameBinary(), "--data", dir.path(), "--config-dir", dir.file("cfg")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.err.find("plombira: cannot open a display"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
}

}  // namespace
