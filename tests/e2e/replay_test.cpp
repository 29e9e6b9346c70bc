// Tapes end to end: a headless session through the title into the meadow recorded and played
// again, a tape that was tampered with, tapes from other data or another version, and a tape
// turned back into an input file by the tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "platform/platform.h"
#include "platform/tape.h"
#include "support/support.h"

namespace {

using testsupport::readFile;
using testsupport::run;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::writeFile;

// One recorded session shared by the cases: the bundled game, Enter on the title, then Right
// held into the first stage.
class ReplayTest : public ::testing::Test {
  protected:
    // GoogleTest calls this once before the first case of the suite, so the build and the
    // recording are paid for once. The order matters: the recording needs the built data and the
    // key file.
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        auto built = run({testsupport::toolBinary(), "build", testsupport::sourceDir() + "/content",
                          dir_->file("data")});
        ASSERT_EQ(built.exitCode, 0) << built.err;
        // Each line is a time in milliseconds, a key and a direction; Right is held for two
        // seconds, from 7500 to 9500.
        writeFile(dir_->file("keys.txt"),
                  "1700 RETURN down\n1800 RETURN up\n7500 RIGHT down\n9500 RIGHT up\n");
        // One run writes the tape together with the state dump and the screenshot, so the later
        // cases can compare a replay with exactly the session that was taped.
        auto r =
            run({testsupport::gameBinary(), "--headless", "--data", dir_->file("data"),
                 "--config-dir", dir_->file("cfg"), "--input", dir_->file("keys.txt"), "--passes",
                 "400", "--state-json", dir_->file("recorded.json"), "--screenshot",
                 dir_->file("recorded.png"), "--record", dir_->file("session.tape")});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    static std::string path(const std::string& name) { return dir_->file(name); }

    // Reads the tape afresh on each call, so a case may alter its copy without touching the shared
    // file. EXPECT is used because ASSERT returns without a value and would not compile here.
    static platform::Tape tape() {
        platform::Tape t;
        std::string error;
        EXPECT_TRUE(platform::readTapeFile(path("session.tape"), t, error)) << error;
        return t;
    }

    // Without extra arguments the command names only the tape: no data directory, input file or
    // pass count is given.
    static RunResult replay(const std::string& tapeFile, std::vector<std::string> extra = {}) {
        std::vector<std::string> argv{testsupport::gameBinary(), "--replay", tapeFile};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return run(argv);
    }

