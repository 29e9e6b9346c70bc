// Sprite sets: frames, actions and steps, run-length data and collision masks, read back with
// the engine's own sprite-set reader.
#include "assets/sprites.h"

#include <gtest/gtest.h>

#include <memory>

#include "assets/images.h"
#include "platform/platform.h"
#include "tools/content_fixture.h"

namespace {

// The opaque pixels of a run-length frame, as a grid of 0/1 (the drawer's reading of it).
std::vector<std::string> opaqueRows(const SpriteSet& set, int frame) {
    const uint8_t* p = set.frameData.data() + set.frameOffsets[frame];
    auto u16 = [&](size_t at) { return uint16_t(p[at] | (p[at + 1] << 8)); };
    size_t at = 0;
    int rows = u16(at);
    at += 2;
    std::vector<std::string> out;
    for (int y = 0; y < rows; ++y) {
        std::string row(size_t(set.frameWidths[frame]), '.');
        int segments = p[at++];
        size_t x = 0;
        for (int s = 0; s < segments; ++s) {
            x += u16(at) / 2;
            int len = u16(at + 2) / 2;
            at += 4;
            for (int i = 0; i < len; ++i, ++x, at += 2) row.at(x) = u16(at) ? '#' : '0';
        }
        out.push_back(row);
    }
    return out;
}

std::unique_ptr<SpriteSet> readBack(const ContentFixture& f, const std::string& base) {
    auto set = std::make_unique<SpriteSet>();
    readSpriteFile(*set, f.output("DATA/" + base + ".SPR"), 1);
    readAnimationFile(*set, f.output("DATA/" + base + ".ANI"));
    readMaskFile(*set, f.output("DATA/" + base + ".CBM"));
    return set;
}

class SpriteBuild : public ::testing::Test {
  protected:
    void SetUp() override {
        f.writeLegend();
        f.write("art/s.pix",
                "legend legend.txt\n"
                "grid corner\n....\n....\n....\n...r\nr...\nend\n"  // 4 x 5, two lone pixels
                "grid bar\nrrrrr\n.....\nz.g.w\nend\n"              // 5 x 3, z keys out
                "for a b\ncopy tint_$ bar\nnext\nrecolour tint_b r g\n");
    }
    ContentFixture f;
};

TEST_F(SpriteBuild, RunLengthSetKeepsFramesStepsActionsAndMasks) {
    f.write("s.sprite.json", R"({
      "file": "S.SPR", "kind": 1, "anchor": "bottom",
      "include": ["art/s.pix:tint_*"],
      "frames": {"corner": {"picture": "art/s.pix:corner", "anchor": [1, 2]},
                 "bar": {"picture": "art/s.pix:bar", "anchor": "top-left"}},
      "substitute": ["tint_a", "tint_b"],
      "actions": {"0": ["corner", {"frame": "bar", "dx": -7, "dy": 9}],
                  "2 4": ["$", "bar"]}
    })");
    auto r = f.build();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto set = readBack(f, "S");
    EXPECT_EQ(set->setKind, 1);
    ASSERT_EQ(set->frameCount, 4);  // the named frames, then the included ones in name order
    EXPECT_EQ(set->frameWidths[0], 4);
    EXPECT_EQ(set->frameHeights[0], 5);
    ASSERT_EQ(set->actionCount, 5);
    struct Expect {
        int action, length, first;
    };
    for (Expect e :
         {Expect{0, 2, 0}, Expect{1, 0, 0}, Expect{2, 2, 2}, Expect{3, 0, 0}, Expect{4, 2, 4}}) {
        EXPECT_EQ(set->actions[e.action].length, e.length) << e.action;
        EXPECT_EQ(set->actions[e.action].first, e.first) << e.action;
    }
    // corner: anchor [1, 2]; bar: explicit offsets; tint_a with the set's bottom anchor (the
    // lowest opaque row of a 5 x 3 picture is row 2, the centre column 2).
    EXPECT_EQ(set->steps[0].frame, 0);
    EXPECT_EQ(set->steps[0].dx, -1);
    EXPECT_EQ(set->steps[0].dy, -2);
    EXPECT_EQ(set->steps[1].frame, 1);
    EXPECT_EQ(set->steps[1].dx, -7);
    EXPECT_EQ(set->steps[1].dy, 9);
    EXPECT_EQ(set->steps[2].frame, 2);
    EXPECT_EQ(set->steps[2].dx, -2);
    EXPECT_EQ(set->steps[2].dy, -2);
    EXPECT_EQ(set->steps[4].frame, 3);  // "$" became tint_b for action 4

