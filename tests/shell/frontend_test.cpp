// The screens' two effects and their loops, on the headless platform with pictures made in the
// test.  The menus' keys are played through the real binary in tests/e2e/frontend_test.cpp.
#include "shell/frontend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/asset_fixtures.h"
#include "assets/images.h"
#include "assets/sprites.h"
#include "audio/audio_fixtures.h"
#include "audio/sound.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/display.h"
#include "render/layers.h"
#include "script/project_fixture.h"
#include "shell/driver.h"
#include "shell/window.h"
#include "world/progress.h"

namespace {

// A distinct, never-black value for every pixel of a 640 x 480 picture.
uint16_t patternAt(int x, int y) {
    return static_cast<uint16_t>(1 + (x + 640 * y) % 65000);
}

class FrontEndScreenTest : public testsupport::ProjectTest {
  protected:
    void SetUp() override {
        ProjectTest::SetUp();
        platform::headless::reset();
        platform::clearMessages();
        ASSERT_TRUE(platform::createWindow("PLOMBIRA GAME", 640, 480));
        ASSERT_TRUE(openDisplay(640, 480, 16));
        setClipRect(0, 0, 639, 479);
        picture_ = createImageSurface(640, 480);
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) picture_->row(y)[x] = patternAt(x, y);
        }
    }
    void TearDown() override {
        releaseSurface(picture_);
        releaseImageSlots();
        releaseSpriteSets();
        releaseEverything();
        resetDisplaySurfaces();
        setClipRect(0, 0, 639, 479);
        driverOptions = DriverOptions{};
        ProjectTest::TearDown();
    }
    // Presented frames between two readings of the virtual clock (flips run at 60 Hz).
    static int framesSince(uint64_t start) {
        return static_cast<int>((platform::headless::now() - start) * 60 / 1000000);
    }
    static uint16_t front(int x, int y) { return display.primary->row(y)[x]; }

    Surface* picture_ = nullptr;
};

TEST_F(FrontEndScreenTest, TheWipeSlidesThePictureInIn91FramesAndOutIn79) {
    present(1);  // on the 60 Hz grid from here
    uint64_t start = platform::headless::now();
    EXPECT_EQ(wipeTransition(20, picture_, 0), 1);
    EXPECT_EQ(framesSince(start), 91);
    for (const auto& [x, y] : {std::pair{0, 0}, {639, 0}, {320, 240}, {0, 479}, {639, 479}}) {
        EXPECT_EQ(front(x, y), patternAt(x, y)) << x << "," << y;
    }

    start = platform::headless::now();
    EXPECT_EQ(wipeTransition(20, picture_, 1), 1);
    EXPECT_EQ(framesSince(start), 79);
    for (const auto& [x, y] : {std::pair{0, 0}, {639, 0}, {320, 240}, {0, 479}, {639, 479}}) {
        EXPECT_EQ(front(x, y), 0) << x << "," << y;
    }
}

TEST_F(FrontEndScreenTest, BandHeightsOutsideTenTo480StillFinishTheWipe) {
    // 0 would divide by zero and heights below 10 need more than the 48 bands there are.
    for (int height : {0, -5, 3, 10, 480, 100000}) {
        SCOPED_TRACE(height);
        EXPECT_EQ(wipeTransition(height, picture_, 0), 1);
        EXPECT_EQ(front(320, 240), patternAt(320, 240));
        EXPECT_EQ(wipeTransition(height, picture_, 1), 1);
        EXPECT_EQ(front(320, 240), 0);
    }
}

