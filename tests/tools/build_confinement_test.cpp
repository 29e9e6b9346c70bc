// The content build touches only its own folders: references stay inside CONTENT_DIR, the
// state file cannot make it read or delete anything else, and a write that fails (a full
// disk) fails the target and leaves the previous output in place.
#include <gtest/gtest.h>

#include <filesystem>

#include "tools/content_fixture.h"

namespace {

namespace fs = std::filesystem;
using testsupport::fileExists;
using testsupport::readFile;
using testsupport::writeFile;

// A WAVE file the game's reader accepts: 16-bit PCM mono with two samples.
std::string pcmWave() {
    std::string fmt = std::string("fmt \x10\0\0\0", 8);
    const uint8_t body[16] = {1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0};
    fmt.append(reinterpret_cast<const char*>(body), 16);
    std::string riff = "WAVE" + fmt + std::string("data\4\0\0\0\1\0\2\0", 12);
    std::string size(4, '\0');
    for (int i = 0; i < 4; ++i) size[size_t(i)] = char((riff.size() >> (8 * i)) & 0xFF);
    return "RIFF" + size + riff;
}

// Each case names a file outside the content folder that would be read; the build must refuse
// it at the line naming it, and build nothing from it.
TEST(BuildConfinement, ReferencesOutsideTheContentFolderAreRefused) {
    struct Case {
        const char* path;
        std::string text;
        std::string expected;  // after "CONTENT/"
    };
    // A copied sound's file is reported at its `copy` line.
    const Case cases[] = {
        {"x.sfx", "sound A.WAV\n  copy ../outside/rec.wav\nend\n",
         "x.sfx:2: '../outside/rec.wav' is outside the content folder"},
        {"sub/x.sfx", "# a comment\nsound A.WAV\n  copy ../../outside/rec.wav\nend\n",
         "sub/x.sfx:3: '../../outside/rec.wav' is outside the content folder"},
        {"x.sfx", "sound A.WAV\n  copy @/rec.wav\nend\n",
         "x.sfx:2: '@/rec.wav' is an absolute path"},
        // A link inside the content folder that leads out of it leaves it too.
        {"x.sfx", "sound A.WAV\n  copy link/rec.wav\nend\n",
         "x.sfx:2: 'link/rec.wav' is outside the content folder"},
        {"x.pictures.json",
         "{\"pictures\": [\n {\"file\": \"X.HDR\", \"picture\": \"../outside/o.pix:a\"}]}",
         "x.pictures.json:2: '../outside/o.pix' is outside the content folder"},
        {"x.pictures.json",
         "{\"pictures\": [\n {\"file\": \"X.HDR\", \"picture\": \"@/o.pix:a\"}]}",
         "x.pictures.json:2: '@/o.pix' is an absolute path"},
        {"o.pix", "\nlegend ../outside/legend.txt\ngrid a\nr\nend\n",
         "o.pix:2: '../outside/legend.txt' is outside the content folder"},
        {"o.pix", "include ../outside/o.pix\n", "o.pix:1: '../outside/o.pix' is outside"},
    };
    for (const Case& c : cases) {
        ContentFixture f;
        const std::string out = f.dir.file("outside");
        writeFile(out + "/rec.wav", pcmWave());
        writeFile(out + "/legend.txt", "r #ff0000\n");
        writeFile(out + "/o.pix", "key r #ff0000\ngrid a\nr\nend\n");
        fs::create_directories(f.content());
        fs::create_directory_symlink(out, f.content() + "/link");
        std::string text = c.text, expected = c.expected;
        for (std::string* s : {&text, &expected})
            for (size_t at; (at = s->find('@')) != std::string::npos;) s->replace(at, 1, out);
        f.write(c.path, text);
        if (std::string(c.path) == "o.pix")
            f.write("p.pictures.json",
                    R"({"pictures": [{"file": "P.HDR", "picture": "o.pix:a"}]})");
        auto r = f.build();
        EXPECT_EQ(r.exitCode, 1) << c.path << ": " << text << "\n" << r.err;
        std::string want = f.content() + "/" + expected;
        EXPECT_NE(r.err.find(want), std::string::npos) << "want: " << want << "\ngot: " << r.err;
        EXPECT_EQ(f.output("SOUND/A.WAV"), "");
        EXPECT_EQ(f.output("DATA/X.HDR"), "");
    }
}

TEST(BuildConfinement, ParentStepsThatStayInsideAreFine) {
    ContentFixture f;
    f.write("rec.wav", pcmWave());
    f.write("sub/deeper/x.sfx", "sound A.WAV\n  copy ../../rec.wav\nend\n");
    auto r = f.build();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(f.output("SOUND/A.WAV"), pcmWave());
}

class BuildState : public ::testing::Test {
  protected:
    void SetUp() override {
        f.write("s.sfx", "sound S.WAV\n  duration 0.02\nend\n");
        f.write("t.sfx", "sound T.WAV\n  duration 0.03\nend\n");
        auto r = f.build();
        ASSERT_EQ(r.exitCode, 0) << r.err;
        victim = f.dir.file("victim.txt");
        writeFile(victim, "not the build's");
        writeFile(f.out() + "/keep.txt", "the user's own");
    }
    std::string statePath() const { return f.out() + "/.plombira-build"; }
    // The state file with `lines` appended (each ending in a newline).
    void append(const std::string& lines) const {
        writeFile(statePath(), readFile(statePath()) + lines);
    }
    ContentFixture f;
    std::string victim;
};

// A stale target's outputs are removed, but only names that stay in OUT_DIR: every other entry
// is dropped with a warning and the build goes on.
TEST_F(BuildState, EntriesOutsideTheirFoldersAreDroppedWithAWarning) {
    const std::string gone = f.content() + "/gone.sfx";
    fs::create_directory_symlink(f.dir.path(), f.out() + "/up");
    const std::string entries[] = {
        "out\t../victim.txt\tx",   "out\t" + victim + "\tx", "out\tSOUND/../../victim.txt\tx",
        "out\tup/victim.txt\tx",  // a folder link leading out
        "out\t.plombira-build\tx", "dep\t/dev/zero\tx",      "dep\t" + victim + "\tx",
    };
    for (const std::string& entry : entries) {
        SCOPED_TRACE(entry);
        append("target\t" + gone + "\n" + entry + "\n");
        auto r = f.build();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(readFile(victim), "not the build's");
        EXPECT_TRUE(fileExists(statePath()));
        std::string name = entry.substr(4, entry.rfind('\t') - 4);
        EXPECT_NE(r.err.find(statePath() + ":"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("warning: '" + name + "' is outside"), std::string::npos) << r.err;
    }
    EXPECT_EQ(readFile(f.out() + "/keep.txt"), "the user's own");
}

// A target whose state names something outside is not trusted as up to date: it is rebuilt.
TEST_F(BuildState, ATargetWithADroppedEntryIsRebuilt) {
    append("target\t" + f.content() + "/s.sfx\ndep\t/dev/zero\tmissing\n");
    // The appended block replaces the target's own, so only this one is read for s.sfx.
    auto r = f.build();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "build: 1 built, 1 up to date, 0 failed\n");
}

// An output replaced by a link to a file elsewhere is rebuilt as a file of OUT_DIR; the file the
// link led to is not written.
TEST_F(BuildState, ALinkWhereAnOutputBelongsIsReplacedNotWrittenThrough) {
    const std::string output = f.out() + "/SOUND/S.WAV";
    fs::remove(output);
    fs::create_symlink(victim, output);
    auto r = f.build();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "build: 1 built, 1 up to date, 0 failed\n");
    EXPECT_EQ(readFile(victim), "not the build's");
    EXPECT_FALSE(fs::is_symlink(output));
    EXPECT_EQ(readFile(output).compare(0, 4, "RIFF"), 0);
}

