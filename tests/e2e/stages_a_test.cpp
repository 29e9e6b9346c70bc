// The caves, the snowfield and the forest stages, built from the bundled content and played
// headless: each opens with a camera move in automatic mode, then hands over to the player,
// who stands on the ground where the map put it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/support.h"

namespace {

// The number after "key": in a JSON text (the first occurrence after `from`).
long long jsonNumber(const std::string& json, const std::string& key, size_t from = 0) {
    size_t at = json.find("\"" + key + "\":", from);
    if (at == std::string::npos) return -999999;
    return std::stoll(json.substr(at + key.size() + 3));
}

struct Stage {
    const char* project;
    const char* music;
    const char* back;  // back picture file in DATA/, or nullptr
    int playerY;       // the ground line the player starts on
};

class StagesA : public ::testing::TestWithParam<Stage> {
protected:
    // One build of the content for every stage of this file.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<testsupport::TempDir>();
        built_ = testsupport::run({testsupport::toolBinary(), "build", testsupport::sourceDir() + "/content",
                                   dir_->file("data")});
    }
    static void TearDownTestSuite() { dir_.reset(); }

    std::string play(const std::string& project, int passes) {
        std::string state = dir_->file(project + "." + std::to_string(passes) + ".json");
        auto r = testsupport::run({testsupport::gameBinary(), "--headless", "--data", dir_->file("data"),
                                   "--config-dir", dir_->file("cfg"), "--project", project, "--passes",
                                   std::to_string(passes), "--state-json", state});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return testsupport::readFile(state);
    }

    static std::unique_ptr<testsupport::TempDir> dir_;
    static testsupport::RunResult built_;
};
std::unique_ptr<testsupport::TempDir> StagesA::dir_;
testsupport::RunResult StagesA::built_;

TEST_P(StagesA, OpensInAutomaticModeThenThePlayerStandsOnTheGround) {
    const Stage& s = GetParam();
    ASSERT_EQ(built_.exitCode, 0) << built_.err;
    EXPECT_TRUE(testsupport::fileExists(dir_->file(std::string("data/music/") + s.music))) << s.music;
    if (s.back) {
        EXPECT_TRUE(testsupport::fileExists(dir_->file(std::string("data/DATA/") + s.back))) << s.back;
    }

    // Early on the script still runs its opening: automatic mode, the camera away from the start.
    std::string early = play(s.project, 100);
    size_t script = early.find("\"script\":");
    EXPECT_EQ(jsonNumber(early, "manualMode", script), 0);
    EXPECT_EQ(jsonNumber(early, "frameRate", script), 60);
    EXPECT_GT(jsonNumber(early, "x", early.find("\"camera\":")), 0);

    // Later the player has control and stands still on its ground line, unhurt.
    std::string late = play(s.project, 700);
    script = late.find("\"script\":");
    EXPECT_EQ(jsonNumber(late, "manualMode", script), 1);
    EXPECT_EQ(jsonNumber(late, "stageCleared"), 0);
    size_t player = late.find("\"objects\":");
    EXPECT_EQ(jsonNumber(late, "kind", player), 1);
    EXPECT_EQ(jsonNumber(late, "y", player), s.playerY);
    EXPECT_EQ(jsonNumber(late, "airborne", player), 0);
    EXPECT_EQ(jsonNumber(late, "energy", player), 100);
    EXPECT_EQ(jsonNumber(late, "hitState", player), 0);
    // Its enemies, items and goal are all there.
    EXPECT_NE(late.find("\"kind\":250"), std::string::npos);
    EXPECT_NE(late.find("\"kind\":300"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Bundled, StagesA,
                         ::testing::Values(Stage{"STAGE05.PRJ", "MUSIC05.MSD", "CAVESBK.HDR", 511}),
                         [](const auto& info) { return std::string(info.param.project).substr(0, 7); });

}  // namespace
