#include "shell/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "support/support.h"
#include "world/progress.h"

namespace {

using testsupport::TempDir;

class SettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Options options;
        options.headless = true;
        // This subdirectory does not exist yet, so createSettingsDirectory() has real work to do.
        options.configDir = dir.path() + "/vemto";
        platform::configure(options);
        createSettingsDirectory();
        resetGameProgress();
    }
    void TearDown() override { platform::configure(platform::Options{}); }

    std::string cfg() const { return dir.path() + "/vemto/vemto.cfg"; }

    TempDir dir;
};

TEST_F(SettingsTest, StartUpCreatesTheDirectoryAndTheFileLivesInIt) {
    struct stat st;
    ASSERT_EQ(stat((dir.path() + "/vemto").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(settingsPath(), cfg());
}

TEST_F(SettingsTest, ReadingTakesADecimalNumberFrom1To10AndElseOne) {
    struct Case {
        std::optional<std::string> content;  // nullopt: no file
        int expected;
    };
    // A number out of range gives 1 and is not clamped: 11 reads as 1, not 10. In the last case
    // the cut falls after the 7, so the result is 7; read whole, 73 would be out of range and give
    // 1.
    const Case cases[] = {
        {std::nullopt, 1},
        {"", 1},
        {"7", 7},
        {"1", 1},
        {"10", 10},  // the limit is 10, not 7
        {"8", 8},
        {"0", 1},
        {"-3", 1},
        {"11", 1},
        {"abc", 1},
        {" 5", 5},
        {"5 abc", 5},
        {"05", 5},
        {"+4", 4},
        {"\n\t6\r\n", 6},
        {"99999999999999999999", 1},
        // Only the first 255 bytes count: the digit as byte 255 is read, as byte 256 it is not.
        {std::string(254, ' ') + "7", 7},
        {std::string(255, ' ') + "7", 1},
        {std::string(254, ' ') + "73", 7},
    };
    for (const Case& c : cases) {
        std::remove(cfg().c_str());
        if (c.content) testsupport::writeFile(cfg(), *c.content);
        // No case expects 99, so a read that leaves the old value in place fails.
        progress.bestStage = 99;
        readSettings();
        EXPECT_EQ(progress.bestStage, c.expected)
            << "content: \"" << (c.content ? c.content->substr(0, 20) : "<no file>") << "\"";
    }
}

TEST_F(SettingsTest, WritingStoresOnlyTheDigits) {
    const int stages[] = {1, 4, 7, 10};
    for (int stage : stages) {
        progress.bestStage = stage;
        writeSettings();
        EXPECT_EQ(testsupport::readFile(cfg()), std::to_string(stage));
    }
    // "05" reads as 5 and is stored back as the single character.
    testsupport::writeFile(cfg(), "05");
    readSettings();
    writeSettings();
    EXPECT_EQ(testsupport::readFile(cfg()), "5");
    EXPECT_FALSE(testsupport::fileExists(cfg() + ".tmp"));
}

TEST_F(SettingsTest, AFailedWriteKeepsTheSavedStage) {
    testsupport::writeFile(cfg(), "3");
    // The temporary file cannot be created where a directory of that name stands.
    ASSERT_EQ(mkdir((cfg() + ".tmp").c_str(), 0755), 0);
    progress.bestStage = 6;
    // The write fails before the saved file is touched, and this failure does not lead to a
    // rewrite in place, unlike the read-only folder further down.
    writeSettings();
    EXPECT_EQ(testsupport::readFile(cfg()), "3");
}

TEST_F(SettingsTest, AWriteProtectedFileReadsAsFirstUse) {
    testsupport::writeFile(cfg(), "6");
    ASSERT_EQ(chmod(cfg().c_str(), 0444), 0);
    // Root would pass every permission check: the scenario runs unprivileged.
    RUN_UNPRIVILEGED_OR_SKIP({dir.path()}, [] {
        readSettings();
        EXPECT_EQ(progress.bestStage, 1);
    });
}

TEST_F(SettingsTest, AWriteProtectedFileIsNotReplaced) {
    // The file cannot be opened for writing, so the stage is not saved; the temporary file
    // must not be renamed over the protected one either.
    testsupport::writeFile(cfg(), "6");
    ASSERT_EQ(chmod(cfg().c_str(), 0444), 0);
    // Root would pass every permission check: the scenario runs unprivileged.
    RUN_UNPRIVILEGED_OR_SKIP({dir.path()}, [this] {
        progress.bestStage = 7;
        writeSettings();
        EXPECT_EQ(testsupport::readFile(cfg()), "6");
        EXPECT_FALSE(testsupport::fileExists(cfg() + ".tmp"));
    });
}

TEST_F(SettingsTest, OnlyARegularFileIsReadAndOnlyItsStart) {
    std::filesystem::create_symlink("/dev/zero", cfg());
    progress.bestStage = 99;
    readSettings();  // read to its end, the device never ends
    EXPECT_EQ(progress.bestStage, 1);
    std::remove(cfg().c_str());

    ASSERT_EQ(mkfifo(cfg().c_str(), 0600), 0);
    progress.bestStage = 99;
    readSettings();  // no writer will ever come: the read must not wait for one
    EXPECT_EQ(progress.bestStage, 1);
    std::remove(cfg().c_str());

    // A megabyte of padding after the digit does not matter, as the number is taken from the first
    // 255 bytes.
    testsupport::writeFile(cfg(), "4" + std::string(1 << 20, ' '));
    readSettings();
    EXPECT_EQ(progress.bestStage, 4);
}

// Renaming a temporary file over the link would turn it into a regular file and leave the target
// at 2, so the write has to go to the resolved path.
TEST_F(SettingsTest, ASymlinkedFileKeepsItsLinkAndTheTargetGetsTheStage) {
    const std::string target = dir.path() + "/elsewhere/real.cfg";
    testsupport::writeFile(target, "2");
    std::filesystem::create_symlink(target, cfg());
    progress.bestStage = 5;
    writeSettings();
    EXPECT_TRUE(std::filesystem::is_symlink(cfg()));
    EXPECT_EQ(testsupport::readFile(target), "5");
    EXPECT_FALSE(testsupport::fileExists(cfg() + ".tmp"));
    EXPECT_FALSE(testsupport::fileExists(target + ".tmp"));
    readSettings();
    EXPECT_EQ(progress.bestStage, 5);
}

TEST_F(SettingsTest, AFolderThatTakesNoNewFilesStillGetsTheFileRewrittenInPlace) {
    testsupport::writeFile(cfg(), "3");
    const std::string folder = dir.path() + "/vemto";
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    // Root would pass every permission check: the scenario runs unprivileged.
    RUN_UNPRIVILEGED_OR_SKIP({dir.path()}, [this] {
        progress.bestStage = 6;
        writeSettings();
        EXPECT_EQ(testsupport::readFile(cfg()), "6");
        EXPECT_FALSE(testsupport::fileExists(cfg() + ".tmp"));
    });
    chmod(folder.c_str(), 0755);
}

TEST_F(SettingsTest, AMissingDirectoryIsNotAnError) {
    platform::Options options;
    options.headless = true;
    // A regular file stands where the directory would be.
    testsupport::writeFile(dir.path() + "/blocked", "x");
    // No path below a regular file can be created or opened, so creating, writing and reading all
    // fail here, quietly. The 4 is lost and the read gives 1.
    options.configDir = dir.path() + "/blocked";
    platform::configure(options);
    createSettingsDirectory();
    progress.bestStage = 4;
    writeSettings();
    readSettings();
    EXPECT_EQ(progress.bestStage, 1);
}

}  // namespace
