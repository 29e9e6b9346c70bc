// The build driver: incremental rebuilds by content hash, stale outputs, and errors reported
// as file:line with a failing exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tools/content_fixture.h"

namespace {

// Runs the content build on small source trees and checks its summary line, exit code, error text
// and written files. SetUp gives the fixture three targets: two picture lists, each drawing on its
// own art program, and one sound source. Most BuildDriver tests call summary() first to get
// outputs and a state file, then change a source, an output or that state and compare the counts
// of the next build. Builds expected to fail go through f.build() directly, because summary()
// demands exit code 0. The table test at the end stands apart from the fixture class and makes a
// fresh ContentFixture for each case.
class BuildDriver : public ::testing::Test {
  protected:
    // Five files are written besides the legend, but the counts below come to three: the .pix
    // programs are not targets themselves and are read through the picture lists that name them.
    void SetUp() override {
        f.writeLegend();
        f.write("art/a.pix", "legend legend.txt\ngrid a\nrg\nend\n");
        f.write("art/b.pix", "legend legend.txt\ngrid b\nwk\nend\n");
        f.write("a.pictures.json",
                R"({"pictures": [{"file": "A.HDR", "picture": "art/a.pix:a"}]})");
        f.write("b.pictures.json",
                R"({"pictures": [{"file": "B.HDR", "picture": "art/b.pix:b"}]})");
        // The sound reads no legend, which makes it the target that must stay up to date when the
        // legend changes.
        f.write("s.sfx", "sound S.WAV\n  duration 0.02\nend\n");
    }
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function returning void.
    // After a failed build the text still comes back, so the caller's comparison shows the counts
    // as well.
    std::string summary() {
        auto r = f.build();
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }
    ContentFixture f;
};

TEST_F(BuildDriver, SecondRunRebuildsNothingAndEditsRebuildTheirTargets) {
    EXPECT_EQ(summary(), "build: 3 built, 0 up to date, 0 failed\n");
    EXPECT_EQ(summary(), "build: 0 built, 3 up to date, 0 failed\n");

    // A change to a file a target reads through another (the shared legend) rebuilds every
    // target that reads it, and only those.
    f.write("art/legend.txt", "r #ff0000\ng #00ff00\nw #fefefe\nk #222034\n");
    EXPECT_EQ(summary(), "build: 2 built, 1 up to date, 0 failed\n");
    // Swapping wk to kw touches b's art alone: one target rebuilds, while a.pictures.json and the
    // sound stay.
    f.write("art/b.pix", "legend legend.txt\ngrid b\nkw\nend\n");
    EXPECT_EQ(summary(), "build: 1 built, 2 up to date, 0 failed\n");

    // A missing or hand-edited output is written again.
    std::filesystem::remove(f.out() + "/DATA/A.HDR");
    testsupport::writeFile(f.out() + "/SOUND/S.WAV", "edited");
    EXPECT_EQ(summary(), "build: 2 built, 1 up to date, 0 failed\n");
    EXPECT_NE(f.output("DATA/A.HDR"), "");
    // A WAV file starts with the bytes RIFF; the hand-edited text would give "edit" here.
    EXPECT_EQ(f.output("SOUND/S.WAV").substr(0, 4), "RIFF");
}

TEST_F(BuildDriver, ASourceThatWritesNothingIsUpToDateToo) {
    // A source holding just a comment still counts as a target, hence four built although no
    // fourth output is named.
    f.write("later.sfx", "# the sounds of the next stage go here\n");
    EXPECT_EQ(summary(), "build: 4 built, 0 up to date, 0 failed\n");
    // Having no output must not look like having a missing one, or this run would report 1 built,
    // 3 up to date.
    EXPECT_EQ(summary(), "build: 0 built, 4 up to date, 0 failed\n");
}

TEST_F(BuildDriver, AStateThatDoesNotListTheTargetsOwnSourceDoesNotKeepIt) {
    summary();
    // The target's lines without its dependencies and outputs, as a damaged file may hold.
    std::string kept, line;
    std::istringstream state(testsupport::readFile(f.out() + "/.plombira-build"));
    // A record runs from one "target" line to the next, so this flag holds from the s.sfx line
    // until another target begins.
    bool inSounds = false;
    while (std::getline(state, line)) {
        if (line.rfind("target\t", 0) == 0) inSounds = line.find("s.sfx") != std::string::npos;
        // Other records are copied whole; of the s.sfx record just the "target" line survives.
        // getline drops the newline, so it is put back.
        if (!inSounds || line.rfind("target\t", 0) == 0) kept += line + "\n";
    }
    testsupport::writeFile(f.out() + "/.plombira-build", kept);
    // The cut record no longer mentions this file, so its absence cannot be noticed from the
    // recorded outputs. The rebuild has to follow from the record not listing s.sfx as its own
    // source.
    std::filesystem::remove(f.out() + "/SOUND/S.WAV");
    EXPECT_EQ(summary(), "build: 1 built, 2 up to date, 0 failed\n");
    EXPECT_EQ(f.output("SOUND/S.WAV").substr(0, 4), "RIFF");
}

// A record that lost or spoilt its out line, with its source's hash still right, names no
// output to check: it must be rebuilt, not taken as a target that writes nothing.
TEST_F(BuildDriver, ARecordWhoseLinesChangedIsRebuilt) {
    summary();
    const std::string good = testsupport::readFile(f.out() + "/.plombira-build");
    const size_t at = good.find("out\tSOUND/S.WAV\t");
    // The offsets below are computed from this position, so the test stops here if the line is not
    // found.
    ASSERT_NE(at, std::string::npos) << good;
    // One past the newline, so cutting from at to end removes the whole line and leaves no blank
    // one.
    const size_t end = good.find('\n', at) + 1;
    // In the second variant at + 4 skips "out" and its tab, so the zero byte replaces the first S
    // of SOUND and the length stays the same. The counted string constructor is needed because a
    // "\0" literal would convert to an empty string.
    const std::string damaged[] = {
        good.substr(0, at) + good.substr(end),                                // line gone
        good.substr(0, at + 4) + std::string(1, '\0') + good.substr(at + 5),  // a zero byte
    };
    // Each pass overwrites the whole state, so the two kinds of damage do not add up.
    for (const std::string& state : damaged) {
        testsupport::writeFile(f.out() + "/.plombira-build", state);
        std::filesystem::remove(f.out() + "/SOUND/S.WAV");
        EXPECT_EQ(summary(), "build: 1 built, 2 up to date, 0 failed\n");
        EXPECT_EQ(f.output("SOUND/S.WAV").substr(0, 4), "RIFF");
    }
}

// A stale target's name for a file that another target builds, spelt so that it does not
// match that target's name for it, must not remove the output just built.
TEST_F(BuildDriver, AStaleNameForABuiltOutputDoesNotRemoveIt) {
    summary();
    const std::string good = testsupport::readFile(f.out() + "/.plombira-build");
    // Through this link up/SOUND/S.WAV reaches the very file the sound target writes, though
    // tidying the path as text cannot show it.
    std::filesystem::create_directory_symlink(f.out(), f.out() + "/up");  // OUT_DIR again
    // The first name carries three trailing zero bytes, kept because it is built as a std::string
    // with a count.
    const std::string names[] = {"SOUND/S.WAV" + std::string(3, '\0'),
                                 "SOUND//S.WAV",
                                 "./SOUND/S.WAV",
                                 "SOUND/./S.WAV",
                                 "SOUND/x/../S.WAV",
                                 "up/SOUND/S.WAV"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // gone.sfx has no source in the content tree, so its record is stale and its output is a
        // candidate for removal.
        testsupport::writeFile(f.out() + "/.plombira-build",
                               good + "target\tgone.sfx\nout\t" + name + "\t1\n");
        // Deleting the sound makes its target rebuild in the same run that deals with the stale
        // record, so the file checked below is one just written.
        std::filesystem::remove(f.out() + "/SOUND/S.WAV");
        // The whole line is compared, so a "stale outputs removed" ending, as in the next test,
        // would fail here.
        EXPECT_EQ(summary(), "build: 1 built, 2 up to date, 0 failed\n");
        EXPECT_EQ(f.output("SOUND/S.WAV").substr(0, 4), "RIFF");
    }
}

TEST_F(BuildDriver, OutputsOfRemovedSourcesAreRemoved) {
    summary();
    // art/b.pix stays behind, but no picture list names it any more, so two targets remain.
    std::filesystem::remove(f.content() + "/b.pictures.json");
    EXPECT_EQ(summary(), "build: 0 built, 2 up to date, 0 failed, 1 stale outputs removed\n");
    EXPECT_FALSE(testsupport::fileExists(f.out() + "/DATA/B.HDR"));
    EXPECT_TRUE(testsupport::fileExists(f.out() + "/DATA/A.HDR"));
}

TEST_F(BuildDriver, AFailedTargetKeepsItsLastOutputAndIsRetried) {
    summary();
    // Saved before the source is broken, to show that the failing build leaves the old picture
    // byte for byte.
    std::string before = f.output("DATA/A.HDR");
    f.write("art/a.pix", "legend legend.txt\ngrid a\nrq\nend\n");
    auto r = f.build();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("art/a.pix:3: character 'q' is not in the legend"), std::string::npos)
        << r.err;
    EXPECT_EQ(f.output("DATA/A.HDR"), before);
    EXPECT_EQ(f.build().exitCode, 1);  // still broken: not taken as up to date
    // The repaired row is gr, not the original rg, so the source differs from the last good build
    // and one rebuild is due.
    f.write("art/a.pix", "legend legend.txt\ngrid a\ngr\nend\n");
    EXPECT_EQ(summary(), "build: 1 built, 2 up to date, 0 failed\n");
}