    EXPECT_EQ(opaqueRows(*set, 1), (std::vector<std::string>{"#####", ".....", "..#.#"}));
    EXPECT_EQ(opaqueRows(*set, 0),
              (std::vector<std::string>{"....", "....", "....", "...#", "#..."}));
    // The recoloured frame carries green where the original has red.
    const uint8_t* data = set->frameData.data() + set->frameOffsets[3];
    EXPECT_EQ(data[2], 1);                        // one segment in row 0
    EXPECT_EQ(data[7] | (data[8] << 8), 0x07E0);  // its first pixel: pure green

    // Masks at quarter resolution: a cell is 1 when any pixel of its 4 x 4 block is opaque.
    EXPECT_EQ(set->masks[0].maskWidth, 1);
    EXPECT_EQ(set->masks[0].maskHeight, 2);
    EXPECT_EQ(set->masks[0].maskBytes, (std::vector<uint8_t>{1, 1}));
    EXPECT_EQ(set->masks[1].maskWidth, 2);
    EXPECT_EQ(set->masks[1].maskHeight, 1);
    EXPECT_EQ(set->masks[1].maskBytes, (std::vector<uint8_t>{1, 1}));
}

TEST_F(SpriteBuild, MaskCellsFollowTheirBlocks) {
    // 9 x 6: opaque pixels only at (4, 0) and (8, 5): blocks (1, 0) and (2, 1).
    f.write("art/m.pix",
            "legend legend.txt\ngrid "
            "m\n....r....\n.........\n.........\n.........\nz........\n........w\nend\n");
    f.write(
        "m.sprite.json",
        R"({"file": "M.SPR", "kind": 1, "frames": {"m": "art/m.pix:m"}, "actions": {"0": ["m"]}})");
    ASSERT_EQ(f.build().exitCode, 0);
    auto set = readBack(f, "M");
    EXPECT_EQ(set->masks[0].maskWidth, 3);
    EXPECT_EQ(set->masks[0].maskHeight, 2);
    EXPECT_EQ(set->masks[0].maskBytes, (std::vector<uint8_t>{0, 1, 0, 0, 0, 1}));
}

TEST_F(SpriteBuild, ImageSetPacksFramesIntoItsSheet) {
    f.write("t.sprite.json", R"({
      "file": "T.SPR", "kind": 0, "image": "TSHEET.BMP", "anchor": "top-left",
      "frames": {"corner": "art/s.pix:corner", "bar": "art/s.pix:bar"},
      "actions": {"0": ["corner"], "1": ["bar"]}
    })");
    auto r = f.build();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto set = readBack(f, "T");
    EXPECT_EQ(set->setKind, 0);
    EXPECT_STREQ(set->imageName, "TSHEET.BMP");
    ASSERT_EQ(set->frameCount, 2);
    DecodedPicture sheet;
    ASSERT_EQ(decodePicture(f.output("DATA/TSHEET.HDR"), 1, sheet), 1);
    // Each rectangle shows its frame: the bar's first row is red, its keyed pixel black.
    const ScreenRect& bar = set->frameRects[1];
    EXPECT_EQ(bar.right - bar.left, 5);
    EXPECT_EQ(bar.bottom - bar.top, 3);
    auto at = [&](int x, int y) {
        return sheet.pixels[size_t(y) * size_t(sheet.header.width) + size_t(x)];
    };
    EXPECT_EQ(at(bar.left, bar.top), 0xF800);
    EXPECT_EQ(at(bar.left, bar.top + 2), 0);
    const ScreenRect& corner = set->frameRects[0];
    EXPECT_EQ(at(corner.left + 3, corner.top + 3), 0xF800);
    EXPECT_EQ(at(corner.left, corner.top), 0);
}

TEST_F(SpriteBuild, FramesCutFromAPngSheet) {
    // A 4 x 2 sheet: the right half is one frame.
    const uint16_t px[8] = {0xF800, 0xF800, 0, 0x07E0, 0xF800, 0xF800, 0x001F, 0x07E0};
    testsupport::writeFile(f.content() + "/art/sheet.png", "");
    ASSERT_TRUE(platform::writePng(f.content() + "/art/sheet.png", px, 4, 2, 8, true));
    f.write("p.sprite.json", R"({"file": "P.SPR", "kind": 1, "anchor": "top-left",
      "frames": {"right": {"picture": "art/sheet.png", "rect": [2, 0, 2, 2]}}, "actions": {"0": ["right"]}})");
    auto r = f.build();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto set = readBack(f, "P");
    ASSERT_EQ(set->frameCount, 1);
    EXPECT_EQ(set->frameWidths[0], 2);
    EXPECT_EQ(opaqueRows(*set, 0), (std::vector<std::string>{".#", "##"}));
    EXPECT_EQ(set->masks[0].maskBytes, (std::vector<uint8_t>{1}));
}

}  // namespace
