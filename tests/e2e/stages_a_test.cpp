// The caves, the snowfield and the forest stages, built from the bundled content and played
// headless: each opens with a camera move in automatic mode, then hands over to the player,
// who stands on the ground where the map put it; and each stage's way past its big obstacle
// (the caves' slab over the chasm, the snowfield's strong spring up the cliff, the forest's
// lift to the high ground) carries the courier through when driven with scripted keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "support/support.h"

namespace {

using testsupport::jsonNumber;

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::run;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::writeFile;

// One content build shared by every test of this file, plus a second build of a copy in
// which each stage starts its player just before the obstacle and skips its opening.
class StagesA : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        const std::string content = testsupport::sourceDir() + "/content";
        built_ = run({testsupport::toolBinary(), "build", content, dir_->file("data")});

        fs::copy(content, dir_->file("moved"), fs::copy_options::recursive);
        for (auto [stage, x] : {std::pair{"stage05", 4300}, {"stage06", 5440}, {"stage04", 3092}}) {
            const std::string grid = dir_->file(std::string("moved/maps/") + stage + ".grid");
            writeFile(grid,
                      std::regex_replace(readFile(grid), std::regex("\nobject kind=1 x=[0-9]+ "),
                                         "\nobject kind=1 x=" + std::to_string(x) + " "));
            // The script without its opening: everything from automatic mode up to the
            // hand-over goes.
            const std::string script =
                dir_->file(std::string("moved/projects/") + stage + ".script");
            std::string text = readFile(script);
            const size_t from = text.find("자동모드\n"), to = text.find("수동모드\n");
            ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to) << stage;
            writeFile(script, text.erase(from, to - from));
        }
        movedBuilt_ = run(
            {testsupport::toolBinary(), "build", dir_->file("moved"), dir_->file("moved-data")});
    }
    static void TearDownTestSuite() { dir_.reset(); }

    // Plays a project for a number of passes, with keys from `input` if given; returns the
    // state dump.
    static std::string play(const std::string& data, const std::string& project, int passes,
                            const std::string& input = "") {
        std::string state = dir_->file(project + "." + std::to_string(passes) + ".json");
        std::vector<std::string> args = {testsupport::gameBinary(),
                                         "--headless",
                                         "--data",
                                         dir_->file(data),
                                         "--config-dir",
                                         dir_->file("cfg"),
                                         "--project",
                                         project,
                                         "--passes",
                                         std::to_string(passes),
                                         "--state-json",
                                         state};
        if (!input.empty()) {
            writeFile(dir_->file("keys.txt"), input);
            args.insert(args.end(), {"--input", dir_->file("keys.txt")});
        }
        auto r = run(args);
        EXPECT_EQ(r.exitCode, 0) << project << " " << r.err;
        return readFile(state);
    }
    static std::string player(const std::string& state) {
        return state.substr(state.find("\"objects\":"));
    }

    static std::unique_ptr<TempDir> dir_;
    static RunResult built_, movedBuilt_;
};
std::unique_ptr<TempDir> StagesA::dir_;
RunResult StagesA::built_, StagesA::movedBuilt_;

TEST_F(StagesA, EachStageOpensInAutomaticModeThenThePlayerStandsOnTheGround) {
    ASSERT_EQ(built_.exitCode, 0) << built_.err;
    struct Stage {
        const char* project;
        const char* music;
        const char* back;
    };
    for (Stage s : {Stage{"STAGE05.PRJ", "MUSIC05.MSD", "CAVESBK.HDR"},
                    Stage{"STAGE06.PRJ", "MUSIC05.MSD", "SNOWBK.HDR"},
                    Stage{"STAGE04.PRJ", "MUSIC04.MSD", "FORESTBK.HDR"}}) {
        SCOPED_TRACE(s.project);
        EXPECT_TRUE(testsupport::fileExists(dir_->file(std::string("data/music/") + s.music)));
        EXPECT_TRUE(testsupport::fileExists(dir_->file(std::string("data/DATA/") + s.back)));

        // Early on the script still runs its opening: automatic mode, the camera away from the
        // start.
        std::string early = play("data", s.project, 100);
        size_t script = early.find("\"script\":");
        EXPECT_EQ(jsonNumber(early, "manualMode", script), 0);
        EXPECT_EQ(jsonNumber(early, "frameRate", script), 60);
        EXPECT_GT(jsonNumber(early, "x", early.find("\"camera\":")), 0);

        // Later the player has control and stands unhurt on the ground line the map put it on.
        std::string late = play("data", s.project, 700);
        EXPECT_EQ(jsonNumber(late, "manualMode", late.find("\"script\":")), 1);
        EXPECT_EQ(jsonNumber(late, "stageCleared"), 0);
        std::string p = player(late);
        EXPECT_EQ(jsonNumber(p, "kind"), 1);
        EXPECT_EQ(jsonNumber(p, "y"), 511);
        EXPECT_EQ(jsonNumber(p, "airborne"), 0);
        EXPECT_EQ(jsonNumber(p, "energy"), 100);
        EXPECT_NE(late.find("\"kind\":250"), std::string::npos) << "no goal";
    }
}

