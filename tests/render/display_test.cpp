#include "render/display.h"

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "support/support.h"

namespace {

class Display : public ::testing::Test {
  protected:
    void open(int pixelFormat) {
        platform::Options options;
        options.headless = true;
        options.pixelFormat = pixelFormat;
        platform::configure(options);
        platform::headless::reset();
        resetDisplaySurfaces();
        ASSERT_EQ(openDisplay(640, 480, 16), 1);
    }
    void SetUp() override { open(565); }
    void TearDown() override {
        resetDisplaySurfaces();
        platform::headless::reset();
        platform::clearMessages();
        platform::configure(platform::Options{});
    }
    static uint16_t back(int x, int y) { return display.backBuffer->row(y)[x]; }

    // A 4 x 2 image: row 0 = 1 2 0 3, row 1 = 4 0 5 6; black (0) is its key.
    static Surface* smallImage() {
        Surface* s = createImageSurface(4, 2);
        const uint16_t rows[2][4] = {{1, 2, 0, 3}, {4, 0, 5, 6}};
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) s->row(y)[x] = rows[y][x];
        }
        setSourceColourKey(s, 0);
        return s;
    }
};

TEST_F(Display, ProbeFindsTheLayoutAndPackColourFollowsIt) {
    struct Case {
        int r, g, b;
        uint16_t in565, in555;
    };
    const Case cases[] = {
        {255, 255, 255, 0xFFFF, 0x7FFF}, {0, 255, 0, 0x07E0, 0x03E0},
        {255, 0, 0, 0xF800, 0x7C00},     {0, 0, 0, 0, 0},
        {0, 0, 255, 0x001F, 0x001F},     {7, 3, 7, 0, 0},  // below one step of every channel
    };
    EXPECT_EQ(display.is565, 1);
    for (const Case& c : cases) EXPECT_EQ(packColour(c.r, c.g, c.b), c.in565) << c.r << c.g << c.b;

    open(555);
    EXPECT_EQ(display.is565, 0);
    for (const Case& c : cases) EXPECT_EQ(packColour(c.r, c.g, c.b), c.in555) << c.r << c.g << c.b;

    // The probe's white must not be left in the back buffer.
    EXPECT_EQ(back(0, 0), 0);
    EXPECT_EQ(display.screenWidth, 640);
    EXPECT_EQ(display.colourDepth, 16);
    EXPECT_EQ(display.backRect.right, 640);
    EXPECT_EQ(display.backRect.bottom, 480);
}

TEST_F(Display, FlipSwapsBuffersAndCopyKeepsTheBackBuffer) {
    fillBackBuffer(0x1111);
    present(1);
    fillBackBuffer(0x2222);
    present(1);
    // After a flip the back buffer holds the frame before last.
    EXPECT_EQ(back(5, 5), 0x1111);
    EXPECT_EQ(display.primary->row(5)[5], 0x2222);

    fillBackBuffer(0x3333);
    display.backBuffer->row(479)[639] = 0x4444;
    present(0);
    EXPECT_EQ(back(5, 5), 0x3333);
    EXPECT_EQ(display.primary->row(5)[5], 0x3333);
    EXPECT_EQ(display.primary->row(479)[639], 0x4444);

    // Locking hands out the back buffer itself, at its own pitch.
    lockBackBuffer();
    EXPECT_EQ(display.lockedPixels, display.backBuffer->pixels.data());
    EXPECT_EQ(display.lockedPitch, display.backBuffer->pitch);
    unlockBackBuffer();
}

TEST_F(Display, KeyedCopySkipsTheKeyAndOpaqueCopyDoesNot) {
    Surface* image = smallImage();
    fillBackBuffer(9);
    copyToBackBuffer(10, 20, image, ScreenRect{0, 0, 4, 2}, 1);
    const uint16_t keyed[2][4] = {{1, 2, 9, 3}, {4, 9, 5, 6}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) EXPECT_EQ(back(10 + x, 20 + y), keyed[y][x]) << x << "," << y;
    }
    EXPECT_EQ(back(14, 20), 9);
    EXPECT_EQ(back(9, 20), 9);

    // Part of the image, opaque: black is copied too.
    copyToBackBuffer(100, 100, image, ScreenRect{1, 0, 3, 2}, 0);
    EXPECT_EQ(back(100, 100), 2);
    EXPECT_EQ(back(101, 100), 0);
    EXPECT_EQ(back(100, 101), 0);
    EXPECT_EQ(back(101, 101), 5);
    EXPECT_EQ(back(102, 100), 9);
    releaseSurface(image);
    EXPECT_EQ(image, nullptr);

    // A row long enough for the wide path and its tail, keys scattered over both.
    Surface* wide = createImageSurface(19, 1);
    for (int i = 0; i < 19; ++i) wide->row(0)[i] = i % 3 == 0 ? 0 : static_cast<uint16_t>(i + 1);
    setSourceColourKey(wide, 0);
    copyToBackBuffer(3, 7, wide, ScreenRect{0, 0, 19, 1}, 1);
    for (int i = 0; i < 19; ++i) EXPECT_EQ(back(3 + i, 7), i % 3 == 0 ? 9 : i + 1) << i;
    EXPECT_EQ(back(22, 7), 9);
    releaseSurface(wide);
}