TEST_F(FrontEndScreenTest, TheBackdropIsDrawnWrappedFromItsOffsetsWhichThenMoveOnAndWrap) {
    setSourceColourKey(picture_, 0);
    const struct {
        int x, y, nextX, nextY;
    } cases[] = {{0, 0, 1, 1},   {1, 1, 2, 2},   {300, 200, 301, 201},
                 {639, 0, 0, 1}, {0, 479, 1, 0}, {639, 479, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        backdrop = BackdropScroll{c.x, c.y};
        fillBackBuffer(0);
        drawScrollingBackdrop(picture_);
        int wrong = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (display.backBuffer->row(y)[x] != patternAt((x + c.x) % 640, (y + c.y) % 480))
                    ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(backdrop.backdropX, c.nextX);
        EXPECT_EQ(backdrop.backdropY, c.nextY);
    }
}

TEST_F(FrontEndScreenTest, TheBackdropScrollCarriesOnFromOneScreenToTheNext) {
    // Unattended, each backdrop screen draws one frame before it answers.
    backdrop = BackdropScroll{100, 50};
    showStaffRoll();
    EXPECT_EQ(backdrop.backdropX, 101);
    EXPECT_EQ(backdrop.backdropY, 51);
    showLoadScreen();
    showContinueScreen();
    EXPECT_EQ(backdrop.backdropX, 103);
    EXPECT_EQ(backdrop.backdropY, 53);
}

TEST_F(FrontEndScreenTest, CopiesAreClippedToTheClipRectangle) {
    setClipRect(100, 50, 539, 429);
    const struct {
        ScreenRect source;
        int x, y;
    } cases[] = {
        {{0, 0, 640, 480}, -30, -20},  // over every edge
        {{0, 0, 640, 480}, 200, 100},  // off the right and bottom
        {{0, 0, 50, 40}, 20, 10},      // wholly above and left of the clip rectangle
        {{0, 0, 640, 480}, 640, 0},    // wholly to the right
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        fillBackBuffer(0);
        copyImageRect(c.source, c.x, c.y, picture_, 0);
        int wrong = 0;
        for (int y = 0; y < 480; ++y) {
            for (int x = 0; x < 640; ++x) {
                const int sx = x - c.x + c.source.left, sy = y - c.y + c.source.top;
                const bool inside = x >= 100 && x <= 539 && y >= 50 && y <= 429 &&
                                    sx >= c.source.left && sx < c.source.right &&
                                    sy >= c.source.top && sy < c.source.bottom;
                if (display.backBuffer->row(y)[x] != (inside ? patternAt(sx, sy) : 0)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(FrontEndScreenTest, TheContinueScreenGivesUpUnattendedOrTakesTheAnswerOption) {
    for (const auto& [option, answer] : {std::pair{-1, 1}, {0, 0}, {1, 1}}) {
        SCOPED_TRACE(option);
        driverOptions.continueAnswer = option;
        EXPECT_EQ(showContinueScreen(), answer);
    }
}

TEST_F(FrontEndScreenTest, EveryScreenLeavesEveryImageSpriteAndSoundSlotEmpty) {
    // A plain picture under every name the screens read, and a sprite set they never load
    // left in a slot: all of it must be gone when a screen returns.
    const std::string raw(640 * 3, '\x40');
    std::string rows;
    for (int y = 0; y < 480; ++y) rows += fixtures::pcxEncode(raw);
    const std::string hdr = fixtures::hdrFile(640, 480, 640, rows);
    for (const char* name :
         {"TITLE", "LOAD", "CONTINUE", "STAFF", "end-grp", "rotate", "rotate2"}) {
        writeRaw(std::string(name) + ".HDR", hdr);
    }
    writeRaw("KEEP.SPR", fixtures::sprFile(0, "TITLE.BMP", {{{0, 0, 10, 10}, 10, 10}}));
    // The menu sounds in both spellings, and sound taken as available, so the menus really
    // fill their two slots.
    const std::string wave = audiofixture::wave16(1, 22050, std::vector<int16_t>(200, 1000));
    for (const char* name : {"MOVE.wsw", "CLICK.wsw", "MOVE.WAV", "CLICK.WAV"}) {
        testsupport::writeFile(data_.file(std::string("SOUND/") + name), wave);
    }
    soundBank.soundAvailable = 1;
    progress.bestStage = 3;

    const struct {
        const char* name;
        int (*show)();
        int result;
    } screens[] = {{"title", showTitleMenu, 0},
                   {"load", showLoadScreen, 0},
                   {"continue", showContinueScreen, 1},
                   {"staff", showStaffRoll, 1},
                   {"ending", showEnding, 1}};
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(loadImageIntoSlot(5, "TITLE.BMP"), 1);
        loadSpriteSet(7, "KEEP.SPR");
        ASSERT_EQ(spriteSets[7].loaded, 1);
        EXPECT_EQ(s.show(), s.result);
        for (Surface* slot : imageSlots.slots) EXPECT_EQ(slot, nullptr);
        for (const SpriteSet& set : spriteSets) EXPECT_EQ(set.loaded, 0);
        for (SoundObject* sound : soundBank.fixedSounds) EXPECT_EQ(sound, nullptr);
    }
    soundBank.soundAvailable = 0;
    EXPECT_EQ(progress.stage, 0);  // the load screen was left
}

TEST_F(FrontEndScreenTest, AQuitMessageEndsEveryScreenAtOnceAndLeavesTheStageAlone) {
    progress.bestStage = 5;
    const struct {
        const char* name;
        int (*show)();
    } screens[] = {{"title", showTitleMenu},
                   {"load", showLoadScreen},
                   {"continue", showContinueScreen},
                   {"staff", showStaffRoll},
                   {"ending", showEnding}};
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        resetDriverState();
        progress.stage = 4;
        platform::postQuit(7);
        const uint64_t start = platform::headless::now();
        s.show();
        EXPECT_TRUE(driverState.programEnded);
        EXPECT_EQ(driverState.exitCode, 7);
        // Taken before the wipe's first frame: nothing presented, no closing pause.
        EXPECT_EQ(platform::headless::now(), start);
        // Only ESC clears the stage on the load screen; a quit is not a choice.
        EXPECT_EQ(progress.stage, 4);
    }
}

}  // namespace
