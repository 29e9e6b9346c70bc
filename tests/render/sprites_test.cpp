/*
 * Draws small sprite frames into a back buffer of one known colour and reads single pixels back to
 * see where each source pixel landed. Both fixtures fill the same sprite slot before each test and
 * reset it afterwards, one with a colour-keyed image, the other with run-length data. The tests go
 * through drawFrame, drawSprite or the run-length routine itself, plain and mirrored, across the
 * screen edges. The return value is checked apart from the pixels, since a frame can count as
 * visible and still draw nothing.
 */
#include "render/sprites.h"

#include <gtest/gtest.h>

#include "assets/asset_fixtures.h"
#include "assets/sprites.h"
#include "render/layers.h"

namespace {

constexpr int kSlot = 5;
constexpr uint16_t kBackground = 0x1111;

// Source pixel of image column c, row r: never 0 except column 5, which is keyed out.
uint16_t sourcePixel(int c, int r) {
    // The row sits in the high byte and the column plus one in the low byte, so column 0 of row 0
    // is 1 and not the key. Column 16 of row 17 gives 0x1111, the same as kBackground, so a probe
    // there proves nothing.
    return c == 5 ? 0 : static_cast<uint16_t>((r << 8) | (c + 1));
}

// Slot with one 32 x 32 frame that covers its whole image, keyed on 0.
class SpriteDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetSpriteSet(kSlot);
        SpriteSet& set = spriteSets[kSlot];
        set.loaded = 1;
        set.image = createImageSurface(32, 32);
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 32; ++c) set.image->row(r)[c] = sourcePixel(c, r);
        setSourceColourKey(set.image, 0);
        set.frameCount = 1;
        set.frameRects[0] = {0, 0, 32, 32};
        set.frameWidths[0] = set.frameHeights[0] = 32;
    }
    void TearDown() override { resetSpriteSet(kSlot); }
    fixtures::BackBuffer back{kBackground};
};

struct Probe {
    int sx, sy;    // screen pixel
    int col, row;  // source pixel expected there; col < 0: background
};

// The result is 1 when some part of the frame's box is on the screen and 0 when none is.
struct ClipCase {
    int x, y, mirrored, result;
    std::vector<Probe> probes;
};

// Mirrored, screen column sx shows source column 31 - (sx - x). With x = -10, column 0 shows 21
// and column 21 shows 0; with x = 620, the last column, 639, shows 12. Clipping on the left
// therefore removes the high source columns, not the low ones.
TEST_F(SpriteDrawTest, ImageFramesClipOnEveryEdgeInBothFacings) {
    const ClipCase cases[] = {
        {-31, 0, 0, 1, {{0, 0, 31, 0}, {1, 0, -1, 0}}},
        {-32, 0, 0, 0, {{0, 0, -1, 0}}},
        {620, 10, 0, 1, {{620, 10, 0, 0}, {639, 10, 19, 0}}},  // cut to 20 columns
        {608, 0, 0, 1, {{608, 0, 0, 0}, {639, 31, 31, 31}}},   // touching the right edge
        {100, -5, 0, 1, {{100, 0, 0, 5}, {100, 26, 0, 31}, {100, 27, -1, 0}}},
        {100, 470, 0, 1, {{101, 470, 1, 0}, {101, 479, 1, 9}}},
        {100, 100, 0, 1, {{100, 100, 0, 0}, {105, 100, -1, 0}, {131, 131, 31, 31}}},
        {-10, 0, 1, 1, {{0, 0, 21, 0}, {21, 0, 0, 0}, {22, 0, -1, 0}}},
        {620, 0, 1, 1, {{620, 0, 31, 0}, {639, 0, 12, 0}}},
        {100, 100, 1, 1, {{100, 100, 31, 0}, {131, 100, 0, 0}, {126, 100, -1, 0}}},
        {100, -5, 1, 1, {{100, 0, 31, 5}, {131, 26, 0, 31}}},
        {100, 470, 1, 1, {{131, 479, 0, 9}}},
        {640, 0, 1, 0, {{639, 0, -1, 0}}},
        {0, 480, 0, 0, {}},
        {0, -32, 0, 0, {}},
    };
    for (const ClipCase& c : cases) {
        // Wiped for each case, or pixels from the one before could satisfy a probe or spoil a
        // background check.
        for (uint16_t& p : display.backBuffer->pixels) p = kBackground;
        EXPECT_EQ(drawFrame(kSlot, c.x, c.y, 0, c.mirrored), c.result)
            << c.x << "," << c.y << " mirrored " << c.mirrored;
        for (const Probe& p : c.probes) {
            uint16_t want = p.col < 0 ? kBackground : sourcePixel(p.col, p.row);
            EXPECT_EQ(back.at(p.sx, p.sy), want)
                << "frame at " << c.x << "," << c.y << " mirrored " << c.mirrored << ", screen "
                << p.sx << "," << p.sy;
        }
    }
}