// Keyed rows of every width around the vector width, keys anywhere, from another image (whose
// row may end with an overlapping vector) and from the back buffer itself onto another row.
TEST_F(Display, KeyedRowsOfEveryWidthSkipExactlyTheKey) {
    Surface* image = createImageSurface(41, 1);
    for (int i = 0; i < 41; ++i) image->row(0)[i] = i % 5 == 2 ? 0 : static_cast<uint16_t>(i + 1);
    setSourceColourKey(image, 0);
    for (int width = 1; width <= 41; ++width) {
        fillBackBuffer(9);
        copyToBackBuffer(7, 3, image, ScreenRect{0, 0, width, 1}, 1);
        // The image copied opaque to row 10 (keys and all), then row 10 of the back buffer
        // keyed onto row 30, with the back buffer's key the image's.
        copyToBackBuffer(7, 10, image, ScreenRect{0, 0, width, 1}, 0);
        display.backBuffer->hasColourKey = true;
        display.backBuffer->colourKey = 0;
        copyToBackBuffer(7, 30, display.backBuffer, ScreenRect{7, 10, 7 + width, 11}, 1);
        display.backBuffer->hasColourKey = false;
        for (int i = 0; i < width; ++i) {
            const uint16_t expected = i % 5 == 2 ? 9 : static_cast<uint16_t>(i + 1);
            EXPECT_EQ(back(7 + i, 3), expected) << "width " << width << " at " << i;
            EXPECT_EQ(back(7 + i, 30), expected) << "width " << width << " at " << i;
        }
        EXPECT_EQ(back(6, 3), 9);
        EXPECT_EQ(back(7 + width, 3), 9) << "written past the row, width " << width;
        EXPECT_EQ(back(7 + width, 30), 9) << "written past the row, width " << width;
    }
    releaseSurface(image);
}

TEST_F(Display, CopiesThatDoNotFitCopyNothing) {
    Surface* image = smallImage();
    fillBackBuffer(9);
    const struct {
        int x, y;
        ScreenRect rect;
    } cases[] = {
        {637, 0, {0, 0, 4, 2}},  // past the right edge
        {0, 479, {0, 0, 4, 2}},  // past the bottom
        {-1, 0, {0, 0, 4, 2}},   // left of the screen
        {0, 0, {0, 0, 5, 2}},    // wider than the image
        {0, 0, {2, 0, 2, 2}},    // empty
        {0, 0, {-1, 0, 2, 2}},   // before the image
    };
    for (const auto& c : cases) {
        copyToBackBuffer(c.x, c.y, image, c.rect, 1);
        copyMirroredToBackBuffer(ScreenRect{c.x, c.y, c.x + 4, c.y + 2}, image, c.rect);
    }
    copyToBackBuffer(0, 0, nullptr, ScreenRect{0, 0, 1, 1}, 0);
    for (uint16_t p : display.backBuffer->pixels) ASSERT_EQ(p, 9);
    releaseSurface(image);
}

TEST_F(Display, MirroredCopyIsKeyedAndReversed) {
    Surface* image = smallImage();
    fillBackBuffer(9);
    copyMirroredToBackBuffer(ScreenRect{50, 60, 54, 62}, image, ScreenRect{0, 0, 4, 2});
    const uint16_t mirrored[2][4] = {{3, 9, 2, 1}, {6, 5, 9, 4}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(back(50 + x, 60 + y), mirrored[y][x]) << x << "," << y;
    }
    EXPECT_EQ(back(54, 60), 9);

    // Into a destination twice as wide: each source column twice, still reversed.
    copyMirroredToBackBuffer(ScreenRect{200, 10, 208, 11}, image, ScreenRect{0, 0, 4, 1});
    const uint16_t stretched[8] = {3, 3, 9, 9, 2, 2, 1, 1};
    for (int x = 0; x < 8; ++x) EXPECT_EQ(back(200 + x, 10), stretched[x]) << x;
    releaseSurface(image);
}

