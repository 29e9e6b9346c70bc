// The bundled first stage runs in the real game: its script sets the rate and the back
// picture, pans the camera along the meadow and back in automatic mode, then hands over to
// the player, who stands on the ground.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "support/support.h"

namespace {

using testsupport::jsonNumber;

TEST(StagePreview, OpeningPanEndsInTheHandsOfThePlayer) {
    testsupport::TempDir dir;
    auto built = testsupport::run({testsupport::toolBinary(), "build",
                                   testsupport::sourceDir() + "/content", dir.file("data")});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    struct Moment {
        int passes;
        int manualMode;
        bool panning;  // the camera is away from the start
    };
    for (Moment m : {Moment{100, 0, true}, Moment{400, 1, false}}) {
        std::string state = dir.file("state" + std::to_string(m.passes) + ".json");
        auto r = testsupport::run({testsupport::gameBinary(), "--headless", "--data",
                                   dir.file("data"), "--project", "STAGE02.PRJ", "--passes",
                                   std::to_string(m.passes), "--state-json", state});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::string json = testsupport::readFile(state);
        size_t script = json.find("\"script\":");
        EXPECT_EQ(jsonNumber(json, "manualMode", script), m.manualMode) << m.passes;
        EXPECT_EQ(jsonNumber(json, "frameRate", script), 60);
        EXPECT_EQ(jsonNumber(json, "backMode", script), 3);
        size_t camera = json.find("\"camera\":");
        EXPECT_EQ(jsonNumber(json, "x", camera) > 0, m.panning) << m.passes;
        EXPECT_GT(jsonNumber(json, "objectCount"), 5);
        // Record 0, the player, still stands where the map put it on the grass.
        size_t player = json.find("\"objects\":");
        EXPECT_EQ(jsonNumber(json, "kind", player), 1);
        EXPECT_EQ(jsonNumber(json, "y", player), 511);
        EXPECT_EQ(jsonNumber(json, "airborne", player), 0);
    }
}

// The preview plays the stage to its end: from beyond the meadow's last stone (the courier
// moved there in a copy of the content), running right past the last frog and beetle reaches
// the waystone, which clears the stage and ends the run normally.
TEST(StagePreview, RunningRightFromTheLastStoneReachesTheWaystone) {
    testsupport::TempDir dir;
    const std::string content = dir.file("content");
    std::filesystem::copy(testsupport::sourceDir() + "/content", content,
                          std::filesystem::copy_options::recursive);
    const std::string grid = content + "/maps/stage02.grid";
    testsupport::writeFile(grid, std::regex_replace(testsupport::readFile(grid),
                                                    std::regex("\nobject kind=1 x=[0-9]+ "),
                                                    "\nobject kind=1 x=9700 "));
    auto built = testsupport::run({testsupport::toolBinary(), "build", content, dir.file("data")});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    testsupport::writeFile(dir.file("keys.txt"), "3000 RIGHT down\n");
    std::string state = dir.file("state.json");
    auto r = testsupport::run({testsupport::gameBinary(), "--headless", "--data", dir.file("data"),
                               "--project", "STAGE02.PRJ", "--input", dir.file("keys.txt"),
                               "--passes", "3000", "--state-json", state});
    // The stage ends after its clear banner, before the pass limit: a normal exit.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    std::string json = testsupport::readFile(state);
    size_t progress = json.find("\"progress\":");
    EXPECT_EQ(jsonNumber(json, "stageCleared", progress), 1);
    EXPECT_EQ(jsonNumber(json, "stage", progress), 2);
    EXPECT_GT(jsonNumber(json, "score", progress), 0);
    EXPECT_LT(jsonNumber(json, "passes"), 3000);
}

}  // namespace