// The snow is drawn from sprite slot 1, action 3: the snowfield's slot 1 must hold a set that
// has it, besides the shots every stage needs there.
TEST_F(StagesA, TheSnowfieldsEffectsSetCarriesTheSnowflake) {
    ASSERT_EQ(built_.exitCode, 0) << built_.err;
    auto info = run({testsupport::toolBinary(), "project", "info",
                     dir_->file("data/DATA/STAGE06.PRJ"), "--json"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    std::smatch slot;
    ASSERT_TRUE(
        std::regex_search(info.out, slot, std::regex("\"spriteSets\":\\[\"[^\"]*\",\"([^\"]*)\"")));
    auto set = run({testsupport::toolBinary(), "sprite", "info",
                    dir_->file("data/DATA/" + slot[1].str()), "--json"});
    ASSERT_EQ(set.exitCode, 0) << set.err;
    std::smatch actions;
    ASSERT_TRUE(std::regex_search(
        set.out, actions,
        std::regex("\"actions\":\\[((?:\\{\"length\":[0-9]+,\"first\":[0-9]+\\},?){11})")));
    std::regex length("\"length\":([0-9]+)");
    std::vector<int> lengths;
    const std::string list = actions[1].str();
    for (auto it = std::sregex_iterator(list.begin(), list.end(), length);
         it != std::sregex_iterator(); ++it)
        lengths.push_back(std::stoi((*it)[1]));
    ASSERT_EQ(lengths.size(), 11u);
    EXPECT_GE(lengths[3], 1) << "snowflake";
    EXPECT_GE(lengths[1], 1) << "debris";
    for (int a = 5; a <= 10; ++a) EXPECT_GE(lengths[a], 1) << "shot action " << a;
}

TEST_F(StagesA, EachStagesObstacleCarriesTheCourierThrough) {
    ASSERT_EQ(movedBuilt_.exitCode, 0) << movedBuilt_.err;
    struct Route {
        const char* project;
        const char* keys;  // virtual ms: about 16.7 per pass at 60 passes a second
        int passes;
        double minX, y;  // where the courier stands at the end
        int powerLevel;
        int spawnedKind;  // a kind the script creates on the way (0: none)
    };
    const Route routes[] = {
        // Step onto the slab as it leaves the first deadly chasm's near rim, ride it over,
        // step off at the far rim (x 4624).
        {"STAGE05.PRJ", "0 RIGHT down\n400 RIGHT up\n2200 RIGHT down\n2600 RIGHT up\n", 240, 4640,
         511, 0, 0},
        // Run up against the cliff, jump onto the strong spring at its foot, steer over the
        // cliff's edge, take the power-up on top.
        {"STAGE06.PRJ", "0 RIGHT down\n1200 CONTROL down\n1400 CONTROL up\n2800 RIGHT up\n", 200,
         5900, 16 * 18 - 1, 1, 0},
        // Walk onto the lift at the bottom, ride it up, step onto the high ground; on the way
        // the script creates the hedgehogs, which would leave at once if placed by the map.
        {"STAGE04.PRJ", "3250 RIGHT down\n3600 RIGHT up\n5150 RIGHT down\n5600 RIGHT up\n", 360,
         3202, 16 * 21 - 1, 0, 55},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.project);
        std::string state = play("moved-data", r.project, r.passes, r.keys);
        std::string p = player(state);
        EXPECT_GE(jsonNumber(p, "x"), r.minX);
        EXPECT_EQ(jsonNumber(p, "y"), r.y);
        EXPECT_EQ(jsonNumber(p, "airborne"), 0);
        EXPECT_EQ(jsonNumber(state, "lives"), 3);
        EXPECT_EQ(jsonNumber(state, "powerLevel"), r.powerLevel);
        if (r.spawnedKind) {
            EXPECT_NE(p.find("\"kind\":" + std::to_string(r.spawnedKind) + ","), std::string::npos);
        }
    }
}

}  // namespace