TEST_F(SpriteDrawTest, FramesBeyondTheTablesAndMissingImagesDrawNothing) {
    EXPECT_EQ(drawFrame(kSlot, 10, 10, 1, 0), 0);
    EXPECT_EQ(drawFrame(kSlot, 10, 10, -1, 0), 0);
    EXPECT_EQ(drawFrame(100, 10, 10, 0, 0), 0);
    SpriteSet& set = spriteSets[kSlot];
    // The frame's width and height are still 32, so it counts as visible, but the copy refuses a
    // rectangle that leaves the image.
    set.frameRects[0] = {16, 16, 48, 48};  // runs off the image
    EXPECT_EQ(drawFrame(kSlot, 10, 10, 0, 0), 1);
    releaseSurface(set.image);
    set.frameRects[0] = {0, 0, 32, 32};
    EXPECT_EQ(drawFrame(kSlot, 10, 10, 0, 0), 1) << "visible, but nothing to draw";
    // Visibility comes from the frame's size, not its image: -40 + 32 is still left of the screen,
    // so the answer is 0 even with the surface released.
    EXPECT_EQ(drawFrame(kSlot, -40, 10, 0, 0), 0);
    for (uint16_t p : display.backBuffer->pixels) ASSERT_EQ(p, kBackground);
}

TEST_F(SpriteDrawTest, DrawSpriteLooksUpTheStepOfTheAction) {
    SpriteSet& set = spriteSets[kSlot];
    set.stepCount = 10;
    set.steps[9] = {0, 3, 4};
    set.actionCount = 2;
    // The action's steps start at table entry 7, so step 2 is entry 9: frame 0 moved by (3, 4),
    // which puts its corner at (53, 64). Step 3 would be entry 10 of a table of 10, and step -8
    // entry -1.
    set.actions[1] = {3, 7};
    EXPECT_EQ(drawSprite(50, 60, kSlot, 1, 2), 1);
    EXPECT_EQ(back.at(53, 64), sourcePixel(0, 0));
    EXPECT_EQ(back.at(52, 64), kBackground);
    EXPECT_EQ(drawSprite(50, 60, kSlot, 1, 3), 0) << "step 10 is past the table";
    EXPECT_EQ(drawSprite(50, 60, kSlot, 2, 0), 0);
    EXPECT_EQ(drawSprite(50, 60, kSlot, 1, -8), 0);
}

class RunLengthDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetSpriteSet(kSlot);
        // 3 rows, width 6: row 0 has pixels at columns 0-1 and 4; row 1 is empty; row 2 has
        // column 5.
        frame = fixtures::rleFrame({{{0, {0xA0, 0xA1}}, {4, {0xA4}}}, {}, {{10, {0xC5}}}});
        SpriteSet& set = spriteSets[kSlot];
        set.loaded = 1;
        set.setKind = kind;
        set.frameCount = 1;
        set.frameWidths[0] = 6;
        set.frameHeights[0] = 3;
        set.frameData.assign(frame.begin(), frame.end());
        set.dataSize = static_cast<int32_t>(frame.size());
        set.frameOffsets[0] = 0;
    }
    void TearDown() override { resetSpriteSet(kSlot); }
    int kind = kSetKindRunLength;
    // The encoded frame, kept beside the set's copy so that a test can pass it on directly. Skips
    // count bytes from the end of the previous run: after columns 0-1, a skip of 4 leads to column
    // 4.
    std::string frame;
    fixtures::BackBuffer back{kBackground};
};

// Mirrored, source column c lands on x + 5 - c. At x = 636, column 4 goes to 637 while columns 0
// and 1 go to 641 and 640, off the screen.
TEST_F(RunLengthDrawTest, PlainAndMirroredColumnsAndClipping) {
    struct Case {
        int x, y, mirrored, result;
        std::vector<std::pair<int, uint16_t>> row0;  // screen column -> pixel, on screen row y
    } cases[] = {
        {10, 20, 0, 1, {{10, 0xA0}, {11, 0xA1}, {12, kBackground}, {14, 0xA4}}},
        {10, 20, 1, 1, {{15, 0xA0}, {14, 0xA1}, {11, 0xA4}, {10, kBackground}}},
        {-1, 20, 0, 1, {{0, 0xA1}, {3, 0xA4}}},
        {-1, 20, 1, 1, {{4, 0xA0}, {3, 0xA1}, {0, 0xA4}}},
        {636, 20, 0, 1, {{636, 0xA0}, {637, 0xA1}, {639, kBackground}}},
        {636, 20, 1, 1, {{637, 0xA4}, {639, kBackground}, {638, kBackground}}},
        {-6, 20, 0, 0, {}},
        {640, 20, 1, 0, {}},
    };
    for (const Case& c : cases) {
        for (uint16_t& p : display.backBuffer->pixels) p = kBackground;
        EXPECT_EQ(drawFrame(kSlot, c.x, c.y, 0, c.mirrored), c.result) << c.x;
        for (auto [sx, want] : c.row0)
            EXPECT_EQ(back.at(sx, c.y), want)
                << "x " << c.x << " mirrored " << c.mirrored << " column " << sx;
    }
}

