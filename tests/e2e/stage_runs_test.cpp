// Whole runs of the bundled stages, each from a row of one table: the recorded keys clear the
// stage without losing a life, holding Right with jump and attack hammered does not, a death
// past the first checkpoint restarts there without the opening, and the recorded playthrough
// goes from the title through the stages it has keys for.  The key files live in
// tests/e2e/inputs and are made by tools/stagebot/stagebot.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/support.h"

namespace {

using testsupport::jsonNumber;
using testsupport::readFile;
using testsupport::run;
using testsupport::TempDir;
using testsupport::writeFile;

// A row's checkpoint x turns on the checks of a rebuilt stage: the checkpoint restart, and
// for stages 3 to 7 the hold-Right run (today's short stages 3, 4 and 5 fall to it).
struct StageRow {
    int stage;
    const char* project;
    int checkpoint1X;  // 0 until the stage has checkpoints
};

void PrintTo(const StageRow& row, std::ostream* os) {
    *os << "stage " << row.stage << " (" << row.project << ")";
}

const StageRow kStages[] = {
    {1, "STAGE02.PRJ", 1960},  // the meadow
    {2, "STAGE05.PRJ", 2488},  // the crystal caves
    {3, "STAGE06.PRJ", 2568},  // the snowfield
    {4, "STAGE04.PRJ", 2696},  // the deep forest
    {5, "STAGE01.PRJ", 2376},  // the desert ruins
    {6, "STAGE03.PRJ", 3112},  // the volcano
    {7, "STAGE07.PRJ", 1736},  // the sky fortress
};

// At 60 passes a second; the runs that have no goal stop there.
constexpr int kFiveMinutesOfPasses = 5 * 60 * 60;

std::string inputFile(const std::string& name) {
    return testsupport::sourceDir() + "/tests/e2e/inputs/" + name;
}

// One content build for every test of the file, made by the first test that runs.
class BundledGame : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!dir_) {
            dir_ = std::make_unique<TempDir>();
            built_ = run({testsupport::toolBinary(), "build", testsupport::sourceDir() + "/content",
                          dir_->file("data")});
        }
        ASSERT_EQ(built_.exitCode, 0) << built_.err;
    }

    struct Outcome {
        int exitCode;
        std::string json;
    };
    // Runs the game headless with `args` after the common ones, with its own settings, and
    // returns the exit code and the state dump.
    static Outcome play(const std::vector<std::string>& args) {
        const std::string name = std::to_string(runs_++);
        const std::string state = dir_->file(name + ".json");
        std::vector<std::string> argv = {
            testsupport::gameBinary(), "--headless",   "--data", dir_->file("data"), "--config-dir",
            dir_->file("cfg" + name),  "--state-json", state};
        argv.insert(argv.end(), args.begin(), args.end());
        auto r = run(argv);
        return {r.exitCode, readFile(state)};
    }
    static Outcome preview(const StageRow& row, const std::string& input, int passes) {
        return play({"--project", row.project, "--stage", std::to_string(row.stage), "--input",
                     input, "--passes", std::to_string(passes)});
    }

    static std::unique_ptr<TempDir> dir_;
    static testsupport::RunResult built_;
    static int runs_;
};

std::unique_ptr<TempDir> BundledGame::dir_;
testsupport::RunResult BundledGame::built_;
int BundledGame::runs_ = 0;

class StageRuns : public BundledGame, public ::testing::WithParamInterface<StageRow> {};

