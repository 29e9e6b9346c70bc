// The front-end screens played through the real binary, headless, with scripted keys.  The
// screens need none of their pictures to work, so most runs use an empty data directory; the
// stages they start are told apart by the state dump.
//
// Virtual timings the key scripts rely on (60 frames a second): a screen's wipe in takes
// about 1.52 s before it reads keys; the title's confirm takes about 1.83 s to wipe out and
// pause; the load screen leaves at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/project_builder.h"
#include "support/support.h"

namespace {

using namespace testsupport;

constexpr int kTitleReady = 1700;  // the title's menu reads keys from about 1520 ms
constexpr int kAfterTitle = 3700;  // a title confirmed at kTitleReady + 200 has let go by now
constexpr int kLoadReady = kAfterTitle + 1900;

struct Tap {
    int ms;
    const char* key;
};

class FrontEndTest : public ::testing::Test {
  protected:
    void SetUp() override { writeFile(data() + "/.keep", ""); }

    std::string data() const { return dir.path() + "/data"; }
    std::string config() const { return dir.path() + "/config"; }
    void bestStage(const char* text) { writeFile(config() + "/vemto.cfg", text); }

    // Each tap holds its key for 50 ms.  No taps: a run without --input.
    RunResult play(const std::vector<Tap>& taps, std::vector<std::string> extra = {}) {
        std::vector<std::string> argv = {gameBinary(),   "--headless",          "--data",
                                         data(),         "--config-dir",        config(),
                                         "--state-json", dir.file("state.json")};
        // A run that writes no dump must not be judged by the one before it.
        std::remove(dir.file("state.json").c_str());
        if (!taps.empty()) {
            std::string script;
            for (const Tap& tap : taps) {
                script += std::to_string(tap.ms) + " " + tap.key + " down\n";
                script += std::to_string(tap.ms + 50) + " " + tap.key + " up\n";
            }
            writeFile(dir.file("keys.txt"), script);
            argv.insert(argv.end(), {"--input", dir.file("keys.txt")});
        }
        argv.insert(argv.end(), extra.begin(), extra.end());
        // A run that should have ended at the title stops here instead of playing on.
        if (extra.empty()) argv.insert(argv.end(), {"--passes", "50"});
        return run(argv);
    }
    // The dump's value of `field` ("stage", "lives", ...), or -1.
    int stateValue(const std::string& field) const {
        const std::string json = readFile(dir.file("state.json"));
        const size_t at = json.find("\"" + field + "\":");
        if (at == std::string::npos) return -1;
        return std::stoi(json.substr(at + field.size() + 3));
    }

