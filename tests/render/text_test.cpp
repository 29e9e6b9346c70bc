#include "render/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "assets/asset_fixtures.h"
#include "assets/sprites.h"
#include "world/progress.h"

namespace {

constexpr uint16_t kBackground = 0x1111;
constexpr int kDigitFrames = 11;  // '0'..'9' and ':'
constexpr int kIconFrame = 11;    // lives, special stock, caption
constexpr int kBarFrame = 12;     // energy bar frame
constexpr int kFillFrame = 13;    // energy bar fill

// "TEXT.SPR" stand-in: digit n is a (n + 2)-wide block of colour 0x100 + n; the fill is a
// 200-wide block of colour 0xF0F; the bar frame sits 10 rows lower (its step's dy) so the fill
// can be seen on its own.
class HudTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetSpriteSet(kTextSpriteSlot);
        SpriteSet& set = spriteSets[kTextSpriteSlot];
        set.loaded = 1;
        set.image = createImageSurface(512, 8);
        int left = 0;
        auto addFrame = [&](int f, int w, uint16_t colour) {
            set.frameRects[f] = {left, 0, left + w, 4};
            set.frameWidths[f] = w;
            set.frameHeights[f] = 4;
            for (int y = 0; y < 4; ++y)
                for (int x = left; x < left + w; ++x) set.image->row(y)[x] = colour;
            left += w;
        };
        for (int n = 0; n < kDigitFrames; ++n) addFrame(n, n + 2, static_cast<uint16_t>(0x100 + n));
        addFrame(kIconFrame, 3, 0x222);
        addFrame(kBarFrame, 2, 0x333);
        addFrame(kFillFrame, 200, 0xF0F);
        setSourceColourKey(set.image, 0);
        set.frameCount = 14;
        // Steps: 0..10 digits; 11 icon (dx 1, dy 2); 12 bar; 13 fill.
        for (int n = 0; n < kDigitFrames; ++n) set.steps[n] = {n, 0, 0};
        set.steps[11] = {kIconFrame, 1, 2};
        set.steps[12] = {kBarFrame, 0, 10};
        set.steps[13] = {kFillFrame, 0, 0};
        set.stepCount = 14;
        set.actionCount = 9;
        for (int a : {1, 3}) set.actions[a] = {10, 0};
        for (int a : {2, 6, 8}) set.actions[a] = {1, 11};
        set.actions[7] = {2, 12};
        progress = GameProgress{};
    }
    void TearDown() override {
        resetSpriteSet(kTextSpriteSlot);
        progress = GameProgress{};
    }
    // Colour of screen row y from column x0 on, as a run-length string "colour*count ...".
    std::string runs(int x0, int x1, int y) {
        std::string out;
        uint16_t cur = back.at(x0, y);
        int n = 0;
        for (int x = x0; x <= x1; ++x) {
            uint16_t p = back.at(x, y);
            if (p != cur) {
                out += std::to_string(cur) + "*" + std::to_string(n) + " ";
                cur = p;
                n = 0;
            }
            ++n;
        }
        return out + std::to_string(cur) + "*" + std::to_string(n);
    }
    fixtures::BackBuffer back{kBackground};
};

TEST_F(HudTest, DigitsPackByTheWidthOfEachFrame) {
    EXPECT_EQ(drawSpriteText(140, 10, 3, "%d", 1234), 4);
    // '1' is 3 wide, '2' 4, '3' 5, '4' 6.
    EXPECT_EQ(runs(139, 158, 10), "4369*1 257*3 258*4 259*5 260*6 4369*1");
}

TEST_F(HudTest, CharactersBelowZeroAreSkippedWithoutMovingThePen) {
    EXPECT_EQ(drawSpriteText(400, 200, 1, "%2d", 5), 2);
    EXPECT_EQ(back.at(400, 200), 0x105);
    EXPECT_EQ(back.at(399, 200), kBackground);
    for (uint16_t& p : display.backBuffer->pixels) p = kBackground;
    EXPECT_EQ(drawSpriteText(10, 50, 1, "%s", "-1 \xB0:0"), 6);
    // '-', ' ' and 0xB0 are skipped; ':' is step 10 (12 wide).
    EXPECT_EQ(runs(10, 30, 50), "257*3 266*12 256*2 4369*4");
}

TEST_F(HudTest, TextLongerThanTheBufferIsCut) {
    std::string longText(400, '0');
    EXPECT_EQ(drawSpriteText(0, 100, 1, "%s", longText.c_str()), 255);
}

TEST_F(HudTest, EnergyFillIsTwoPixelsPerWholePoint) {
    struct Case {
        double energy;
        int rectWidth, width;  // of the fill's source rectangle, and as seen on screen
    } cases[] = {{37.9, 74, 74}, {99.0, 198, 198}, {0.5, 0, 0},
                 {0.0, 0, 0},    {-12.0, -24, 0},  {std::nan(""), 0, 0}};
    for (const Case& c : cases) {
        for (uint16_t& p : display.backBuffer->pixels) p = kBackground;
        drawHud(progress.lives, progress.specialStock, progress.score, c.energy);
        const ScreenRect& r = spriteSets[kTextSpriteSlot].frameRects[kFillFrame];
        EXPECT_EQ(r.right - r.left, c.rectWidth) << c.energy;
        EXPECT_EQ(back.at(400, 442), c.width ? 0xF0F : kBackground) << c.energy;
        if (c.width) {
            EXPECT_EQ(back.at(400 + c.width - 1, 442), 0xF0F) << c.energy;
        }
        EXPECT_EQ(back.at(400 + c.width, 442), kBackground) << c.energy;
    }
}

TEST_F(HudTest, IconsScoreAndTheAnimationStep) {
    progress.lives = 3;
    progress.specialStock = 2;
    progress.score = 0;
    hudAnimStep = 0;
    // Special icons use step hudAnimStep of action 8; give steps 1 and 2 their own frames.
    SpriteSet& set = spriteSets[kTextSpriteSlot];
    set.actions[8] = {3, 0};  // steps 0, 1, 2: digits 0, 1, 2 stand in for the animation
    const int expectStep[] = {0, 1, 2, 0, 1};
    for (int frame = 0; frame < 5; ++frame) {
        for (uint16_t& p : display.backBuffer->pixels) p = kBackground;
        EXPECT_EQ(hudAnimStep, expectStep[frame]);
        drawHud(progress.lives, progress.specialStock, progress.score, 50);
        EXPECT_EQ(back.at(30, 460), 0x100 + expectStep[frame]);
        EXPECT_EQ(back.at(65, 460), 0x100 + expectStep[frame]);
        EXPECT_EQ(back.at(100, 460), kBackground) << "only two in stock";
    }
    // Lives at 350 + 40 i, with the step's offset (1, 2).
    EXPECT_EQ(back.at(351, 12), 0x222);
    EXPECT_EQ(back.at(431, 12), 0x222);
    EXPECT_EQ(back.at(471, 12), kBackground);
    EXPECT_EQ(back.at(71, 12), 0x222) << "score caption";
    EXPECT_EQ(back.at(140, 10), 0x100) << "score 0 is one digit";
    EXPECT_EQ(back.at(142, 10), kBackground);
    EXPECT_EQ(back.at(400, 450), 0x333) << "bar frame";
}

}  // namespace
