// The game binary as a player or a CI job starts it: headless, on data built in the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/project_builder.h"
#include "support/support.h"

namespace {

using namespace testsupport;

// Width and height from a PNG's header chunk; 0 x 0 when it is not a PNG.
std::pair<uint32_t, uint32_t> pngSize(const std::string& png) {
    // The size test comes first because compare() throws when its start lies past the end of the
    // string. 24 bytes cover the signature (8), the chunk's length and type (4 each), and width
    // and height (4 each). The first compare starts at 1 to skip the signature's non-ASCII lead
    // byte.
    if (png.size() < 24 || png.compare(1, 3, "PNG") != 0 || png.compare(12, 4, "IHDR") != 0) {
        return {0, 0};
    }
    auto be32 = [&](size_t at) {
        uint32_t v = 0;
        // The cast keeps a byte of 0x80 or more from being sign-extended where char is signed,
        // which would set all the upper bits. A width of 640 is stored as 00 00 02 80: v goes 0,
        // 0, 2, then 2 << 8 | 0x80 = 640.
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<uint8_t>(png[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

// Each test gets a fixture of its own, so its data and config folders start out absent under a
// fresh temporary directory, and no test sees settings saved by another.
class GameBinaryTest : public ::testing::Test {
  protected:
    RunResult game(std::vector<std::string> args) {
        // The fixed options go in front, so a test's own arguments follow them. Tests that must
        // start without --headless, or with nothing but their own arguments, call run() directly
        // instead.
        args.insert(args.begin(), {gameBinary(), "--headless", "--config-dir", config()});
        return run(args);
    }
    std::string data() const { return dir.path() + "/data"; }
    std::string config() const { return dir.path() + "/config"; }

    TempDir dir;
};

TEST_F(GameBinaryTest, AnEmptyDataDirectoryRunsAndLeavesAScreenshotAndTheFirstStage) {
    // The placeholder makes the data directory exist while giving the game nothing to load.
    writeFile(data() + "/.keep", "");
    const std::string shot = dir.file("out.png");
    RunResult r = game({"--data", data(), "--passes", "300", "--screenshot", shot});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(pngSize(readFile(shot)), std::make_pair(640u, 480u));
    // The config folder did not exist before the run, so the 1 was written by this run; the
    // comparison is with the whole file.
    EXPECT_EQ(readFile(config() + "/vemto.cfg"), "1");
}

TEST_F(GameBinaryTest, TheFirstStageIsPlayedFromItsProjectUntilALifeIsLost) {
    ProjectBuilder stage;
    RecordBytes player = placedRecord(1, 0, 100.0, 100.0);
    // Zero energy is what costs the life, so the test needs no enemy and no key input.
    player.setDouble(rec::energy, 0.0);
    stage.records.push_back(player);
    stage.script = scriptText("초당프레임(60)\n@idle\n가기idle\n");
    writeFile(data() + "/DATA/STAGE02.PRJ", stage.bytes());
    const std::string state = dir.file("state.json");

    // Pass 2 draws the first frame and sees the player without energy: one life gone.
    RunResult r = game({"--data", data(), "--passes", "3", "--state-json", state});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string json = readFile(state);
    EXPECT_NE(json.find("\"passes\":3"), std::string::npos) << json;
    // The trailing comma ends the number: without it, a stage of 12 would match too. The same goes
    // for the lives below.
    EXPECT_NE(json.find("\"stage\":1,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"lives\":2,"), std::string::npos) << json;
}

TEST_F(GameBinaryTest, ASavedBestStageAboveTheOnePlayedIsKept) {
    writeFile(config() + "/vemto.cfg", "6");
    writeFile(data() + "/.keep", "");
    // The run starts at stage 1, below the saved 6, so writing the stage just played would lower
    // the record.
    RunResult r = game({"--data", data(), "--passes", "10"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(config() + "/vemto.cfg"), "6");
}

TEST_F(GameBinaryTest, BadCommandLinesExitWithCode2AndSayWhy) {
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--scale", "0"}, "--scale"},
        {{"--scale", "3x"}, "--scale"},
        {{"--passes"}, "--passes"},
        {{"--passes", "-4"}, "--passes"},
        {{"--pixel-format", "888"}, "--pixel-format"},
        {{"--data"}, "--data"},
        {{"--windowed=yes"}, "unknown option"},
    };
    // Only the faulty arguments follow the binary's name, so nothing else on the line can cause
    // the exit code. Each case needs at least one argument, since args[0] labels a failure.
    for (const auto& c : cases) {
        std::vector<std::string> argv = {gameBinary()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        RunResult r = run(argv);
        EXPECT_EQ(r.exitCode, 2) << c.args[0];
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

TEST_F(GameBinaryTest, HelpListsEveryOptionAndVersionPrintsIt) {
    RunResult help = run({gameBinary(), "--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option :
         {"--data", "--windowed", "--fullscreen", "--scale", "--headless", "--input", "--passes",
          "--screenshot", "--pixel-format", "--config-dir", "--verbose", "--project",
          "--state-json", "--soundfont"}) {
        // The help text is looked for on standard output, while complaints about bad options are
        // looked for on standard error.
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    RunResult version = run({gameBinary(), "--version"});
    EXPECT_EQ(version.exitCode, 0);
    // rfind with position 0 can match only at the very start, so this is a "starts with" test that
    // leaves the version itself open.
    EXPECT_EQ(version.out.rfind("plombira ", 0), 0u) << version.out;
}

TEST_F(GameBinaryTest, WithoutADisplayTheGameSaysSoAndExitsWithCode0) {
    // Both display variables are removed and SDL is held to x11, so it cannot fall back on a
    // driver that needs no display. game() is not used because it would add --headless.
    RunResult r =
        run({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=x11",
             gameBinary(), "--config-dir", config(), "--data", dir.path(), "--passes", "5"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
    // It stopped before reading or writing the settings.
    EXPECT_FALSE(fileExists(config() + "/vemto.cfg"));
}

TEST_F(GameBinaryTest, TheFiveFiveFiveLayoutRunsToo) {
    writeFile(data() + "/.keep", "");
    const std::string shot = dir.file("out555.png");
    RunResult r =
        game({"--data", data(), "--passes", "5", "--pixel-format", "555", "--screenshot", shot});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The pixel layout must not change the picture's size, so the same 640 x 480 is expected as in
    // the default run.
    EXPECT_EQ(pngSize(readFile(shot)), std::make_pair(640u, 480u));
}

}  // namespace