// Runs longer than a vector of pixels, mirrored and cut by either screen edge: every column
// of the row is where the frame puts it, and nothing else moved.
TEST_F(RunLengthDrawTest, LongMirroredRunsAreReversedWhole) {
    // The run fills columns 2 to 38 of 40, so the margins differ, two columns and one, and a
    // mirror off by a column shows up.
    constexpr int kWidth = 40, kFirst = 2, kRun = 37;
    std::vector<uint16_t> run;
    for (int k = 0; k < kRun; ++k) run.push_back(static_cast<uint16_t>(0x100 + k));
    frame = fixtures::rleFrame({{{2 * kFirst, run}}});
    SpriteSet& set = spriteSets[kSlot];
    set.frameWidths[0] = kWidth;
    set.frameHeights[0] = 1;
    set.frameData.assign(frame.begin(), frame.end());
    set.dataSize = static_cast<int32_t>(frame.size());
    // At -1 the mirrored run begins exactly on screen column 0 and at 601 it ends on 638, so both
    // stay whole; the other positions past an edge cut it. At -30 only its first eight pixels
    // remain, on columns 7 down to 0.
    for (int x : {100, -1, -9, -30, 601, 610, 630}) {
        for (uint16_t& p : display.backBuffer->pixels) p = kBackground;
        ASSERT_EQ(drawFrame(kSlot, x, 20, 0, 1), 1) << x;
        for (int sx = 0; sx < 640; ++sx) {
            const int k = x + kWidth - 1 - kFirst - sx;  // the run pixel mirrored onto sx
            const uint16_t want = k >= 0 && k < kRun ? run[k] : kBackground;
            ASSERT_EQ(back.at(sx, 20), want) << "x " << x << " column " << sx;
        }
    }
}

TEST_F(RunLengthDrawTest, RowsOutsideTheClipAreWalkedNotDrawn) {
    // Rows differ in encoded length, so rows 0 and 1 must be read through to find row 2.
    EXPECT_EQ(drawFrame(kSlot, 10, -2, 0, 0), 1);
    EXPECT_EQ(back.at(15, 0), 0xC5) << "row 2 lands on screen row 0";
    EXPECT_EQ(back.at(10, 0), kBackground);
    for (uint16_t& p : display.backBuffer->pixels) p = kBackground;
    EXPECT_EQ(drawFrame(kSlot, 10, 479, 0, 0), 1);
    EXPECT_EQ(back.at(10, 479), 0xA0);
    // A smaller clip rectangle cuts the segment, never the buffer around it.
    setClipRect(11, 0, 14, 479);
    for (uint16_t& p : display.backBuffer->pixels) p = kBackground;
    drawFrame(kSlot, 10, 100, 0, 0);
    EXPECT_EQ(back.at(10, 100), kBackground);
    EXPECT_EQ(back.at(11, 100), 0xA1);
    EXPECT_EQ(back.at(14, 100), 0xA4);
}

TEST_F(RunLengthDrawTest, TruncatedFrameDataStopsTheWalk) {
    // The run-length routine is called directly here, so the test itself must hold the lock that
    // its drawing needs.
    ASSERT_EQ(lockBackBuffer(), 1);
    const auto* bytes = reinterpret_cast<const uint8_t*>(frame.data());
    for (size_t n = 0; n <= frame.size(); ++n) {
        for (uint16_t& p : display.backBuffer->pixels) p = kBackground;
        // Only the plain call can reach (15, 12); the mirrored one puts that pixel at column 10.
        // It must stay background until the very last byte is there.
        drawRunLengthFrame(10, 10, bytes, n, 6, 0);
        drawRunLengthFrame(10, 10, bytes, n, 6, 1);
        EXPECT_EQ(back.at(15, 12), n == frame.size() ? 0xC5 : kBackground) << n;
    }
    unlockBackBuffer();
}

class HiddenSetTest : public RunLengthDrawTest {
  protected:
    void SetUp() override {
        // Must come before the base SetUp, which copies kind into the set.
        kind = kSetKindHidden;
        RunLengthDrawTest::SetUp();
    }
};

TEST_F(HiddenSetTest, KindTwoIsNeverDrawn) {
    EXPECT_EQ(drawFrame(kSlot, 10, 20, 0, 0), 1);
    EXPECT_EQ(drawFrame(kSlot, 10, 20, 0, 1), 1);
    // No visibility test either: the answer is 1 wherever the frame would be.
    EXPECT_EQ(drawFrame(kSlot, 700, 20, 0, 0), 1);
    EXPECT_EQ(drawFrame(kSlot, -50, -50, 0, 1), 1);
    for (uint16_t p : display.backBuffer->pixels) ASSERT_EQ(p, kBackground);
}

}  // namespace
