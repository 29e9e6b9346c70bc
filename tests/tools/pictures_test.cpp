// Pictures and pixel art: text grids and painters through the PCX writer, read back with the
// engine's own decoder.
#include <gtest/gtest.h>

#include "assets/images.h"
#include "platform/platform.h"
#include "tools/content_fixture.h"

namespace {

uint16_t rgb565(int r, int g, int b) {
    return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

TEST(PictureBuild, OddWidthGridDecodesPixelForPixel) {
    ContentFixture f;
    f.writeLegend();
    // 3 x 3: an odd width (padded plane stride), a colour with bytes above 0xC0 (written as
    // runs of one), black-like colours and '.' that must key out.  #040604 is black on a
    // 5-5-5 display though not in 5-6-5, so it keys out too, whatever the display.
    f.write("art/p.pix", "legend legend.txt\nkey y #040604\ngrid small\nrhz\n.wg\nyr.\nend\n");
    f.write("pics.pictures.json",
            R"({"pictures": [{"file": "SMALL.BMP", "picture": "art/p.pix:small"}]})");
    auto r = f.build();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string bytes = f.output("DATA/SMALL.HDR");
    DecodedPicture pic;
    ASSERT_EQ(decodePicture(bytes, 1, pic), 1);
    EXPECT_EQ(pic.header.width, 3);
    EXPECT_EQ(pic.header.height, 3);
    EXPECT_EQ(pic.header.stride, 4);
    EXPECT_EQ(pic.header.bytesPerLine, 4);
    std::vector<uint16_t> expected = {rgb565(255, 0, 0),
                                      rgb565(0xc8, 0xc8, 0xc8),
                                      0,
                                      0,
                                      rgb565(255, 255, 255),
                                      rgb565(0, 255, 0),
                                      0,
                                      rgb565(255, 0, 0),
                                      0};
    EXPECT_EQ(pic.pixels, expected);
}

TEST(PictureBuild, LongRunsAndPaintersStayInsideTheDecoder) {
    ContentFixture f;
    f.writeLegend();
    // 130 pixels of one colour need three runs (63 + 63 + 4); the gradient dithers between
    // exactly its two colours; the rect paints over it.
    f.write("art/p.pix",
            "legend legend.txt\ncanvas wide 130 4 w\ngradient wide 0 1 130 3 r g\nrect wide 0 3 "
            "130 1 k\n");
    f.write("pics.pictures.json",
            R"({"pictures": [{"file": "WIDE.HDR", "picture": "art/p.pix:wide"},
                                                  {"file": "WIDE.img", "picture": "art/p.pix:wide"}]})");
    auto r = f.build();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    DecodedPicture pic;
    ASSERT_EQ(decodePicture(f.output("DATA/WIDE.HDR"), 1, pic), 1);
    ASSERT_EQ(pic.pixels.size(), 130u * 4u);
    for (int x = 0; x < 130; ++x) {
        EXPECT_EQ(pic.pixels[size_t(x)], rgb565(255, 255, 255)) << x;
        uint16_t mid = pic.pixels[size_t(130 + x)];
        EXPECT_TRUE(mid == rgb565(255, 0, 0) || mid == rgb565(0, 255, 0)) << x;
        EXPECT_EQ(pic.pixels[size_t(390 + x)], rgb565(0x22, 0x20, 0x34)) << x;
    }
    int32_t w = 0, h = 0;
    std::vector<uint16_t> raw;
    ASSERT_EQ(decodeRawPicture(f.output("DATA/WIDE.img"), w, h, raw), 1);
    EXPECT_EQ(w, 130);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(raw, pic.pixels);
}

TEST(PictureBuild, PaintersClipToThePicture) {
    ContentFixture f;
    f.writeLegend();
    // Geometry far outside the picture paints only what lies inside, and at once.
    f.write(
        "art/p.pix",
        "legend legend.txt\ncanvas a 3 3\nrect a -50000 -50000 100000 100000 r\n"
        "disc a 100000 1 99999 g\ntile a a -7 -7 100000 100000\ngradient a 1 -90000 1 99999 w k\n");
    f.write("p.pictures.json", R"({"pictures": [{"file": "A.HDR", "picture": "art/p.pix:a"}]})");
    auto r = f.build();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    DecodedPicture pic;
    ASSERT_EQ(decodePicture(f.output("DATA/A.HDR"), 1, pic), 1);
    ASSERT_EQ(pic.pixels.size(), 9u);
    for (int y = 0; y < 3; ++y) {
        // The disc leaves column 0 red; the tile, laid from (-7, -7), then shifts the columns
        // one to the left, wrapping.
        EXPECT_EQ(pic.pixels[size_t(y * 3)], rgb565(0, 255, 0));
        EXPECT_EQ(pic.pixels[size_t(y * 3 + 2)], rgb565(255, 0, 0));
        uint16_t mid = pic.pixels[size_t(y * 3 + 1)];
        EXPECT_TRUE(mid == rgb565(255, 255, 255) || mid == rgb565(0x22, 0x20, 0x34)) << y;
    }
}

TEST(PictureBuild, PadLeavesRoomForTheOutline) {
    ContentFixture f;
    f.writeLegend();
    f.write("art/p.pix", "legend legend.txt\ngrid a\nrg\nend\npad a 1\noutline a k\n");
    f.write("p.pictures.json", R"({"pictures": [{"file": "A.HDR", "picture": "art/p.pix:a"}]})");
    auto r = f.build();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    DecodedPicture pic;
    ASSERT_EQ(decodePicture(f.output("DATA/A.HDR"), 1, pic), 1);
    ASSERT_EQ(pic.header.width, 4);
    ASSERT_EQ(pic.header.height, 3);
    const uint16_t k = rgb565(0x22, 0x20, 0x34), red = rgb565(255, 0, 0), green = rgb565(0, 255, 0);
    EXPECT_EQ(pic.pixels, (std::vector<uint16_t>{0, k, k, 0, k, red, green, k, 0, k, k, 0}));
}

TEST(PictureBuild, PngSourcesAreReadAsTheyAre) {
    ContentFixture f;
    // A PNG of 5-6-5 colours (widened by bit replication) comes back as the same pixels.
    const uint16_t pixels[4] = {rgb565(255, 0, 0), rgb565(0x40, 0x80, 0xc0), 0x07E0, 0xFFFF};
    testsupport::writeFile(f.content() + "/art/dot.png", "");
    ASSERT_TRUE(platform::writePng(f.content() + "/art/dot.png", pixels, 2, 2, 4, true));
    f.write("a.pictures.json", R"({"pictures": [{"file": "DOT.HDR", "picture": "art/dot.png"}]})");
    auto r = f.build();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    DecodedPicture pic;
    ASSERT_EQ(decodePicture(f.output("DATA/DOT.HDR"), 1, pic), 1);
    EXPECT_EQ(pic.pixels, std::vector<uint16_t>(pixels, pixels + 4));
}

}  // namespace
