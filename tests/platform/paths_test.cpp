/*
 * Checks how a game path becomes a host file and how that file is then read, using real files in
 * scratch folders. The first test hands the resolver a root directly. The readGameFile tests take
 * theirs from the process-wide options, so platform::configure has to run before a read, and
 * default options are put back afterwards. That function returns only a bool, so the fixture tells
 * one refusal from another by the verbose log on stderr. The last test reads by host path, with no
 * data root involved.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/platform.h"
#include "support/support.h"

namespace {

TEST(GamePaths, ResolveBelowTheDataRootWithoutCase) {
    testsupport::TempDir root;
    testsupport::writeFile(root.file("DATA/STAGE01.PRJ"), "prj");
    testsupport::writeFile(root.file("Sound/jmp.wsw"), "wav");
    testsupport::writeFile(root.file("MUSIC/music01.msd"), "mid");
    testsupport::writeFile(root.file("Plain.TXT"), "txt");
    const std::string r = root.path();

    struct Case {
        const char* gamePath;
        std::string expected;  // empty: refused
    };
    // Folder and file are matched separately, each taking its spelling on disk: SOUND\JMP.WSW
    // gives Sound/jmp.wsw. Backslashes and doubled slashes count as one separator. The path
    // data\..\x is refused although it would end inside the root, so ".." is rejected wherever it
    // leads.
    const Case cases[] = {
        {"DATA//STAGE01.PRJ", r + "/DATA/STAGE01.PRJ"},
        {"data//stage01.prj", r + "/DATA/STAGE01.PRJ"},
        {"SOUND\\JMP.WSW", r + "/Sound/jmp.wsw"},
        {"SOUND//Jmp.Wsw", r + "/Sound/jmp.wsw"},
        {"music\\MUSIC01.MSD", r + "/MUSIC/music01.msd"},
        {"plain.txt", r + "/Plain.TXT"},
        {"./DATA/STAGE01.PRJ", r + "/DATA/STAGE01.PRJ"},
        // Missing files keep the asked-for spelling below what does exist.
        {"data//NOPE.PRJ", r + "/DATA/NOPE.PRJ"},
        {"NEW/Sub/x.spr", r + "/NEW/Sub/x.spr"},
        // Nothing may leave the data root.
        {"/etc/passwd", ""},
        {"\\windows\\x", ""},
        {"c:/vemto//vemto.cfg", ""},
        {"DATA//../../secret", ""},
        {"..", ""},
        {"data\\..\\x", ""},
        {"", ""},
        {"//", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::resolveGamePathBelow(r, c.gamePath), c.expected) << c.gamePath;
    }
}

TEST(GamePaths, ReadGameFileUsesTheConfiguredRoot) {
    testsupport::TempDir root;
    testsupport::writeFile(root.file("data/Stage02.prj"), "contents");
    platform::Options options;
    options.headless = true;
    options.dataRoot = root.path();
    platform::configure(options);

    std::string text;
    EXPECT_TRUE(platform::readGameFile("DATA//STAGE02.PRJ", text, 100));
    EXPECT_EQ(text, "contents");
    EXPECT_FALSE(platform::readGameFile("DATA//MISSING.PRJ", text, 100));
    EXPECT_FALSE(platform::readGameFile("../data/Stage02.prj", text, 100));
    platform::configure(platform::Options{});
}

// A scratch data root and a folder beside it, with the game's verbose log captured.
class GameFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Written for its folder: mkfifo and the link calls in the tests need data to exist
        // already.
        testsupport::writeFile(root.file("data/x"), "");
        testsupport::writeFile(outside.file("secret.prj"), "secret");
        use(root.path());
    }
    void TearDown() override { platform::configure(platform::Options{}); }
    static void use(const std::string& dataRoot) {
        platform::Options options;
        options.headless = true;
        options.verbose = true;
        options.dataRoot = dataRoot;
        platform::configure(options);
    }
    // Reads with a limit of 8 bytes; returns what the verbose log said about it.
    std::string read(const char* gamePath, bool expected) {
        // The checks below are EXPECTs, so a failure still reaches the end of the capture; gtest
        // allows only one stderr capture at a time.
        testing::internal::CaptureStderr();
        // Filled beforehand so that a refused read has to empty the text, not merely leave it
        // alone.
        std::string text = "stale";
        EXPECT_EQ(platform::readGameFile(gamePath, text, 8), expected) << gamePath;
        if (!expected) {
            EXPECT_EQ(text.size(), 0u) << gamePath;
        }
        return testing::internal::GetCapturedStderr();
    }
    testsupport::TempDir root, outside;
};

TEST_F(GameFileTest, OnlyRegularFilesWithinTheFormatLimitAreRead) {
    // The limit is inclusive: with 8 allowed, eight bytes are read and nine are refused.
    testsupport::writeFile(root.file("data/eight.prj"), "12345678");
    testsupport::writeFile(root.file("data/nine.prj"), "123456789");
    ASSERT_EQ(mkfifo(root.file("data/fifo.prj").c_str(), 0600), 0);
    std::filesystem::create_directory(root.file("data/folder.prj"));
    std::filesystem::create_symlink("/dev/zero", root.file("data/zero.prj"));

    EXPECT_EQ(read("DATA//EIGHT.PRJ", true), "");
    EXPECT_NE(read("DATA//NINE.PRJ", false).find("file too large"), std::string::npos);
    // Neither waits for a writer nor reads forever: both are refused before any read.
    EXPECT_NE(read("DATA//FIFO.PRJ", false).find("not a regular file"), std::string::npos);
    EXPECT_NE(read("DATA//FOLDER.PRJ", false).find("not a regular file"), std::string::npos);
    // This link both leaves the root and names a device, so either reason would do; the test asks
    // only that something is logged.
    EXPECT_FALSE(read("DATA//ZERO.PRJ", false).empty());
    EXPECT_NE(read("DATA//NOPE.PRJ", false).find("missing file"), std::string::npos);
}

TEST_F(GameFileTest, LinksMayNotLeaveTheDataRoot) {
    testsupport::writeFile(root.file("data/real.prj"), "inside");
    std::filesystem::create_symlink(root.file("data/real.prj"), root.file("data/alias.prj"));
    std::filesystem::create_symlink(outside.file("secret.prj"), root.file("data/stage02.prj"));
    // A linked folder puts the escape in the middle of the path, where a check of the last
    // component alone would miss it.
    std::filesystem::create_directory_symlink(outside.path(), root.file("data/sub"));

    EXPECT_EQ(read("DATA//ALIAS.PRJ", true), "");
    const std::string log = read("DATA//STAGE02.PRJ", false);
    EXPECT_NE(log.find("outside the data root"), std::string::npos) << log;
    // The file on disk is stage02.prj, so finding capitals shows that the log gives the name as
    // the game asked for it.
    EXPECT_NE(log.find("STAGE02.PRJ"), std::string::npos) << log;
    EXPECT_FALSE(read("DATA//SUB//SECRET.PRJ", false).empty());

    // A data root that is itself a link is the root.
    const std::string linkedRoot = outside.file("linked-root");
    std::filesystem::create_directory_symlink(root.path(), linkedRoot);
    // The real path of data/real.prj lies under root.path(), not under linked-root, so containment
    // has to be judged from where the root link leads.
    use(linkedRoot);
    EXPECT_EQ(read("DATA//REAL.PRJ", true), "");
    EXPECT_FALSE(read("DATA//STAGE02.PRJ", false).empty());
}

TEST_F(GameFileTest, AFileWithoutReadPermissionIsNotReportedMissing) {
    testsupport::writeFile(root.file("data/locked.prj"), "x");
    // Mode 0 keeps the name visible in its folder while opening it fails, which must be told apart
    // from an absent file.
    ASSERT_EQ(chmod(root.file("data/locked.prj").c_str(), 0), 0);
    // Root would read the file all the same: the scenario runs unprivileged.
    RUN_UNPRIVILEGED_OR_SKIP({root.path()}, [this] {
        const std::string log = read("DATA//LOCKED.PRJ", false);
        EXPECT_NE(log.find("no permission to read"), std::string::npos) << log;
        EXPECT_EQ(log.find("missing"), std::string::npos) << log;
    });
}

TEST(RegularFiles, AreReadUpToTheirLimitOrCutThere) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("f"), "abcdef");
    std::string text;
    EXPECT_EQ(platform::readRegularFile(dir.file("f"), 6, text), platform::FileRead::ok);
    EXPECT_EQ(text, "abcdef");
    EXPECT_EQ(platform::readRegularFile(dir.file("f"), 5, text), platform::FileRead::tooLarge);
    // The last argument turns an excess into a cut: six bytes with a limit of 4 give "abcd" and
    // ok, where the call above reported tooLarge.
    EXPECT_EQ(platform::readRegularFile(dir.file("f"), 4, text, true), platform::FileRead::ok);
    EXPECT_EQ(text, "abcd");
    // Cutting does not admit devices: /dev/zero could supply four bytes at once, yet it is still
    // refused.
    EXPECT_EQ(platform::readRegularFile("/dev/zero", 4, text, true),
              platform::FileRead::notRegular);
    EXPECT_EQ(platform::readRegularFile(dir.file("none"), 4, text), platform::FileRead::missing);
}

}  // namespace