TEST_F(BuildDriver, AnErrorInASharedProgramFailsEveryTargetThatUsesIt) {
    // b.pix reports its error once, while a.pictures.json runs it; b.pictures.json, which takes
    // another picture of it, must not be built from the broken program either, or it would
    // stay "up to date" once nothing else uses b.pix.
    f.write("art/b.pix", "legend legend.txt\ngrid b\nwk\nend\ngrid bad\nq\nend\n");
    f.write("a.pictures.json", R"({"pictures": [{"file": "A.HDR", "picture": "art/b.pix:bad"}]})");
    auto r = f.build();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(f.content() + "/b.pictures.json:1: cannot use"), std::string::npos)
        << r.err;
    // No build succeeded earlier in this test, so there is no older B.HDR that could be found
    // here.
    EXPECT_EQ(f.output("DATA/B.HDR"), "");
    // Now b.pictures.json is the sole user of b.pix, so the program's own error has to surface
    // through it.
    f.write("a.pictures.json", R"({"pictures": [{"file": "A.HDR", "picture": "art/a.pix:a"}]})");
    r = f.build();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("art/b.pix:6: character 'q' is not in the legend"), std::string::npos)
        << r.err;
}

TEST_F(BuildDriver, TwoSourcesWritingOneFileIsAnError) {
    // The new list asks for A.BMP, yet the expected clash is over DATA/A.HDR: sources can collide
    // without spelling the same name.
    f.write("c.pictures.json", R"({"pictures": [{"file": "A.BMP", "picture": "art/b.pix:b"}]})");
    auto r = f.build();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("writes DATA/A.HDR, which"), std::string::npos) << r.err;
}

