// The browser build's data set (plombira-tool build --web): the desktop's files unchanged, and
// a recording of each piece that lasts exactly to the end of its last event, so the page's
// music ends, and loops, where the desktop's does.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/synth.h"
#include "tools/content_fixture.h"

namespace {

namespace fs = std::filesystem;

class WebDataSet : public ::testing::Test {
  protected:
    void SetUp() override {
        if (platform::findSoundfont().empty()) GTEST_SKIP() << "no General MIDI soundfont";
        // Two seconds at 120 beats a minute: four quarter notes, the last one sounding to the
        // end of the piece.
        f.write(
            "tune.score",
            "file TUNE.MSD\ntempo 120\nloop 0\ntrack lead channel 1 program 1\n  o4 l4 c d e f\n");
        f.write("s.sfx", "sound S.WAV\n  duration 0.02\nend\n");
    }
    testsupport::RunResult build(const std::string& out, bool web) {
        std::vector<std::string> args{testsupport::toolBinary(), "build", f.content(), out};
        if (web) args.push_back("--web");
        return testsupport::run(args);
    }
    // Every file below `root` but the build's state, by its path below `root`.
    static std::map<std::string, std::string> files(const std::string& root) {
        std::map<std::string, std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (!e.is_regular_file() || e.path().filename() == ".plombira-build") continue;
            found[fs::relative(e.path(), root).string()] = testsupport::readFile(e.path().string());
        }
        return found;
    }
    ContentFixture f;
};

TEST_F(WebDataSet, HoldsTheDesktopsFilesAndARecordingThatEndsWithThePiece) {
    const std::string desktop = f.dir.file("desktop"), web = f.dir.file("web");
    ASSERT_EQ(build(desktop, false).exitCode, 0);
    auto result = build(web, true);
    ASSERT_EQ(result.exitCode, 0) << result.err;

    std::map<std::string, std::string> desktopFiles = files(desktop), webFiles = files(web);
    ASSERT_TRUE(webFiles.count("music/TUNE.ogg"));
    webFiles.erase("music/TUNE.ogg");
    EXPECT_EQ(webFiles, desktopFiles);

    SF_INFO info{};
    SNDFILE* sf = sf_open((web + "/music/TUNE.ogg").c_str(), SFM_READ, &info);
    ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
    sf_close(sf);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 2);
    // The end is heard at the mixer's block of 512 frames that holds it: no tail after it.
    EXPECT_GE(info.frames, 2 * 44100);
    EXPECT_LT(info.frames, 2 * 44100 + 512);
}

TEST_F(WebDataSet, BuildingTheOtherKindIntoAFolderAddsOrRemovesTheRecordings) {
    const std::string out = f.dir.file("out");
    ASSERT_EQ(build(out, false).exitCode, 0);
    auto web = build(out, true);
    EXPECT_EQ(web.out, "build: 1 built, 1 up to date, 0 failed\n");
    EXPECT_TRUE(fs::exists(out + "/music/TUNE.ogg"));
    EXPECT_EQ(build(out, true).out, "build: 0 built, 2 up to date, 0 failed\n");
    auto desktop = build(out, false);
    EXPECT_EQ(desktop.out, "build: 1 built, 1 up to date, 0 failed, 1 stale outputs removed\n");
    EXPECT_FALSE(fs::exists(out + "/music/TUNE.ogg"));
    EXPECT_TRUE(fs::exists(out + "/music/TUNE.MSD"));
}

}  // namespace