    TempDir dir;
};

// A run that reached a stage stops at --passes with code 0; the title's exit ends with 1.
TEST_F(FrontEndTest, TheTitleCursorWrapsBothWaysAndEnterConfirmsTheItemUnderIt) {
    const struct {
        const char* name;
        std::vector<const char*> moves;
        int exitCode;
    } cases[] = {
        {"enter at once starts a run", {}, 0},
        {"up from start wraps to exit", {"UP"}, 1},
        {"down three times is exit", {"DOWN", "DOWN", "DOWN"}, 1},
        {"down four times wraps to start", {"DOWN", "DOWN", "DOWN", "DOWN"}, 0},
        {"down then up is start again", {"DOWN", "UP"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Tap> taps;
        int at = kTitleReady;
        for (const char* key : c.moves) taps.push_back({at += 100, key});
        taps.push_back({at + 200, "RETURN"});
        RunResult r = play(taps, {"--passes", "5"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(stateValue("passes"), c.exitCode == 0 ? 5 : 0);
    }
}

TEST_F(FrontEndTest, TheLoadScreenOffersOnlyStagesUpToTheBestOneStartingThere) {
    const struct {
        const char* saved;
        std::vector<const char*> moves;
        int stage;
    } cases[] = {
        {"3", {}, 3},  // the best stage is offered first
        {"3", {"UP"}, 2},
        {"3", {"LEFT", "LEFT", "LEFT"}, 3},  // 2, 1, then round to the best
        {"3", {"DOWN"}, 1},                  // past the best wraps to 1
        {"3", {"RIGHT", "DOWN"}, 2},
        {"1", {"UP", "DOWN", "RIGHT"}, 1},  // nowhere to go
        {"7", {"DOWN"}, 1},
        {"10", {"UP", "UP", "UP", "UP"}, 6},  // 9 and 8 light no item but still count
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("best ") + c.saved + ", " + std::to_string(c.moves.size()) +
                     " moves");
        bestStage(c.saved);
        std::vector<Tap> taps = {{kTitleReady, "DOWN"}, {kTitleReady + 200, "RETURN"}};
        int at = kLoadReady;
        for (const char* key : c.moves) taps.push_back({at += 100, key});
        taps.push_back({at + 200, "RETURN"});
        RunResult r = play(taps, {"--passes", "5"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(stateValue("stage"), c.stage);
    }
}

TEST_F(FrontEndTest, EscapeLeavesTheLoadScreenAtOnceAndTheNextRunStartsAtStageOne) {
    bestStage("4");
    // The load screen goes without a wipe, so the title is back and reading keys 1.5 s later;
    // a load screen still open there would take the Up and the Enter and start stage 3.
    const int titleAgain = kLoadReady + 200 + 1700;
    RunResult r = play({{kTitleReady, "DOWN"},
                        {kTitleReady + 200, "RETURN"},
                        {kLoadReady, "UP"},
                        {kLoadReady + 200, "ESCAPE"},
                        {titleAgain, "RETURN"}},
                       {"--passes", "5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(stateValue("stage"), 1);

    r = play({{kTitleReady, "DOWN"},
              {kTitleReady + 200, "RETURN"},
              {kLoadReady + 200, "ESCAPE"},
              {titleAgain, "UP"},
              {titleAgain + 200, "RETURN"}});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(stateValue("passes"), 0);
}

TEST_F(FrontEndTest, TheStaffRollLeavesOnEnterOrEscapeBackToTheTitle) {
    for (const char* key : {"RETURN", "ESCAPE"}) {
        SCOPED_TRACE(key);
        // The staff roll wipes in like any screen; its way out wipes too (about 1.83 s).
        const int staffReady = kAfterTitle + 1900;
        const int titleAgain = staffReady + 200 + 1900 + 1700;
        RunResult r = play({{kTitleReady, "DOWN"},
                            {kTitleReady + 100, "DOWN"},
                            {kTitleReady + 300, "RETURN"},
                            {staffReady + 200, key},
                            {titleAgain, "UP"},
                            {titleAgain + 200, "RETURN"}});
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_EQ(stateValue("passes"), 0);
    }
}

class ContinueScreenTest : public FrontEndTest {
  protected:
    // Stage 1 where the player has no energy: each start costs a life at once, and the last
    // one brings the game-over banner (200 drawn frames) and then the continue screen.
    void SetUp() override {
        ProjectBuilder stage;
        RecordBytes player = placedRecord(1, 0, 100.0, 100.0);
        player.setDouble(rec::energy, 0.0);
        stage.records.push_back(player);
        stage.script = scriptText("초당프레임(60)\n@idle\n가기idle\n");
        writeFile(data() + "/DATA/STAGE02.PRJ", stage.bytes());
    }
};

TEST_F(ContinueScreenTest, ContinuingReplaysTheStageAndGivingUpGoesBackToTheTitle) {
    // The continue screen is up by about 12 s and waits for its keys; the title after giving
    // up is reading keys by about 19 s, where a continued run is still in its stage.
    const int continueReady = 14000;
    const int titleAgain = 20000;
    const struct {
        const char* name;
        std::vector<Tap> answer;
        int exitCode;
    } cases[] = {
        {"continue", {{continueReady + 200, "RETURN"}}, 0},
        {"give up", {{continueReady, "RIGHT"}, {continueReady + 200, "RETURN"}}, 1},
        {"left wraps to give up", {{continueReady, "LEFT"}, {continueReady + 200, "RETURN"}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Tap> taps = {{kTitleReady, "RETURN"}};
        taps.insert(taps.end(), c.answer.begin(), c.answer.end());
        taps.push_back({titleAgain, "UP"});
        taps.push_back({titleAgain + 200, "RETURN"});
        RunResult r = play(taps, {"--passes", "600"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.exitCode == 0) {
            // Fresh lives after the continue, spent again on the replayed stage.
            EXPECT_EQ(stateValue("passes"), 600);
            EXPECT_EQ(stateValue("gameOver"), 1);
        }
    }
}

TEST_F(FrontEndTest, UnattendedScreensTakeTheirDefaultAnswerAndNeverHang) {
    // No keys at all: the title starts a run; the run's passes end the program.
    RunResult r = play({}, {"--passes", "5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(stateValue("stage"), 1);

    // A script that has run out: the load screen, 600 frames later, is left; the title, 600
    // frames after that, starts a run at stage 1 although the best stage is 5.
    bestStage("5");
    r = play({{kTitleReady, "DOWN"}, {kTitleReady + 200, "RETURN"}}, {"--passes", "5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(stateValue("stage"), 1);

    // An event still to come is waited for, however far off: here the title is answered
    // at 30 s, long after 600 frames.
    r = play({{30000, "UP"}, {30200, "RETURN"}}, {"--passes", "5"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(stateValue("passes"), 0);
}

TEST_F(ContinueScreenTest, AnUnattendedRunGoesThroughTheContinueScreenWithoutStopping) {
    // About 304 passes reach the continue screen; giving up by default, the title's default
    // starts the next run, which gets there again.
    RunResult r = play({}, {"--passes", "700"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(stateValue("passes"), 700);
}

}  // namespace
