// The desert, volcano and sky-fortress stages, built from the bundled content and played
// headless: each opens in automatic mode, then hands over to the player, who stands on the
// ground where the map put it.  The desert also calls the ruin-hall scene once and comes
// back, remembering in a global variable that it did.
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

std::string jsonText(const std::string& json, const std::string& key) {
    size_t at = json.find("\"" + key + "\":\"");
    if (at == std::string::npos) return {};
    at += key.size() + 4;
    return json.substr(at, json.find('"', at) - at);
}

struct Stage {
    const char* project;
    const char* music;
    const char* back;  // back picture file in DATA/
    int playerY;       // the ground line the player starts on
    int handOver;      // passes after which the player must have control
};

class StagesB : public ::testing::TestWithParam<Stage> {
protected:
    // One build of the content for every test of this file.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<testsupport::TempDir>();
        built_ = testsupport::run({testsupport::toolBinary(), "build", testsupport::sourceDir() + "/content",
                                   dir_->file("data")});
    }
    static void TearDownTestSuite() { dir_.reset(); }

    static std::string play(const std::string& project, int passes) {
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
std::unique_ptr<testsupport::TempDir> StagesB::dir_;
testsupport::RunResult StagesB::built_;

TEST_P(StagesB, OpensInAutomaticModeThenThePlayerStandsOnTheGround) {
    const Stage& s = GetParam();
    ASSERT_EQ(built_.exitCode, 0) << built_.err;
    EXPECT_TRUE(testsupport::fileExists(dir_->file(std::string("data/music/") + s.music))) << s.music;
    EXPECT_TRUE(testsupport::fileExists(dir_->file(std::string("data/DATA/") + s.back))) << s.back;

    std::string early = play(s.project, 60);
    size_t script = early.find("\"script\":");
    EXPECT_EQ(jsonNumber(early, "manualMode", script), 0);
    EXPECT_EQ(jsonNumber(early, "frameRate", script), 60);

    std::string late = play(s.project, s.handOver);
    script = late.find("\"script\":");
    EXPECT_EQ(jsonText(late, "currentProject"), s.project);
    EXPECT_EQ(jsonNumber(late, "projectDepth"), 0);
    EXPECT_EQ(jsonNumber(late, "manualMode", script), 1);
    EXPECT_EQ(jsonNumber(late, "stageCleared"), 0);
    size_t player = late.find("\"objects\":");
    EXPECT_EQ(jsonNumber(late, "kind", player), 1);
    EXPECT_EQ(jsonNumber(late, "y", player), s.playerY);
    EXPECT_EQ(jsonNumber(late, "airborne", player), 0);
    EXPECT_EQ(jsonNumber(late, "energy", player), 100);
    EXPECT_EQ(jsonNumber(late, "hitState", player), 0);
    EXPECT_NE(late.find("\"kind\":300"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Bundled, StagesB,
                         ::testing::Values(Stage{"STAGE01.PRJ", "MUSIC01.MSD", "DESERTSK.HDR", 511, 700},
                                           Stage{"STAGE03.PRJ", "MUSIC03.MSD", "VOLCANBK.HDR", 511, 400}),
                         [](const auto& info) { return std::string(info.param.project).substr(0, 7); });

// The desert's opening looks into the ruin hall (a called project) and returns to the stage,
// setting global 1; the caller's objects come back as they were.
TEST_F(StagesB, TheDesertCallsTheRuinHallOnceAndComesBack) {
    ASSERT_EQ(built_.exitCode, 0) << built_.err;
    std::string inHall = play("STAGE01.PRJ", 60);
    EXPECT_EQ(jsonText(inHall, "currentProject"), "RUINSIN.PRJ");
    EXPECT_EQ(jsonNumber(inHall, "projectDepth"), 1);
    EXPECT_EQ(inHall.find("\"globals\":{\"1\""), std::string::npos);

    std::string back = play("STAGE01.PRJ", 700);
    EXPECT_EQ(jsonText(back, "currentProject"), "STAGE01.PRJ");
    EXPECT_EQ(jsonNumber(back, "1", back.find("\"globals\":")), 1);
    size_t player = back.find("\"objects\":");
    EXPECT_EQ(jsonNumber(back, "x", player), 80);
    EXPECT_NE(back.find("\"kind\":250"), std::string::npos);
}

}  // namespace
