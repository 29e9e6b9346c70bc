// The files the game writes on exit (--state-json, --screenshot) reach the disk whole or not
// at all, and a run that could not write them says so in its exit code.
#include <gtest/gtest.h>

#include <string>

#include "support/support.h"

namespace {

using namespace testsupport;

// The game run with a file-size limit of 0, as on a full disk; its output goes through pipes,
// which the limit does not touch.
RunResult gameOnAFullDisk(const TempDir& dir, const std::string& option, const std::string& file) {
    return run({"/bin/bash", "-c",
                "set -o pipefail; trap '' XFSZ; { (ulimit -f 0; exec \"$0\" --headless "
                "--config-dir \"$1\" --data \"$2\" --passes 5 \"$3\" \"$4\") 2>&1 1>&3 | cat >&2; "
                "} 3>&1 | cat",
                gameBinary(), dir.file("config"), dir.file("data"), option, file});
}

TEST(GameFileWrites, AWriteThatFailsKeepsTheOldFileAndFailsTheRun) {
    for (const char* option : {"--state-json", "--screenshot"}) {
        SCOPED_TRACE(option);
        TempDir dir;
        writeFile(dir.file("data/.keep"), "");
        writeFile(dir.file("config/vemto.cfg"), "1");
        const std::string file = dir.file("out/file");
        writeFile(file, "from the last run");

        RunResult r = gameOnAFullDisk(dir, option, file);
        EXPECT_EQ(r.exitCode, 3) << r.err;
        EXPECT_NE(r.err.find("could not write"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(file), "from the last run");
        EXPECT_FALSE(fileExists(file + ".tmp"));

        // With room the file is replaced and the run ends as usual.
        r = run({gameBinary(), "--headless", "--config-dir", dir.file("config"), "--data",
                 dir.file("data"), "--passes", "5", option, file});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(readFile(file), "from the last run");
        EXPECT_FALSE(fileExists(file + ".tmp"));
    }
}

// A folder that cannot take the file leaves nothing behind either.
TEST(GameFileWrites, AMissingFolderFailsTheRun) {
    TempDir dir;
    writeFile(dir.file("data/.keep"), "");
    RunResult r =
        run({gameBinary(), "--headless", "--config-dir", dir.file("config"), "--data",
             dir.file("data"), "--passes", "2", "--state-json", dir.file("no/state.json")});
    EXPECT_EQ(r.exitCode, 3) << r.err;
    EXPECT_FALSE(fileExists(dir.file("no/state.json")));
}

}  // namespace