// A state file that does not parse is not trusted at all: everything is rebuilt and nothing is
// removed, not even what it lists.
TEST_F(BuildState, AStateFileThatDoesNotParseIsIgnored) {
    const std::string broken[] = {
        "garbage\n",
        "dep\tstray\tx\n",
        "target\t" + f.content() + "/gone.sfx\nout\tkeep.txt\n",  // no hash
        "target\t" + f.content() + "/gone.sfx\nlink\tkeep.txt\tx\n",
    };
    for (const std::string& text : broken) {
        SCOPED_TRACE(text);
        writeFile(statePath(), "plombira-build 4\n" + text + "target\t" + f.content() +
                                   "/gone.sfx\nout\tkeep.txt\tx\n");
        auto r = f.build();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "build: 2 built, 0 up to date, 0 failed\n");
        EXPECT_NE(r.err.find("everything is rebuilt"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(f.out() + "/keep.txt"), "the user's own");
    }
}

// The build run with a file-size limit of 0 sees what it sees on a full disk: every write
// fails, at the write or only at the flush.  Its output goes through pipes, which the limit
// does not touch, to the files the test reads.
testsupport::RunResult buildOnAFullDisk(const ContentFixture& f) {
    return testsupport::run(
        {"/bin/bash", "-c",
         "set -o pipefail; trap '' XFSZ; "
         "{ (ulimit -f 0; exec \"$0\" build \"$1\" \"$2\") 2>&1 1>&3 | cat >&2; } 3>&1 | cat",
         testsupport::toolBinary(), f.content(), f.out()});
}

TEST(BuildWrites, AFullDiskFailsTheTargetAndKeepsTheOldOutput) {
    ContentFixture f;
    f.write("s.sfx", "sound S.WAV\n  duration 0.02\nend\n");
    ASSERT_EQ(f.build().exitCode, 0);
    const std::string before = f.output("SOUND/S.WAV");
    const std::string state = f.output(".plombira-build");
    f.write("s.sfx", "sound S.WAV\n  duration 0.05\nend\n");

    auto r = buildOnAFullDisk(f);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.out, "build: 0 built, 0 up to date, 1 failed\n");
    EXPECT_NE(r.err.find(f.out() + "/SOUND/S.WAV:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("/.plombira-build:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cannot write the build state"), std::string::npos) << r.err;
    EXPECT_EQ(f.output("SOUND/S.WAV"), before);
    EXPECT_EQ(f.output(".plombira-build"), state);
    for (const auto& e : fs::recursive_directory_iterator(f.out()))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();

    // With room again the target is built, not taken for up to date.
    r = f.build();
    EXPECT_EQ(r.out, "build: 1 built, 0 up to date, 0 failed\n") << r.err;
    EXPECT_NE(f.output("SOUND/S.WAV"), before);
}

}  // namespace