TEST_P(StageRuns, TheRecordedKeysClearTheStageWithoutLosingALife) {
    const StageRow row = GetParam();
    const std::string keys = "stage" + std::to_string(row.stage) + ".keys";
    ASSERT_TRUE(testsupport::fileExists(inputFile(keys))) << keys;
    // A cleared preview ends the program; a run that never clears stops at the pass limit.
    const Outcome o = preview(row, inputFile(keys), kFiveMinutesOfPasses);
    EXPECT_EQ(o.exitCode, 1) << o.json;
    EXPECT_EQ(jsonNumber(o.json, "stageCleared"), 1) << o.json;
    EXPECT_EQ(jsonNumber(o.json, "stage"), row.stage + 1);
    if (row.stage == 7) {
        EXPECT_EQ(jsonNumber(o.json, "gameComplete"), 1);
    }
    // Lives only go down by dying (and up by the extra-life item), so a run that kept all
    // three has not died; one that died and found an extra life is caught by the bot's own
    // rule, not here.
    EXPECT_GE(jsonNumber(o.json, "lives"), 3) << o.json;
}

TEST_P(StageRuns, HoldingRightWithJumpAndAttackHammeredDoesNotClearIt) {
    const StageRow row = GetParam();
    if (row.stage < 3) GTEST_SKIP() << "the first two stages teach the controls";
    if (row.checkpoint1X == 0) GTEST_SKIP() << "stage " << row.stage << " is still a short map";
    // Right held from the start; jump and attack go down and up every 300 ms, out of step.
    std::string keys = "0 RIGHT down\n";
    for (int t = 100; t < kFiveMinutesOfPasses * 50 / 3; t += 300) {
        for (auto [dt, event] : {std::pair{0, " CONTROL down\n"},
                                 {50, " MENU down\n"},
                                 {150, " CONTROL up\n"},
                                 {200, " MENU up\n"}}) {
            keys += std::to_string(t + dt) + event;
        }
    }
    const std::string input = dir_->file("hold-right-" + std::to_string(row.stage) + ".keys");
    writeFile(input, keys);

    // Giving up at the continue screen ends a run that lost every life.
    const Outcome o =
        play({"--project", row.project, "--stage", std::to_string(row.stage), "--input", input,
              "--passes", std::to_string(kFiveMinutesOfPasses), "--continue-answer", "1"});
    EXPECT_EQ(jsonNumber(o.json, "stageCleared"), 0) << o.json;
    EXPECT_EQ(jsonNumber(o.json, "stage"), row.stage) << o.json;
}

TEST_P(StageRuns, ADeathPastTheFirstCheckpointRestartsThereWithoutTheOpening) {
    const StageRow row = GetParam();
    if (row.checkpoint1X == 0) GTEST_SKIP() << "stage " << row.stage << " has no checkpoints yet";
    const std::string keys = inputFile("stage" + std::to_string(row.stage) + "_retry.keys");
    ASSERT_TRUE(testsupport::fileExists(keys)) << keys;

    // The restart is the first pass that counts one life less: the stage ends in the pass
    // that sees the energy gone and the next pass is the new attempt's first.
    // The retry keys take no extra life on the way, so the count goes from 3 to 2 once.
    auto lives = [&](int passes) { return jsonNumber(preview(row, keys, passes).json, "lives"); };
    int low = 1, high = kFiveMinutesOfPasses;
    ASSERT_EQ(lives(low), 3);
    ASSERT_EQ(lives(high), 2) << "the retry keys lose exactly one life";
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (lives(mid) < 3 ? high : low) = mid;
    }
    const Outcome o = preview(row, keys, high + 60);
    EXPECT_EQ(jsonNumber(o.json, "lives"), 2);
    EXPECT_EQ(jsonNumber(o.json, "manualMode"), 1) << "the opening played again";
    const size_t player = o.json.find("\"objects\":");
    ASSERT_NE(player, std::string::npos);
    EXPECT_GE(jsonNumber(o.json, "x", player), row.checkpoint1X - 64) << o.json;
}

INSTANTIATE_TEST_SUITE_P(Table, StageRuns, ::testing::ValuesIn(kStages), [](const auto& info) {
    return "Stage" + std::to_string(info.param.stage);
});

