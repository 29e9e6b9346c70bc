// The .pix runner: what each command draws, how loops and includes expand, and where each
// report points.  Pictures are compared as rows of legend characters.
#include "bake/pixel_art.h"

#include <string>
#include <vector>

#include "bake/bake_fixture.h"

namespace {

const char* kLegend = "r #ff0000\ng #00ff00\nb #0000ff\nw #ffffff\nk #000000\n";

// A picture as rows of legend characters: '.' transparent, '?' a colour not in the legend.
std::vector<std::string> rows(const Picture& p) {
    const std::pair<char, Rgba> colours[] = {
        {'r', {255, 0, 0, 255}},     {'g', {0, 255, 0, 255}}, {'b', {0, 0, 255, 255}},
        {'w', {255, 255, 255, 255}}, {'k', {0, 0, 0, 255}},
    };
    std::vector<std::string> out;
    for (int y = 0; y < p.height; ++y) {
        std::string row;
        for (int x = 0; x < p.width; ++x) {
            Rgba c = p.at(x, y);
            char ch = c == Rgba{} ? '.' : '?';
            for (const auto& [k, colour] : colours)
                if (c == colour) ch = k;
            row += ch;
        }
        out.push_back(row);
    }
    return out;
}

class PixelArtTest : public BakeTest {
  protected:
    PixelArtTest() { write("legend.txt", kLegend); }
    // Runs `program` as x.pix, with the shared legend already read.
    const PixelArt* run(const std::string& program) {
        return loadPixelArt(write("x.pix", "legend legend.txt\n" + program));
    }
};

TEST_F(PixelArtTest, CommandsDrawWhatTheySay) {
    struct Case {
        const char* program;
        std::vector<std::string> picture;  // rows of the picture "a"
    };
    const Case cases[] = {
        // Rows may be short: the grid is as wide as its longest row.
        {"grid a\n  rg.\n w\nend\n", {"rg.", "w.."}},
        {"canvas a 3 2 r\n", {"rrr", "rrr"}},
        {"canvas a 2 1\n", {".."}},
        {"key q #00ff00\ncanvas a 1 1 q\n", {"g"}},
        // '#' and six hex digits is a colour; any other word from '#' on is a comment.
        {"canvas a 2 1 #0000ff # #ff0000\n", {"bb"}},
        {"canvas a 4 3\nrect a -1 1 3 5 g\n", {"....", "gg..", "gg.."}},
        {"canvas a 5 5\ndisc a 2 2 2 r\n", {".rrr.", "rrrrr", "rrrrr", "rrrrr", ".rrr."}},
        {"canvas a 5 5\nring a 2 2 2 w\n", {".www.", "w...w", "w...w", "w...w", ".www."}},
        // Ordered dither: each row mixes exactly the two colours by its depth.
        {"canvas a 4 4\ngradient a 0 0 4 4 r g\n", {"rrrr", "rrrr", "grgr", "rgrg"}},
        {"grid a\nrg.\nend\nflip a\n", {".gr"}},
        {"grid a\nrg\nend\nscale a 2\n", {"rrgg", "rrgg"}},
        {"grid a\nr\nend\npad a 1\n", {"...", ".r.", "..."}},
        {"grid a\n...\n.r.\n...\nend\noutline a k\n", {".k.", "krk", ".k."}},
        // Each pixel changes once, by the first pair that matches it.
        {"grid a\nrgb\nend\nrecolour a r g g r\n", {"grb"}},
        {"grid s\nrg\nwb\nend\ncrop a s 1 1 2 2\n", {"b.", ".."}},
        {"canvas a 3 2 w\ngrid s\nr.\n.g\nend\npaste a s 1 0\n", {"wrw", "wwg"}},
        {"canvas a 5 1\ngrid s\nrg\nend\ntile a s 1 0 3 1\n", {".rgr."}},
        // Glyphs are pictures named by a prefix and a character; '_' is a space.
        {"grid gA\nr\nr\nend\ngrid gB\ng\nend\ncanvas a 8 2\ntext a 0 0 g A_B\n",
         {"r......g", "r......."}},
        {"grid gA\nr\nend\ncanvas a 5 1\ntext a 1 0 g AA 2\n", {".r..r"}},
        // A label fits its text with one free pixel around it; no spacing after the last glyph.
        {"grid gA\nr\nr\nend\ngrid gB\ngg\nend\nlabel a g AB 1\n",
         {"......", ".r.gg.", ".r....", "......"}},
        // Centred in the box: an odd leftover pixel goes to the right and the bottom.
        {"canvas a 6 4\ngrid s\nrg\nend\ncentre a s 1 0 5 4\n",
         {"......", "..rg..", "......", "......"}},
        {"grid a\nw.w\nend\nnoise a 0 0 3 1 r 100 7\n", {"r.r"}},
        {"grid a\nw.w\nend\nnoise a 0 0 3 1 r 0 7\n", {"w.w"}},
        {"grid s\nrg\nend\ncopy a s\nflip s\n", {"rg"}},
        {"canvas a 3 1\nfor 0 2\n  rect a $ 0 1 1 g\nnext\n", {"g.g"}},
    };
    for (const Case& c : cases) {
        clearPixelArtCache();
        const PixelArt* art = run(c.program);
        ASSERT_NE(art, nullptr) << c.program << reports();
        auto it = art->pictures.find("a");
        ASSERT_NE(it, art->pictures.end()) << c.program;
        EXPECT_EQ(rows(it->second), c.picture) << c.program;
    }
    EXPECT_EQ(reports(), "");
}

TEST_F(PixelArtTest, NoiseIsTheSameEveryRunAndFollowsItsSeed) {
    const PixelArt* art =
        run("canvas a 16 16 w\nnoise a 0 0 16 16 r 50 1\ncanvas b 16 16 w\nnoise b 0 0 16 16 r 50 "
            "2\n");
    ASSERT_NE(art, nullptr) << reports();
    std::vector<std::string> a = rows(art->pictures.at("a")), b = rows(art->pictures.at("b"));
    clearPixelArtCache();
    const PixelArt* again = run("canvas a 16 16 w\nnoise a 0 0 16 16 r 50 1\n");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(rows(again->pictures.at("a")), a);
    EXPECT_NE(a, b);
    int red = 0;
    for (const std::string& row : a)
        for (char c : row) red += c == 'r';
    EXPECT_GT(red, 64);
    EXPECT_LT(red, 192);
}

TEST_F(PixelArtTest, ReportsPointAtTheirLineAndSomeStopTheProgram) {
    struct Case {
        const char* program;  // after the legend line
        const char* reports;
    };
    const Case cases[] = {
        // Unknown commands are reported and the program goes on...
        {"frob\ncanvas a 1 1\nfrob2\n",
         "x.pix:2: unknown command 'frob'\nx.pix:4: unknown command 'frob2'\n"},
        // ...a command that cannot run stops it.
        {"canvas a 0 1\nfrob\n", "x.pix:2: canvas size must be 1 to 4096\n"},
        {"canvas a 2\n", "x.pix:2: 'canvas' needs more operands\n"},
        {"canvas a x 2\n", "x.pix:2: 'x' is not a whole number\n"},
        {"canvas a 100001 2\n", "x.pix:2: '100001' is not a whole number\n"},
        {"canvas a 2 2 Q\n", "x.pix:2: colour 'Q' is not in the legend\n"},
        {"canvas a 2 2 #zzzzzz\n",
         "x.pix:2: '#zzzzzz' is neither a legend character nor #rrggbb\n"},
        {"key qq #ff0000\n", "x.pix:2: key CHARACTER #rrggbb\n"},
        {"key . #ff0000\n", "x.pix:2: key CHARACTER #rrggbb\n"},
        {"copy a\n", "x.pix:2: copy NAME SOURCE\n"},
        {"copy a s\ncanvas b 1 1\nfrob\n",
         "x.pix:2: no picture named 's'\nx.pix:4: unknown command 'frob'\n"},
        {"crop a s 0 0 0 1\n",
         "x.pix:2: no picture named 's'\nx.pix:2: crop sizes are 1 to 4096\n"},
        {"crop a s 0 0 1 x\n",
         "x.pix:2: 'x' is not a whole number\nx.pix:2: crop NAME SOURCE X Y W H\n"},
        {"paste a s 0 0\n", "x.pix:2: no picture named 'a'\nx.pix:2: no picture named 's'\n"},
        {"canvas a 1 1\npad a 65\n", "x.pix:3: pad NAME 0..64\n"},
        {"canvas a 300 300\nscale a 16\n",
         "x.pix:3: the scaled picture would be larger than 4096 x 4096\n"},
        {"canvas a 1 1\nrecolour a r\n", "x.pix:3: recolour NAME FROM TO [FROM TO ...]\n"},
        {"outline a Q\n", "x.pix:2: no picture named 'a'\n"},
        {"canvas a 1 1\ndisc a 0 0 r w\n",
         "x.pix:3: 'r' is not a whole number\nx.pix:3: disc NAME CX CY R COLOUR\n"},
        {"canvas a 1 1\nrect a 0 0 1 r\n", "x.pix:3: rect NAME X Y W H COLOUR\n"},
        {"canvas a 1 1\ngradient a 0 0 1 1 r\n", "x.pix:3: gradient NAME X Y W H TOP BOTTOM\n"},
        {"canvas a 1 1\nnoise a 0 0 1 1 r x 1\n",
         "x.pix:3: noise NAME X Y W H COLOUR PERCENT SEED\n"},
        {"canvas a 4 1\ngrid gA\nr\nend\ntext a 0 0 g A x\n",
         "x.pix:6: spacing must be a whole number\n"},
        {"canvas a 4 1\ngrid gA\nr\nend\ntext a 0 0 g AB\n", "x.pix:6: no picture named 'gB'\n"},
        {"grid a\nrQ\n.Z\nend\n",
         "x.pix:3: character 'Q' is not in the legend\nx.pix:4: character 'Z' is not in the "
         "legend\n"},
        {"canvas b 1 1\ngrid a\nr\n", "x.pix:3: grid 'a' has no end line\n"},
        {"grid\n", "x.pix:2: grid NAME, then rows, then end\n"},
        {"for\n", "x.pix:2: for NAME [NAME ...], then the body, then next\n"},
        {"for a b\ncanvas $ 1 1\n", "x.pix:2: for without next\n"},
        {"for a\nfor b\nnext\nnext\n", "x.pix:3: 'for' cannot stand inside a for loop\n"},
        {"for a\ngrid b\nend\nnext\n", "x.pix:3: 'grid' cannot stand inside a for loop\n"},
        // A loop body reports at its own line, once for each name.
        {"for p q\n\n$\nnext\nfrob\n",
         "x.pix:4: unknown command 'p'\nx.pix:4: unknown command 'q'\nx.pix:6: unknown command "
         "'frob'\n"},
        {"legend none.txt\n", "x.pix:2: cannot read legend none.txt\n"},
        {"include x.pix\n", "x.pix: includes itself\nx.pix:2: cannot include x.pix\n"},
        {"png a\n", "x.pix:2: png NAME FILE.png\n"},
        {"png a none.png\n", "x.pix:2: cannot read none.png\n"},
    };
    for (const Case& c : cases) {
        clearPixelArtCache();
        clearReports();
        EXPECT_EQ(run(c.program), nullptr) << c.program;
        EXPECT_EQ(reports(), c.reports) << c.program;
    }
}

TEST_F(PixelArtTest, ABudgetStopsAProgramOnceItPaintsTooMuch) {
    struct Budget {
        Budget() { setPixelArtBudget(1000); }
        ~Budget() { setPixelArtBudget(0); }
    } budget;
    // 400 pixels made, then the rect counts its picture before and after: 1200.
    EXPECT_EQ(run("canvas a 20 20 r\nrect a 0 0 20 20 g\nfrob\n"), nullptr);
    EXPECT_EQ(reports(), "x.pix:3: the program paints more than 1000 pixels\n");
    // A loop stops at the first step past it, with one report.
    clearPixelArtCache();
    clearReports();
    EXPECT_EQ(run("canvas a 10 10\nfor 1 2 3 4 5 6 7 8 9\nrect a 0 0 $ $ g\nnext\n"), nullptr);
    EXPECT_EQ(reports(), "x.pix:4: the program paints more than 1000 pixels\n");
    // Pictures pasted as glyphs count too.
    clearPixelArtCache();
    clearReports();
    EXPECT_EQ(run("canvas a 2 2\ncanvas gx 20 20\ntext a 0 0 g xxx\n"), nullptr);
    EXPECT_EQ(reports(), "x.pix:4: the program paints more than 1000 pixels\n");
    // Under it, the program runs as it would without one.
    clearPixelArtCache();
    clearReports();
    const PixelArt* art = run("canvas a 10 10 r\nrect a 0 0 5 5 g\n");
    ASSERT_NE(art, nullptr) << reports();
    EXPECT_EQ(rows(art->pictures.at("a"))[0], "gggggrrrrr");
}

TEST_F(PixelArtTest, LegendFilesAreCheckedLineByLine) {
    write("bad.txt", "r #ff0000 red\n\n# a comment\nrr #00ff00\n. #000000\nq nothing\n");
    EXPECT_EQ(run("legend bad.txt\ncanvas a 1 1 r\n"), nullptr);
    EXPECT_EQ(reports(),
              "bad.txt:4: legend lines are: CHARACTER #rrggbb [name]\n"
              "bad.txt:5: legend lines are: CHARACTER #rrggbb [name]\n"
              "bad.txt:6: legend lines are: CHARACTER #rrggbb [name]\n");
}

TEST_F(PixelArtTest, IncludedPicturesAreCopiesAndEveryFileReadIsADependency) {
    write("parts/base.pix", "legend ../legend.txt\ngrid x\nrg\nend\n");
    const PixelArt* art = run("include parts/base.pix\nflip x\n");
    ASSERT_NE(art, nullptr) << reports();
    EXPECT_EQ(rows(art->pictures.at("x")), std::vector<std::string>{"gr"});
    const PixelArt* base = loadPixelArt(path("parts/base.pix"));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(rows(base->pictures.at("x")), std::vector<std::string>{"rg"});
    const std::set<std::string> expected = {path("x.pix"), path("legend.txt"),
                                            path("parts/base.pix"), path("parts/../legend.txt")};
    EXPECT_EQ(art->dependencies, expected);

    // A cached program still counts, with what it read, for the target that asks for it.
    beginDependencies();
    EXPECT_EQ(loadPixelArt(path("x.pix")), art);
    EXPECT_EQ(currentDependencies(), expected);
}

TEST_F(PixelArtTest, PictureReferencesNameAProgramsPictureOrAPng) {
    ASSERT_NE(run("grid a\nrg\nend\n"), nullptr);
    Picture png(2, 1);
    png.set(0, 0, Rgba{0, 0, 255, 255});
    write("art/broken.png", "not a png");
    ASSERT_TRUE(writePngFile(path("art/p.png"), png));
    const std::string from = path("art/from.json");

    Picture out;
    ASSERT_TRUE(resolvePicture(from, 3, "../x.pix:a", out)) << reports();
    EXPECT_EQ(rows(out), std::vector<std::string>{"rg"});
    ASSERT_TRUE(resolvePicture(from, 3, "p.png", out)) << reports();
    EXPECT_EQ(rows(out), std::vector<std::string>{"b."});

    EXPECT_FALSE(resolvePicture(from, 4, "../x.pix:zz", out));
    EXPECT_FALSE(resolvePicture(from, 5, "none.pix:a", out));
    EXPECT_FALSE(resolvePicture(from, 6, "none.png", out));
    EXPECT_FALSE(resolvePicture(from, 7, "broken.png", out));
    std::string got = reports();
    EXPECT_EQ(got.substr(0, got.find("art/broken.png: ")),
              "art/from.json:4: no picture 'zz' in art/../x.pix\n"
              "art/none.pix: cannot read pixel art\n"
              "art/from.json:5: cannot use art/none.pix\n"
              "art/from.json:6: cannot read art/none.png\n");
    EXPECT_NE(got.find("art/broken.png: cannot read PNG: "), std::string::npos) << got;
}

TEST_F(PixelArtTest, ABrokenProgramIsReportedOnceAndRefusedToEveryUser) {
    ASSERT_EQ(run("frob\n"), nullptr);
    Picture out;
    EXPECT_FALSE(resolvePicture(path("a.json"), 2, "x.pix:a", out));
    EXPECT_FALSE(resolvePicture(path("b.json"), 9, "x.pix:a", out));
    EXPECT_EQ(reports(),
              "x.pix:2: unknown command 'frob'\n"
              "a.json:2: cannot use x.pix\n"
              "b.json:9: cannot use x.pix\n");
}

}  // namespace