TEST_F(Display, MatchColourAndTheColourKey) {
    Surface* image = createImageSurface(3, 3);
    ASSERT_NE(image, nullptr);
    EXPECT_GE(image->pitch, 6);
    image->row(0)[0] = 0x1234;

    // None: the pixel already there, and the surface untouched.
    EXPECT_EQ(matchColour(image, kNoColour), 0x1234);
    EXPECT_EQ(image->row(0)[0], 0x1234);
    // A colour: how the surface stores it; the pixel is put back afterwards.
    EXPECT_EQ(matchColour(image, 0x00FFFFFF), 0xFFFF);
    EXPECT_EQ(matchColour(image, 0x000000FF), 0xF800);  // colours are 0x00BBGGRR
    EXPECT_EQ(image->row(0)[0], 0x1234);

    EXPECT_EQ(setSourceColourKey(image, 0), 0);
    EXPECT_TRUE(image->hasColourKey);
    EXPECT_EQ(image->colourKey, 0);
    releaseSurface(image);

    EXPECT_EQ(createImageSurface(0, 10), nullptr);
    EXPECT_EQ(createImageSurface(10, -1), nullptr);
    EXPECT_EQ(createImageSurface(1 << 20, 1 << 20), nullptr);
}

TEST_F(Display, BusyWaitOnTheTickCount) {
    uint64_t before = platform::headless::now();
    busyWait(0);
    EXPECT_LT(platform::headless::now() - before, 100u);

    // The tick count wraps past zero during the wait: the unsigned difference still ends it
    // after the right time.
    platform::headless::setNow((uint64_t{1} << 32) * 1000 - 3000);
    before = platform::headless::now();
    busyWait(10);
    uint64_t waited = platform::headless::now() - before;
    EXPECT_GE(waited, 10000u);
    EXPECT_LT(waited, 11000u);
}

TEST_F(Display, FatalExitShowsTheMessageAndClosesTheDisplay) {
    ASSERT_EQ(platform::createWindow("PLOMBIRA GAME", 640, 480), 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(openDisplay(640, 480, 8), 0);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "plombira: 다이렉트-X를 설치해주십시오\n");
    EXPECT_FALSE(display.directDraw);
    EXPECT_EQ(display.primary, nullptr);
    EXPECT_EQ(display.backBuffer, nullptr);
    EXPECT_FALSE(platform::windowExists());
    platform::Message message;
    ASSERT_EQ(platform::getMessage(message), 1);
    EXPECT_EQ(message.type, platform::MessageDestroy);
}

}  // namespace

// The screenshot is the frame last shown, even once drawing has moved on or the surfaces are
// gone (a screenshot asked for at exit is written after the window has closed).
TEST_F(Display, ScreenshotIsTheLastPresentedFrame) {
    testsupport::TempDir dir;
    auto shotIsAll = [&](uint8_t red, uint8_t green, uint8_t blue, const char* when) {
        std::string path = dir.file(std::string(when) + ".png");
        ASSERT_TRUE(platform::saveLastFrame(path)) << when;
        int width = 0, height = 0;
        std::vector<uint8_t> rgb = testsupport::readRgb(path, width, height);
        ASSERT_EQ(width, 640) << when;
        ASSERT_EQ(height, 480) << when;
        for (size_t i = 0; i < rgb.size(); i += 3) {
            ASSERT_EQ(rgb[i], red) << when << " at " << i / 3;
            ASSERT_EQ(rgb[i + 1], green) << when << " at " << i / 3;
            ASSERT_EQ(rgb[i + 2], blue) << when << " at " << i / 3;
        }
    };
    fillBackBuffer(0xF800);  // red
    present(1);
    fillBackBuffer(0x07E0);  // green, drawn but not shown
    shotIsAll(255, 0, 0, "after-flip");

    present(1);  // green shown; the red frame is the back buffer now
    fillBackBuffer(0x001F);
    shotIsAll(0, 255, 0, "second-flip");

    present(0);  // blue copied to the front and shown
    fillBackBuffer(0xFFFF);
    shotIsAll(0, 0, 255, "copy");

    resetDisplaySurfaces();
    shotIsAll(0, 0, 255, "surfaces-released");
}
