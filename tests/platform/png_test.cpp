/*
 * Checks two steps between a 16-bit frame and what the user sees: writePng, whose files are read
 * back and compared as 8-bit RGB, and fitFrame, which places a 640x480 frame in a window. Both are
 * called directly, without configuring a backend.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <vector>

#include "platform/platform.h"
#include "platform/viewport.h"
#include "support/support.h"

namespace {

using testsupport::readRgb;

TEST(Png, ChannelsWidenByBitReplicationInBothLayouts) {
    testsupport::TempDir dir;
    // Two rows of two pixels at a padded pitch: a colour on the first row, black on the
    // second, and a padding pixel that must not show.
    struct Case {
        bool is565;
        uint16_t colour;
        uint8_t r, g, b;
    };
    // Replication fills the low bits from the high ones. Five bits 0x10 become 0x80 | 0x04 = 0x84,
    // six bits 0x20 become 0x80 | 0x02 = 0x82, and 0x01 becomes 0x08.
    const Case cases[] = {
        {true, 0xFFFF, 255, 255, 255},
        {true, (0x10 << 11) | (0x20 << 5) | 0x01, 0x84, 0x82, 0x08},
        {false, 0x7FFF, 255, 255, 255},
        {false, (0x10 << 10) | (0x10 << 5) | 0x01, 0x84, 0x84, 0x08},
    };
    for (const Case& c : cases) {
        const uint16_t frame[] = {c.colour, c.colour, 0xBEEF, 0, 0, 0xBEEF};  // pitch 6 bytes
        std::string path = dir.file("shot.png");
        ASSERT_TRUE(platform::writePng(path, frame, 2, 2, 6, c.is565));
        int w = 0, h = 0;
        std::vector<uint8_t> rgb = readRgb(path, w, h);
        // Two by two pixels of three bytes; an ASSERT, because the loops below index up to 11.
        ASSERT_EQ(rgb.size(), 12u);
        EXPECT_EQ(w, 2);
        EXPECT_EQ(h, 2);
        for (int i = 0; i < 6; i += 3) {
            EXPECT_EQ(rgb[i], c.r) << c.colour;
            EXPECT_EQ(rgb[i + 1], c.g) << c.colour;
            EXPECT_EQ(rgb[i + 2], c.b) << c.colour;
        }
        for (int i = 6; i < 12; ++i) EXPECT_EQ(rgb[i], 0) << "padding leaked into the image";
    }
    const uint16_t one = 0;
    EXPECT_FALSE(platform::writePng(dir.file("no/such/dir.png"), &one, 1, 1, 2, true));
    // A pitch of 0 cannot hold even one pixel of two bytes, so it is refused.
    EXPECT_FALSE(platform::writePng(dir.file("bad.png"), &one, 1, 1, 0, true));
}

TEST(Viewport, WholeMultiplesWhereTheWindowAllowsElseAspectKept) {
    struct Case {
        int windowWidth, windowHeight;
        platform::ViewportRect expected;
    };
    // At 1920x1080 the height allows 2 whole times, so 1280x960 is centred at 320,60. At 600x400
    // not even one fits: the height decides, 400 * 4 / 3 = 533, leaving 33 on the left. A window
    // without width gives an empty rectangle.
    const Case cases[] = {
        {640, 480, {0, 0, 640, 480}},     {1920, 1080, {320, 60, 1280, 960}},
        {1280, 1024, {0, 32, 1280, 960}}, {2000, 960, {360, 0, 1280, 960}},
        {600, 400, {33, 0, 533, 400}},  // too small: fit, keep 4:3
        {320, 480, {0, 120, 320, 240}},   {0, 480, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        platform::ViewportRect r = platform::fitFrame(c.windowWidth, c.windowHeight, 640, 480);
        EXPECT_EQ(r.x, c.expected.x) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(r.y, c.expected.y) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(r.width, c.expected.width) << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(r.height, c.expected.height) << c.windowWidth << "x" << c.windowHeight;
    }
}

}  // namespace