    // Static because GoogleTest makes a new fixture object for every case, while the directory has
    // to outlive them all.
    static TempDir* dir_;
};

TempDir* ReplayTest::dir_ = nullptr;

TEST_F(ReplayTest, ReplayGivesTheSameFramesAndEndState) {
    RunResult r = replay(path("session.tape"), {"--state-json", path("replayed.json"),
                                                "--screenshot", path("replayed.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string recorded = readFile(path("recorded.json"));
    // Shows that the session got past the title into the stage; otherwise the comparisons below
    // could pass on two runs that never left it.
    EXPECT_NE(recorded.find("\"currentProject\":\"STAGE02.PRJ\""), std::string::npos);
    EXPECT_EQ(readFile(path("replayed.json")), recorded);
    EXPECT_EQ(readFile(path("replayed.png")), readFile(path("recorded.png")));
}

TEST_F(ReplayTest, ChangedKeyDivergesAndNamesThePass) {
    platform::Tape t = tape();
    bool changed = false;
    for (platform::TapeRecord& r : t.records) {
        // The one press of Right never happened: every read of it now says up.
        if ((r.tag == platform::TapeKey || r.tag == platform::TapeKeyChange) &&
            r.a == platform::VkRight && r.b != 0) {
            r.b = 0;
            changed = true;
        }
    }
    ASSERT_TRUE(changed);
    writeFile(path("changed.tape"), platform::encodeTape(t));
    // The replay's scratch copy of the settings goes with it, a divergence or not.
    std::filesystem::create_directories(path("tmp"));
    RunResult r = run({"/usr/bin/env", "TMPDIR=" + path("tmp"), testsupport::gameBinary(),
                       "--replay", path("changed.tape")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(std::filesystem::is_empty(path("tmp")));
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        r.err, m,
        std::regex("plombira: replay diverges at pass ([0-9]+) \\(frame ([0-9]+)\\): [^\n]+\n")))
        << r.err;
    // Right goes down in the stage, well after its first pass and its first frames.
    const long pass = std::stol(m[1]);
    EXPECT_GT(pass, 1);
    EXPECT_GT(std::stol(m[2]), pass);

    // --passes one less stops the replay just before that pass, where the tape still holds;
    // --passes that many reaches the divergence.
    r = replay(path("changed.tape"),
               {"--passes", std::to_string(pass - 1), "--state-json", path("before.json")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(testsupport::jsonNumber(readFile(path("before.json")), "passes"), pass - 1);
    r = replay(path("changed.tape"), {"--passes", std::to_string(pass)});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("diverges at pass " + std::to_string(pass) + " "), std::string::npos)
        << r.err;
}

TEST_F(ReplayTest, ATapeSavedWithF9ReplaysToWhereItWasSaved) {
    // F9 in the stage saves the session so far; the session goes on after it.
    const std::string keys =
        "1700 RETURN down\n1800 RETURN up\n7500 RIGHT down\n8000 F9 down\n8100 F9 up\n";
    writeFile(path("f9.txt"), keys);
    auto play = [&](const std::string& name, std::vector<std::string> extra) {
        std::vector<std::string> argv{testsupport::gameBinary(),
                                      "--headless",
                                      "--data",
                                      path("data"),
                                      "--config-dir",
                                      path(name),
                                      "--input",
                                      path("f9.txt")};
        argv.insert(argv.end(), extra.begin(), extra.end());
        return run(argv);
    };
    RunResult r = play("cfg-f9", {"--passes", "400", "--record", path("f9-session.tape")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string saved = path("cfg-f9/plombira-0001.tape");
    EXPECT_EQ(r.err, "plombira: tape saved to " + saved + "\n");

    // Its replay plays to its end and stops there, as far as the session had got: the state
    // and the frame are those of a run stopped after the pass before.
    r = replay(saved, {"--state-json", path("saved.json"), "--screenshot", path("saved.png")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(
        r.err, m,
        std::regex("plombira: the tape ends at pass ([0-9]+) \\(frame [0-9]+\\), where it was "
                   "saved\n")))
        << r.err;
    const long pass = std::stol(m[1]);
    EXPECT_GT(pass, 1);
    EXPECT_LT(pass, 400);
    r = play("cfg-f9-stopped", {"--passes", std::to_string(pass - 1), "--state-json",
                                path("stopped.json"), "--screenshot", path("stopped.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(path("saved.json")), readFile(path("stopped.json")));
    EXPECT_EQ(readFile(path("saved.png")), readFile(path("stopped.png")));

    // The whole tape of the same session still holds to its own end.
    r = replay(path("f9-session.tape"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

TEST_F(ReplayTest, TapeFromOtherDataOrVersionIsRefusedUnlessAnyway) {
    // Other data: the same tree with one byte of one file changed.
    auto built = run(
        {testsupport::toolBinary(), "build", testsupport::sourceDir() + "/content", path("other")});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    // Both trees are built from the same content, so this write is what makes them differ.
    writeFile(path("other/extra.txt"), "x");
    RunResult r = replay(path("session.tape"), {"--data", path("other")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "plombira: " + path("session.tape") + " was recorded with other data than " +
                         path("other") + " (--replay-anyway plays it all the same)\n");
    // The extra file does not disturb the session, so once the refusal is lifted the replay runs
    // to the end with exit code 0.
    r = replay(path("session.tape"), {"--data", path("other"), "--replay-anyway"});
    EXPECT_EQ(r.exitCode, 0) << r.err;

    platform::Tape t = tape();
    // Only the header's version is altered; the records are encoded again as they were read, which
    // is why the forced replay below still succeeds.
    t.header.version = "0.0.1";
    writeFile(path("old.tape"), platform::encodeTape(t));
    r = replay(path("old.tape"));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("was recorded by version 0.0.1, this is " PLOMBIRA_VERSION),
              std::string::npos)
        << r.err;
    EXPECT_EQ(replay(path("old.tape"), {"--replay-anyway"}).exitCode, 0);

    // Fifteen bytes end inside the header. The exit code is 2, as for the other refusals, whereas
    // a replay that diverges gives 1.
    writeFile(path("cut.tape"), readFile(path("session.tape")).substr(0, 15));
    r = replay(path("cut.tape"));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, "plombira: " + path("cut.tape") + ": the tape's header is cut short\n");
}

TEST_F(ReplayTest, InfoTurnsTheTapeIntoAnInputThatReachesTheSameState) {
    RunResult info =
        run({testsupport::toolBinary(), "replay", "info", path("session.tape"), "--json"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("\"version\":\"" PLOMBIRA_VERSION "\""), std::string::npos);
    EXPECT_NE(info.out.find("\"stages\":[1]"), std::string::npos) << info.out;
    // Return's release is only seen when the game next looks at Return; Right's both ways.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info.out, m, std::regex("\"input\":\\[(.*)\\]")));
    std::string lines = m[1];
    EXPECT_TRUE(std::regex_match(lines, std::regex("\"1700 RETURN down\",\"[0-9]+ RETURN up\","
                                                   "\"7500 RIGHT down\",\"9500 RIGHT up\"")))
        << lines;
    const double durationMs = testsupport::jsonNumber(info.out, "durationMs");
    EXPECT_GT(durationMs, 9500);

    // A screen that waits for a key reads no clock, it only looks at the messages: the
    // duration goes on to the last look.
    platform::Tape waiting = tape();
    ASSERT_EQ(waiting.records.front().a, platform::kTapeNoteClockStart);
    const uint64_t start = static_cast<uint64_t>(waiting.records.front().b);
    platform::TapeRecord look{platform::TapePeek, 0};
    look.pump = start + static_cast<uint64_t>(durationMs + 5000) * 1000;
    waiting.records.push_back(look);
    writeFile(path("waiting.tape"), platform::encodeTape(waiting));
    RunResult waited =
        run({testsupport::toolBinary(), "replay", "info", path("waiting.tape"), "--json"});
    ASSERT_EQ(waited.exitCode, 0) << waited.err;
    EXPECT_EQ(testsupport::jsonNumber(waited.out, "durationMs"), durationMs + 5000) << waited.out;

    std::string input;
    std::regex item("\"([^\"]+)\"");
    for (auto it = std::sregex_iterator(lines.begin(), lines.end(), item);
         it != std::sregex_iterator(); ++it) {
        input += (*it)[1].str() + "\n";
    }
    writeFile(path("from-tape.txt"), input);
    RunResult r = run({testsupport::gameBinary(), "--headless", "--data", path("data"),
                       "--config-dir", path("cfg2"), "--input", path("from-tape.txt"), "--passes",
                       "400", "--state-json", path("from-tape.json")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFile(path("from-tape.json")), readFile(path("recorded.json")));
}

}  // namespace
