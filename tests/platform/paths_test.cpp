#include <gtest/gtest.h>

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
    EXPECT_TRUE(platform::readGameFile("DATA//STAGE02.PRJ", text));
    EXPECT_EQ(text, "contents");
    EXPECT_FALSE(platform::readGameFile("DATA//MISSING.PRJ", text));
    EXPECT_FALSE(platform::readGameFile("../data/Stage02.prj", text));
    platform::configure(platform::Options{});
}

}  // namespace