// The whole game from the title: every stage of the table in order without a life lost
// (each started once), the ending left with Enter, then "exit" on the title ends the program.
// The best stage is the last one.
TEST_F(BundledGame, ThePlaythroughGoesFromTheTitleThroughEveryStageToTheEnding) {
    const std::string tape = dir_->file("playthrough.tape");
    const Outcome o = play({"--input", inputFile("playthrough.keys"), "--record", tape});
    EXPECT_EQ(o.exitCode, 1) << o.json;  // the title's "exit"
    EXPECT_EQ(jsonNumber(o.json, "gameComplete"), 1) << o.json;
    EXPECT_EQ(jsonNumber(o.json, "stage"), 8);
    EXPECT_EQ(jsonNumber(o.json, "bestStage"), 7);
    EXPECT_EQ(jsonNumber(o.json, "gameOver"), 0);
    auto info = run({testsupport::toolBinary(), "replay", "info", tape, "--json"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("\"stages\":[1,2,3,4,5,6,7]"), std::string::npos) << info.out;
}

// A preview plays by the rules of the stage --stage names: stage 6 starts a jump at 750,
// every other stage at 1000, so the same pass into the same jump the speeds differ by 250.
TEST_F(BundledGame, AProjectPreviewJumpsAsTheStageItIsPlayedAs) {
    // The jump key taps every 100 ms: a jump starts within a few passes of the hand-over.
    const std::string input = dir_->file("jump.keys");
    std::string taps;
    for (int t = 0; t < 60000; t += 100) {
        taps += std::to_string(t) + " CONTROL down\n" + std::to_string(t + 50) + " CONTROL up\n";
    }
    writeFile(input, taps);
    auto dump = [&](const std::string& stage, int passes, bool keys) {
        std::vector<std::string> args = {"--project", "STAGE02.PRJ", "--passes",
                                         std::to_string(passes)};
        if (keys) args.insert(args.end(), {"--input", input});
        if (!stage.empty()) args.insert(args.end(), {"--stage", stage});
        const Outcome o = play(args);
        EXPECT_EQ(o.exitCode, 0);
        return o.json;
    };
    // The hand-over: the first pass after the opening's first in which the script is in
    // manual mode (the opening is over well within 50 s).
    int low = 2, high = 3000;
    ASSERT_EQ(jsonNumber(dump("1", high, false), "manualMode"), 1);
    while (high - low > 1) {
        const int mid = (low + high) / 2;
        (jsonNumber(dump("1", mid, false), "manualMode") == 1 ? high : low) = mid;
    }
    auto jumpSpeed = [&](const std::string& stage) {
        const std::string json = dump(stage, high + 8, true);
        EXPECT_EQ(jsonNumber(json, "stage"), stage.empty() ? 1 : std::stoi(stage));
        const size_t player = json.find("\"objects\":");
        EXPECT_EQ(jsonNumber(json, "airborne", player), 1) << json;
        EXPECT_EQ(jsonNumber(json, "jumpCount"), 1) << json;
        return jsonNumber(json, "verticalSpeed", player);
    };
    const double asStage1 = jumpSpeed("1"), asStage6 = jumpSpeed("6");
    EXPECT_EQ(asStage1 - asStage6, 250);
    EXPECT_EQ(jumpSpeed(""), asStage1) << "without --stage a preview plays as stage 1";
    EXPECT_EQ(jumpSpeed("5"), asStage1);
}

TEST_F(BundledGame, TheStageOptionRefusesABadValueAndNeedsAProject) {
    for (const char* bad : {"0", "8", "x", "", "-1"}) {
        auto r = run({testsupport::gameBinary(), "--headless", "--data", dir_->file("data"),
                      "--project", "STAGE02.PRJ", "--stage", bad, "--passes", "1"});
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    auto r = run({testsupport::gameBinary(), "--headless", "--data", dir_->file("data"), "--stage",
                  "3", "--passes", "1"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--stage needs --project"), std::string::npos) << r.err;
}

}  // namespace