// Each case: a source file and its text, and the start of the line the build must report.
TEST(BuildErrors, ReportFileAndLine) {
    // The text is a std::string because one case assembles it at run time. The two defaults let a
    // case that needs a single file stop after three values.
    struct Case {
        const char* path;
        std::string text;
        const char* expected;
        const char* otherPath = nullptr;  // a second source the first one refers to
        const char* otherText = nullptr;
    };
    // Several cases sit just past a limit or work by multiplying. The comb is 512 pixels of a
    // 2-pixel dot with one pixel opaque, so 256 runs against 255. Tile number 2147483649 is 1 with
    // the top bit of 32 set. Four nested repeats of 99 would play the note 96059601 times.
    // Unclosed blocks are expected at the line that opens them, not at the end of the file.
    const Case cases[] = {
        {"x.pix", "canvas a 4 4\nrect a 0 0 2 2 Q\n", "x.pix:2: colour 'Q' is not in the legend"},
        {"x.pix", "frobnicate a\n", "x.pix:1: unknown command 'frobnicate'"},
        {"x.pix", "canvas a 4000 4000\n\nscale a 2\n",
         "x.pix:3: the scaled picture would be larger"},
        {"x.pictures.json", "{\"pictures\": [\n  {\"file\": \"X.HDR\"}\n]}",
         "x.pictures.json:2: missing \"picture\""},
        {"x.pictures.json", "{\"pictures\": [\n  {\"file\": \"X.HDR\",, }\n]}",
         "x.pictures.json:2: expected a member name"},
        {"x.sprite.json",
         "{\"file\": \"X.SPR\", \"kind\": 1, \"frames\": {},\n \"actions\": {\"0\": [\n  "
         "\"nope\"]}}",
         "x.sprite.json:3: no frame named 'nope'"},
        {"x.sprite.json",
         "{\"file\": \"X.SPR\", \"kind\": 1, \"frames\": {\n \"ok\": \"s.pix:ok\",\n \"comb\": "
         "\"s.pix:comb\"},\n \"actions\": {\"0\": [\"comb\"]}}",
         "x.sprite.json:3: frame 'comb' has a row of more than 255 opaque runs", "s.pix",
         "key r #ff0000\ncanvas ok 1 1 r\ncanvas dot 2 1\nrect dot 0 0 1 1 r\n"
         "canvas comb 512 1\ntile comb dot 0 0 512 1\n"},
        {"x.sprite.json",
         "{\"file\": \"X.SPR\", \"kind\": 1, \"frames\": {},\n \"include\": [\"s.pix:e*\"], "
         "\"actions\": {\"0\": [\"empty\"]}}",
         "x.sprite.json:2: frame 'empty' must be 1x1 to 640x480 pixels", "s.pix",
         "grid empty\nend\n"},
        {"x.sprite.json", "{\"file\": \"X.SPR\",\n \"kind\": 3, \"frames\": {}, \"actions\": {}}",
         "x.sprite.json:2: value 3 is outside 0..2"},
        {"x.sprite.json",
         "{\"file\": \"X.SPR\",\n \"kind\": 1e30, \"frames\": {}, \"actions\": {}}",
         "x.sprite.json:2: value 1e+30 is outside 0..2"},
        {"x.sprite.json",
         "{\"file\": \"X.SPR\", \"kind\": 0,\n \"image\": \"X.PNG\", \"frames\": {}, \"actions\": "
         "{}}",
         "x.sprite.json:2: \"image\" must be NAME.BMP or NAME.img"},
        {"x.sprite.json",
         "{\"file\": \"X.SPR\", \"kind\": 1,\n \"anchor\": \"middle\", \"frames\": {}, "
         "\"actions\": {}}",
         "x.sprite.json:2: anchor must be"},
        {"x.tiles.json",
         "{\"file\": \"X.TIL\", \"image\": \"X.BMP\", \"tiles\": [\n {\"terrain\": 256}]}",
         "x.tiles.json:2: value 256 is outside 0..255"},
        {"x.tiles.json",
         "{\"file\": \"X.TIL\", \"image\": \"X.BMP\",\n \"tiles\": [\n {\"terrain\": 1}]}",
         "x.tiles.json:3: tile 0 has no \"picture\""},
        {"x.tiles.json",
         "{\"file\": \"X.TIL\", \"image\": \"X.BMP\", \"columns\": 1, \"tileHeight\": 256,\n "
         "\"tiles\": [" +
             [] {
                 std::string tiles = "{}";
                 // One tile to start with and 256 more make 257; in one column at 256 pixels each
                 // that is the 65792 the message must name.
                 for (int i = 1; i < 257; ++i) tiles += ", {}";
                 return tiles;
             }() +
             "]}",
         "x.tiles.json:2: the tiles need a sheet 65792 pixels tall"},
        {"x.grid", "file X.MAP\nlayer 2\n..\n.Q\nend\n", "x.grid:4: character 'Q' has no key"},
        {"x.grid", "file X.MAP\nkey # 1\nlayer 2\n#\nend\nobject kind=10 speed=3\n",
         "x.grid:6: 'speed' is not an object record field"},
        {"x.grid", "file X.MAP\nkey # 1\nlayer 2\n##\nend\nsize 300 300\n",
         "x.grid:6: 'size' must come before the layers"},
        {"x.grid", "file X.MAP\nlayer 2\n.\nend\nobject x=3\n",
         "x.grid:5: an object needs a 'kind'"},
        {"x.tmj",
         "{\"width\": 1, \"height\": 1,\n \"properties\": [{\"name\": \"file\", \"value\": "
         "\"X.MAP\"}],\n \"layers\": "
         "[{\"type\": \"tilelayer\",\n \"data\": [\n 2147483649]}]}",
         "x.tmj:5: flipped or rotated tiles"},
        {"x.tmj",
         "{\"width\": 1, \"height\": 1,\n \"properties\": [{\"name\": \"file\", \"value\": "
         "\"X.MAP\"}],\n \"layers\": [\n {\"type\": \"tilelayer\", \"chunks\": []}]}",
         "x.tmj:4: save tile layers as CSV or base64"},
        {"x.tmj",
         "{\"width\": 1, \"height\": 1,\n \"properties\": [{\"name\": \"file\", \"value\": "
         "\"X.MAP\"}],\n \"layers\": [\n {\"type\": \"group\", \"layers\": [{\"type\": "
         "\"tilelayer\", \"data\": [1]}]}]}",
         "x.tmj:4: layer groups are not read"},
        {"x.sfx", "sound A.WAV\n  wave organ\nend\n", "x.sfx:2: wave sine"},
        {"x.sfx", "sound A.WAV\n  duration 0.1\n  arpeggio 12 0 4 1e300\nend\n",
         "x.sfx:3: arpeggio RATE SEMITONES"},
        {"x.sfx", "sound A.WAV\n  duration 0.1\n", "x.sfx:1: sound without an 'end' line"},
        {"x.score", "file X.MSD\ntrack a channel 1\n  c4 d4\n  e4 q\n",
         "x.score:4: track a: unexpected 'q'"},
        {"x.score", "file X.MSD\ntrack a\n  c4 [d4\n  e4\n", "x.score:3: track a: '[' without ']'"},
        {"x.score", "file X.MSD\nloop 99\ntrack a\n  c4\n",
         "x.score:2: the loop point lies after the end"},
        {"x.score", "file X.MSD\nloop 1e300\ntrack a\n  c4\n",
         "x.score:2: the loop point lies after the end"},
        {"x.score", "file X.MSD\ntempo 900\n", "x.score:2: tempo 20 to 400"},
        {"x.score", "file X.MSD\ntrack a\n  [[[[c16]99]99]99]99\n",
         "x.score:3: track a: the score repeats too much"},
        {"x.project.json",
         "{\"file\": \"X.PRJ\", \"tileset\": \"T.TIL\", \"map\": \"M.MAP\",\n \"sprites\": "
         "[\"A-NAME-TOO-LONG.SPR\"], \"terrainLayer\": 2, \"script\": \"x.s\"}",
         "x.project.json:2: 'A-NAME-TOO-LONG.SPR' is neither"},
        {"x.project.json",
         "{\"file\": \"X.PRJ\", \"tileset\": \"T.TIL\", \"map\": \"M.MAP\",\n \"sprites\": "
         "[\"s.sprite.json\"], \"terrainLayer\": 2, \"script\": \"x.s\"}",
         "x.project.json:2: 's.sprite.json' writes 'A-NAME-TOO-LONG.SPR'", "s.sprite.json",
         "{\"file\": \"A-NAME-TOO-LONG.SPR\", \"frames\": {}, \"actions\": {}}"},
    };
    for (const Case& c : cases) {
        // A new tree per case keeps one case's broken source from adding errors to the next.
        ContentFixture f;
        f.write(c.path, c.text);
        if (c.otherPath) f.write(c.otherPath, c.otherText);
        // A .pix file is read when something refers to it, so these cases get a picture list that
        // does. The check looks at c.path alone: where s.pix is the second file, the sprite source
        // already refers to it.
        if (std::string(c.path).find(".pix") != std::string::npos)
            f.write("p.pictures.json",
                    R"({"pictures": [{"file": "P.HDR", "picture": "x.pix:a"}]})");
        auto r = f.build();
        EXPECT_EQ(r.exitCode, 1) << c.path << ": " << c.text;
        // Messages carry the path with the content directory in front. The search accepts any text
        // before and after, so a case fixes just the file, the line and the start of the message.
        std::string want = f.content() + "/" + c.expected;
        EXPECT_NE(r.err.find(want), std::string::npos) << "want: " << want << "\ngot: " << r.err;
    }
}

}  // namespace
