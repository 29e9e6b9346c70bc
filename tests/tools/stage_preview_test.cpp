// The bundled first stage runs in the real game: its script sets the rate and the back
// picture, pans the camera along the meadow and back in automatic mode, then hands over to
// the player, who stands on the ground.
#include <gtest/gtest.h>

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

// Running right and jumping now and then crosses the whole meadow — over the hill, the valley
// and the stone steps — picking up gems on the way, and touching the waystone clears it.
TEST(StagePreview, RunningRightReachesTheWaystone) {
    testsupport::TempDir dir;
    auto built = testsupport::run({testsupport::toolBinary(), "build",
                                   testsupport::sourceDir() + "/content", dir.file("data")});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    std::string keys = "4300 RIGHT down\n";
    for (int t = 4500; t < 30000; t += 700)
        keys += std::to_string(t) + " CONTROL down\n" + std::to_string(t + 150) + " CONTROL up\n";
    testsupport::writeFile(dir.file("keys.txt"), keys);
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
