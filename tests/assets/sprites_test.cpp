/*
 * Builds sprite, animation and mask files in memory and checks what ends up in one slot of the
 * global sprite set table. Some tests go through loadSpriteSet, which finds the files by name
 * under a temporary data root; others hand the bytes straight to the reader of one file type.
 * Between them they cover optional fields, pixel conversion, table limits and files cut short at
 * any byte. Loading again into the same slot can keep earlier tables, so the fixture resets the
 * slot around each test.
 */
#include "assets/sprites.h"

#include <gtest/gtest.h>

#include "assets/asset_fixtures.h"

using fixtures::aniFile;
using fixtures::put32;
using fixtures::rleFrame;
using fixtures::sprFile;

namespace {

// `set` refers to the global table entry, not a copy, so it shows the effect of each load at once.
// The slot is reset before and after every test, and each test gets its own data root.
class SpriteSetTest : public ::testing::Test {
  protected:
    void SetUp() override { resetSpriteSet(kSlot); }
    void TearDown() override {
        // Releasing drops the pictures but keeps the tables, so the reset has to follow to leave
        // the slot empty.
        releaseSpriteSets();
        resetSpriteSet(kSlot);
    }
    static constexpr int kSlot = 7;
    SpriteSet& set = spriteSets[kSlot];
    fixtures::DataRoot root;
};

const std::vector<fixtures::SprFrame> kTwoFrames = {{{0, 0, 8, 4}, 8, 4}, {{8, 0, 12, 6}, 4, 6}};

TEST_F(SpriteSetTest, KindFieldIsOptional) {
    // With kind -1 the file begins directly with the image name. The reader has to notice this and
    // report the same kind 0 as for the file that states it.
    root.write("data/NOKIND.SPR", sprFile(-1, "hero.pcx", kTwoFrames));
    root.write("data/KIND.SPR", sprFile(0, "hero.pcx", kTwoFrames));
    for (const char* name : {"NOKIND.SPR", "KIND.SPR"}) {
        ASSERT_EQ(loadSpriteSet(kSlot, name), 1) << name;
        EXPECT_EQ(set.loaded, 1);
        EXPECT_EQ(set.setKind, 0);
        EXPECT_STREQ(set.imageName, "hero.pcx");
        EXPECT_EQ(set.frameCount, 2);
        EXPECT_EQ(set.frameRects[1].left, 8);
        EXPECT_EQ(set.frameRects[1].bottom, 6);
        EXPECT_EQ(set.frameWidths[0], 8);
        EXPECT_EQ(set.frameHeights[1], 6);
        EXPECT_EQ(set.image, nullptr) << "a .pcx image name loads no picture";
    }
}

TEST_F(SpriteSetTest, ImageIsChosenByExtension) {
    root.write("DATA/SHEET.HDR", fixtures::hdrFile(2, 1, 2, "\xC6\xF8"));
    std::string raw;
    put32(raw, 3);
    put32(raw, 1);
    raw += std::string("\x01\x00\x02\x00\x03\x00", 6);
    // Here the .img name is opened as it stands, while a .bmp name leads to the .HDR file of the
    // same base name. Letter case differs between names and files on purpose.
    root.write("DATA/pixels.img", raw);
    struct Case {
        const char* imageName;
        int width;  // 0: no image
    } cases[] = {
        {"sheet.bmp", 2}, {"SHEET.BmP", 2}, {"pixels.img", 3}, {"sheet.pcx", 0}, {"sheet", 0}};
    for (const Case& c : cases) {
        // The same slot is loaded for each case without a release between them. The .pcx case
        // follows one that loaded a picture, so its null image also shows that the old picture was
        // dropped.
        root.write("data/S.SPR", sprFile(0, c.imageName, kTwoFrames));
        ASSERT_EQ(loadSpriteSet(kSlot, "S.SPR"), 1);
        if (!c.width) {
            EXPECT_EQ(set.image, nullptr) << c.imageName;
            continue;
        }
        ASSERT_NE(set.image, nullptr) << c.imageName;
        EXPECT_EQ(set.image->width, c.width) << c.imageName;
        EXPECT_TRUE(set.image->hasColourKey);
        EXPECT_EQ(set.image->colourKey, 0);
    }
    releaseSpriteSets();
    EXPECT_EQ(set.image, nullptr);
    EXPECT_EQ(set.loaded, 0);
    EXPECT_EQ(set.frameCount, 2) << "tables outlive the release";
}

TEST_F(SpriteSetTest, RunLengthFramesConvertTo555Once) {
    // Two rows: the first has two pixels after a skip of 0, the second has one pixel after a skip
    // of 2. That puts the three pixels at byte offsets 7, 9 and 16.
    std::string f0 = rleFrame({{{0, {0xFFFF, 0x07E0}}}, {{2, {0xF800}}}});
    std::string data = f0;
    // Frame 1 shares frame 0's data: converting it twice would corrupt it.
    std::string spr = sprFile(1, "", kTwoFrames, data, {0, 0});
    SpriteSet& s = set;
    // The last argument selects the pixel layout: 0 converts the stored pixels to 5-5-5, 1 leaves
    // them as 5-6-5.
    readSpriteFile(s, spr, 0);
    ASSERT_EQ(s.dataSize, static_cast<int32_t>(data.size()));
    auto px = [&](size_t at) {
        return static_cast<uint16_t>(s.frameData[at] | s.frameData[at + 1] << 8);
    };
    // rows(2) segs(1) skip(2) len(2) p0 p1 | segs(1) skip(2) len(2) p0
    EXPECT_EQ(px(7), 0x7FFF);
    // Full green loses its lowest bit, so 0x07E0 becomes 0x03E0. Converting the shared data again
    // for frame 1 would halve green once more, to 0x01E0.
    EXPECT_EQ(px(9), 0x03E0);
    EXPECT_EQ(px(16), 0x7C00);
    EXPECT_EQ(s.frameData[5], 4) << "segment lengths are untouched";
    readSpriteFile(s, spr, 1);
    EXPECT_EQ(px(7), 0xFFFF) << "5-6-5 keeps the stored pixels";
}

TEST_F(SpriteSetTest, ConvertFrameStopsAtTheEndOfItsBytes) {
    std::string f = rleFrame({{{0, {0xFFFF, 0xFFFF, 0xFFFF}}}});
    // Cut inside the second pixel: only whole pixels inside the bytes are converted.
    std::vector<uint8_t> bytes(f.begin(), f.begin() + 10);
    convertFrameTo555(bytes.data(), bytes.size());
    EXPECT_EQ(bytes[7] | bytes[8] << 8, 0x7FFF);
    EXPECT_EQ(bytes[9], 0xFF);
}

TEST_F(SpriteSetTest, ActionsIndexTheStepTable) {
    std::vector<SpriteStep> steps(14);
    // Each dx is ten times its index, so the value identifies the table entry. Action 1 has length
    // 4 and first step 10: its steps 0 to 3 are entries 10 to 13, with dx from 100 to 130.
    for (int i = 0; i < 14; ++i) steps[i] = {i % 2, 10 * i, -i};
    root.write("data/WALK.SPR", sprFile(0, "x.pcx", kTwoFrames));
    root.write("data/WALK.ANI", aniFile(steps, {{1, 0}, {4, 10}}));
    ASSERT_EQ(loadSpriteSet(kSlot, "WALK.SPR"), 1);
    EXPECT_EQ(set.stepCount, 14);
    EXPECT_EQ(set.actionCount, 2);
    for (int s = 0; s < 4; ++s) {
        const SpriteStep* st = spriteStep(set, 1, s);
        ASSERT_NE(st, nullptr);
        EXPECT_EQ(st->dx, 10 * (10 + s));
    }
    EXPECT_EQ(spriteStep(set, 1, 4), nullptr) << "step 14 is past the table";
    EXPECT_EQ(spriteStep(set, 2, 0), nullptr) << "action 2 was never loaded";
    EXPECT_EQ(spriteStep(set, -1, 0), nullptr);
    EXPECT_EQ(spriteStep(set, 0, -1), nullptr);

    // Without an .ANI file the previous steps and actions stay.
    root.write("data/STILL.SPR", sprFile(0, "x.pcx", kTwoFrames));
    ASSERT_EQ(loadSpriteSet(kSlot, "STILL.SPR"), 1);
    EXPECT_EQ(set.actionCount, 2);
    EXPECT_NE(spriteStep(set, 1, 3), nullptr);
}

TEST_F(SpriteSetTest, CountsAboveTheTablesAreRefused) {
    std::string tooManyFrames;
    put32(tooManyFrames, 1);
    tooManyFrames += std::string(14, 'a');
    // The count is refused as a whole, not cut down to the table, yet the set still counts as
    // loaded, with no frames.
    put32(tooManyFrames, 1001);
    readSpriteFile(set, tooManyFrames, 1);
    EXPECT_EQ(set.loaded, 1);
    EXPECT_EQ(set.frameCount, 0);
    EXPECT_TRUE(set.frameData.empty());

    std::string tooManySteps;
    put32(tooManySteps, 1001);
    // 1001 steps of 12 bytes need 12,012 bytes and 20,000 follow, so it is the count that is
    // refused and not a lack of data.
    readAnimationFile(set, tooManySteps + std::string(20000, '\1'));
    EXPECT_EQ(set.stepCount, 0);
    EXPECT_EQ(set.actionCount, 0);

    std::string tooManyActions = aniFile({{0, 0, 0}}, {});
    // Cuts off the action count of zero and puts 101 in its place; the 808 bytes added below are
    // exactly 101 entries of 8. The step read before the bad count is kept.
    tooManyActions.resize(tooManyActions.size() - 4);
    put32(tooManyActions, 101);
    readAnimationFile(set, tooManyActions + std::string(808, '\1'));
    EXPECT_EQ(set.stepCount, 1);
    EXPECT_EQ(set.actionCount, 0);
}

TEST_F(SpriteSetTest, StepOffsetsFarOutsideAnyMapAreSaturatedAtLoad) {
    // The extremes are clamped to plus and minus kMaxStepOffset, and a value exactly at the limit
    // passes unchanged.
    readAnimationFile(set, aniFile({{0, INT32_MAX, INT32_MIN}, {0, -kMaxStepOffset, 5}}, {}));
    ASSERT_EQ(set.stepCount, 2);
    EXPECT_EQ(set.steps[0].dx, kMaxStepOffset);
    EXPECT_EQ(set.steps[0].dy, -kMaxStepOffset);
    EXPECT_EQ(set.steps[1].dx, -kMaxStepOffset);
    EXPECT_EQ(set.steps[1].dy, 5);
}

TEST_F(SpriteSetTest, FrameOffsetsAndDataSizeAreCheckedAgainstTheData) {
    std::string data = rleFrame({{{0, {1}}}});
    std::string spr = sprFile(1, "", {{{}, 1, 1}, {{}, 1, 1}, {{}, 1, 1}}, data,
                              {0, static_cast<int32_t>(data.size()), -4});
    // The data is 9 bytes long, so an offset of 9 already points past its last byte. It is stored
    // as -1, as is the negative one; the frames themselves remain.
    readSpriteFile(set, spr, 1);
    EXPECT_EQ(set.frameCount, 3);
    EXPECT_EQ(set.frameOffsets[0], 0);
    EXPECT_EQ(set.frameOffsets[1], -1);
    EXPECT_EQ(set.frameOffsets[2], -1);

    // A data size larger than the file keeps only what the file holds.
    std::string lying = sprFile(2, "", {{{}, 1, 1}}, "", {});
    // The file ends in its data size, as no offsets were given. That field is replaced by a huge
    // size, followed by one offset and the real data.
    lying.resize(lying.size() - 4);
    put32(lying, 0x7FFFFFFF);
    put32(lying, 0);
    lying += data;
    readSpriteFile(set, lying, 1);
    EXPECT_EQ(set.setKind, 2);
    EXPECT_EQ(set.dataSize, static_cast<int32_t>(data.size()));
    EXPECT_EQ(set.frameData.size(), data.size());
}

TEST_F(SpriteSetTest, MasksStopAtTheFirstShortRead) {
    // Set by hand because no sprite file is read here. The file holds a width, a height and width
    // x height bytes for each mask.
    set.frameCount = 3;
    std::string cbm;
    put32(cbm, 2);
    put32(cbm, 2);
    cbm += std::string("\1\0\0\1", 4);
    put32(cbm, 3);
    put32(cbm, 3);
    cbm += "\1\1";  // 9 bytes announced, 2 held
    readMaskFile(set, cbm);
    EXPECT_EQ(set.masks[0].maskWidth, 2);
    EXPECT_EQ(set.masks[0].maskBytes, (std::vector<uint8_t>{1, 0, 0, 1}));
    EXPECT_TRUE(set.masks[1].maskBytes.empty());
    EXPECT_TRUE(set.masks[2].maskBytes.empty());
}

TEST_F(SpriteSetTest, EveryTruncationOfEveryFileLoads) {
    std::string data = rleFrame({{{0, {1, 2}}, {4, {3}}}, {}}) + rleFrame({{{2, {4}}}});
    std::vector<fixtures::SprFrame> frames = {{{}, 4, 2}, {{}, 2, 1}};
    const std::string spr = sprFile(1, "", frames, data, {0, 17});
    const std::string ani = aniFile({{0, 1, 2}, {1, 3, 4}}, {{2, 0}});
    std::string cbm;
    for (int i = 0; i < 2; ++i) {
        put32(cbm, 2);
        put32(cbm, 1);
        cbm += "\1\1";
    }
    // Length 0 is included: even an empty file gives a return of 1 and a loaded set. The last pass
    // writes the whole file, so the loops below start from a complete T.SPR.
    for (size_t n = 0; n <= spr.size(); ++n) {
        root.write("data/T.SPR", spr.substr(0, n));
        ASSERT_EQ(loadSpriteSet(kSlot, "T.SPR"), 1) << n;
        EXPECT_EQ(set.loaded, 1);
        EXPECT_LE(set.frameData.size(), data.size());
    }
    for (size_t n = 0; n <= ani.size(); ++n) {
        root.write("data/T.ANI", ani.substr(0, n));
        ASSERT_EQ(loadSpriteSet(kSlot, "T.SPR"), 1);
        EXPECT_LE(set.stepCount, 2);
    }
    for (size_t n = 0; n <= cbm.size(); ++n) {
        root.write("data/T.CBM", cbm.substr(0, n));
        ASSERT_EQ(loadSpriteSet(kSlot, "T.SPR"), 1);
    }
    // The last passes wrote complete .ANI and .CBM files, so the full action and second mask must
    // be there in spite of all the short loads before.
    EXPECT_EQ(set.actionCount, 1);
    EXPECT_EQ(set.masks[1].maskBytes.size(), 2u);
}

TEST_F(SpriteSetTest, MissingFileLeavesTheSlotAlone) {
    root.write("data/A.SPR", sprFile(0, "a.pcx", kTwoFrames));
    ASSERT_EQ(loadSpriteSet(kSlot, "A.SPR"), 1);
    EXPECT_EQ(loadSpriteSet(kSlot, "NOPE.SPR"), 0);
    EXPECT_EQ(set.loaded, 1);
    EXPECT_EQ(set.frameCount, 2);
    // The file exists, so it is the slot number that is refused, above the table and below it.
    EXPECT_EQ(loadSpriteSet(100, "A.SPR"), 0);
    EXPECT_EQ(loadSpriteSet(-1, "A.SPR"), 0);
}

}  // namespace
