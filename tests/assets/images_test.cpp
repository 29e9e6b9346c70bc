/*
 * Feeds small hand-built files to the picture code, from the bare header through the two decoders
 * to the loaders that find files under the data root. The decoder tests work on strings in memory
 * and compare 16-bit pixels, while the loader tests write files into a temporary root and check
 * the surfaces they get. Short or damaged data is a main concern: with a complete header, a
 * picture keeps its full size and what could not be decoded stays black. Image slots, options and
 * the pixel budget are global, so the tests that change them must also put them back.
 */
#include "assets/images.h"

#include <gtest/gtest.h>

#include "assets/asset_fixtures.h"

using fixtures::hdrFile;

namespace {

// Drops the low bits of each 8-bit channel, three for red and blue and two for green. (0xC0, 0x20,
// 0x08) becomes 24, 8 and 1, packed as 0xC101.
uint16_t rgb565(int r, int g, int b) {
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
}

TEST(PictureHeader, StrideFollowsWidthAndBytesPerLine) {
    // Width 3 takes its stride from the bytes per line, 4 or 3, while width 4 keeps a stride of 4
    // even when the file announces 6.
    struct Case {
        int width, bytesPerLine, stride;
    } cases[] = {{3, 4, 4}, {3, 3, 3}, {4, 4, 4}, {4, 6, 4}, {1, 2, 2}};
    for (const Case& c : cases) {
        PictureHeader h;
        ASSERT_EQ(readPictureHeader(hdrFile(c.width, 2, c.bytesPerLine, ""), h), 1);
        EXPECT_EQ(h.width, c.width);
        EXPECT_EQ(h.height, 2);
        EXPECT_EQ(h.bytesPerLine, c.bytesPerLine);
        EXPECT_EQ(h.stride, c.stride) << "width " << c.width << " bpl " << c.bytesPerLine;
    }
    PictureHeader h;
    // One byte short of the 20-byte prefix and the 128-byte header.
    EXPECT_EQ(readPictureHeader(std::string(147, '\0'), h), 0);
}

TEST(PictureDecode, LiteralC0AndShortRuns) {
    // One pixel: R = 0xC0 as a literal, G = a run of one 0x20, B = the literal 0x08.
    DecodedPicture pic;
    ASSERT_EQ(decodePicture(hdrFile(1, 1, 1, "\xC0\xC1\x20\x08"), 1, pic), 1);
    ASSERT_EQ(pic.pixels.size(), 1u);
    EXPECT_EQ(pic.pixels[0], rgb565(0xC0, 0x20, 0x08));
}

TEST(PictureDecode, SixtyThreeByteRunFillsExactlyOneRow) {
    // Width 21: a row is 63 bytes, so 0xFF 0x00 is row 0 and the next row starts right after.
    std::string row1 = std::string(21, '\xF8') + std::string(21, '\x00') + std::string(21, '\x08');
    DecodedPicture pic;
    // 0xFF is a run of 0xC0 + 63, and 63 is three planes of 21 bytes. The explicit length of 2 is
    // needed because a plain literal would end at its zero byte and lose the run's value.
    ASSERT_EQ(
        decodePicture(hdrFile(21, 2, 21, std::string("\xFF\x00", 2) + fixtures::pcxEncode(row1)), 1,
                      pic),
        1);
    for (int x = 0; x < 21; ++x) {
        EXPECT_EQ(pic.pixels[x], 0) << x;
        EXPECT_EQ(pic.pixels[21 + x], rgb565(0xF8, 0, 0x08)) << x;
    }
}

TEST(PictureDecode, OddWidthPaddingAndBothLayouts) {
    // Width 3 with BytesPerLine 4: each plane has one pad byte that must not shift the next.
    std::string raw;
    for (int row = 0; row < 2; ++row) {
        raw += std::string("\x10\x20\x30\xEE", 4);  // red plane + pad
        raw += std::string("\x40\x80\xFF\xEE", 4);  // green
        // The length argument keeps the 0x00 inside the blue plane, which would otherwise end the
        // string. The pad value 0xEE occurs in no plane's pixels, so a shifted plane shows up as a
        // wrong colour.
        raw += std::string("\x08\x00\xF8\xEE", 4);  // blue
    }
    for (int is565 : {1, 0}) {
        DecodedPicture pic;
        ASSERT_EQ(decodePicture(hdrFile(3, 2, 4, fixtures::pcxEncode(raw)), is565, pic), 1);
        const int r[] = {0x10, 0x20, 0x30}, g[] = {0x40, 0x80, 0xFF}, b[] = {0x08, 0x00, 0xF8};
        for (int i = 0; i < 6; ++i) {
            int x = i % 3;
            // Green keeps six bits in one layout and five in the other. The first pixel (0x10,
            // 0x40, 0x08) is 0x1201 as 5-6-5 and 0x0901 as 5-5-5.
            uint16_t want = is565 ? rgb565(r[x], g[x], b[x])
                                  : ((r[x] >> 3) << 10) | ((g[x] >> 3) << 5) | (b[x] >> 3);
            EXPECT_EQ(pic.pixels[i], want) << "is565 " << is565 << " pixel " << i;
        }
    }
}

TEST(PictureDecode, RunsAcrossRowEndsAndEarlyEndStayInBounds) {
    // Width 2 (row of 6 bytes), 3 rows: one run of 8 bytes crosses into row 1, then the data
    // ends in the middle of row 1.  Row 0 is decoded, rows 1 and 2 stay black.
    DecodedPicture pic;
    // 0xC8 is a run of eight 0xFF bytes: six fill row 0 (two pixels in three planes) and two start
    // row 1. The literal 0x01 is the third byte of row 1, which needs six.
    ASSERT_EQ(decodePicture(hdrFile(2, 3, 2, "\xC8\xFF\x01"), 1, pic), 1);
    ASSERT_EQ(pic.pixels.size(), 6u);
    EXPECT_EQ(pic.pixels[0], 0xFFFF);
    EXPECT_EQ(pic.pixels[1], 0xFFFF);
    for (int i = 2; i < 6; ++i) EXPECT_EQ(pic.pixels[i], 0) << i;
    // A run byte with no value byte after it ends the data.
    ASSERT_EQ(decodePicture(hdrFile(2, 1, 2, "\xC6"), 1, pic), 1);
    EXPECT_EQ(pic.pixels[0], 0);
}

TEST(PictureDecode, EveryTruncationDecodesWithoutReadingPastTheFile) {
    std::string raw;
    // Five rows of three planes of six bytes, the sixth being padding. 0xD0 is above 0xC0, so it
    // needs a count byte each time, and some cuts fall between a count and its value.
    for (int i = 0; i < 5 * 3 * 6; ++i) raw.push_back(static_cast<char>(i % 7 ? 0xD0 : i));
    const std::string file = hdrFile(5, 5, 6, fixtures::pcxEncode(raw));
    for (size_t n = 0; n <= file.size(); ++n) {
        DecodedPicture pic;
        int ok = decodePicture(file.substr(0, n), 1, pic);
        // 148 bytes are the prefix and header alone. From there on decoding succeeds with all 25
        // pixels present, however little data follows.
        EXPECT_EQ(ok, n >= 148 ? 1 : 0) << n;
        if (ok) {
            EXPECT_EQ(pic.pixels.size(), 25u);
        }
    }
}

TEST(RawPicture, CopiesPixelsAndBlacksOutWhatIsMissing) {
    std::string file;
    fixtures::put32(file, 2);
    fixtures::put32(file, 2);
    fixtures::put16(file, 0x1234);
    fixtures::put16(file, 0xFFFF);
    fixtures::put16(file, 0x0001);  // the fourth pixel is missing
    int32_t w = 0, h = 0;
    std::vector<uint16_t> px;
    ASSERT_EQ(decodeRawPicture(file, w, h, px), 1);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(px, (std::vector<uint16_t>{0x1234, 0xFFFF, 0x0001, 0}));
    // Zero and negative sizes are refused, and so is 100000 x 100000, whose ten thousand million
    // pixels do not fit in 32 bits.
    for (auto [bw, bh] : {std::pair{0, 2}, {-1, 2}, {2, -5}, {100000, 100000}}) {
        std::string bad;
        fixtures::put32(bad, bw);
        fixtures::put32(bad, bh);
        EXPECT_EQ(decodeRawPicture(bad, w, h, px), 0) << bw << "x" << bh;
    }
    EXPECT_EQ(decodeRawPicture("\x01\x00", w, h, px), 0);
}

TEST(LoadImage, ReadsTheHdrOfTheBaseNameWhateverTheExtension) {
    fixtures::DataRoot root;
    // 0xF8 is read as a run of 56, not as red: it repeats 0xFC over all three planes of the single
    // pixel, which gives 0xFFFF. The rest of the run and the last byte are not needed.
    root.write("data/Loading.hdr", hdrFile(1, 1, 1, "\xF8\xFC\xF8"));
    int32_t w = 0, h = 0;
    Surface* s = loadImage("loading.BMP", &w, &h);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(s->row(0)[0], 0xFFFF);
    EXPECT_FALSE(s->hasColourKey);
    releaseSurface(s);
    EXPECT_EQ(loadImage("missing.bmp"), nullptr);
    // A name of 74 characters must give a null result.
    EXPECT_EQ(loadImage((std::string(70, 'a') + ".bmp").c_str()), nullptr);
}

TEST(LoadImage, SlotIsReplacedAndReleasedTogether) {
    fixtures::DataRoot root;
    root.write("DATA/A.HDR", hdrFile(2, 1, 2, "\xC6\x08"));
    ASSERT_EQ(loadImageIntoSlot(1, "A.BMP"), 1);
    Surface* first = imageSlots.slots[1];
    ASSERT_NE(first, nullptr);
    // A failed load still empties the slot, so the surface loaded before must not be used through
    // `first` after this call.
    EXPECT_EQ(loadImageIntoSlot(1, "NONE.BMP"), 0);
    EXPECT_EQ(imageSlots.slots[1], nullptr);
    EXPECT_EQ(loadImageIntoSlot(10, "A.BMP"), 0);
    ASSERT_EQ(loadImageIntoSlot(0, "A.BMP"), 1);
    releaseImageSlots();
    for (Surface* s : imageSlots.slots) EXPECT_EQ(s, nullptr);
}

TEST(LoadImage, AllPicturesTogetherStayWithinThePixelBudget) {
    fixtures::DataRoot root;
    platform::Options options = platform::options();
    // The refusals are looked for in the log on stderr, so verbose output is switched on for this
    // test.
    options.verbose = true;
    platform::configure(options);
    // 100 x 100: a 20,000-byte surface and as many decoded bytes beside it while it loads.
    root.write("DATA/BIG.HDR", hdrFile(100, 100, 100, ""));
    root.write("DATA/RAW.IMG", std::string("\x64\0\0\0\x64\0\0\0", 8));
    const size_t before = surfacePixelBytes();
    // Room for 65,536 bytes. The first load peaks at 40,000 and keeps 20,000; the second peaks at
    // 60,000 and keeps 40,000; the third would need 80,000 and is refused.
    setPixelBudget(before + 64 * 1024);
    testing::internal::CaptureStderr();
    Surface* first = loadImage("BIG.HDR");
    Surface* second = loadImage("BIG.HDR");
    Surface* third = loadImage("BIG.HDR");  // 40,000 in use: 40,000 more would pass
    Surface* raw = loadRawImage("DATA//RAW.IMG");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(third, nullptr);
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(surfacePixelBytes(), before + 2 * 20000);
    EXPECT_NE(log.find("BIG.HDR refused"), std::string::npos) << log;
    EXPECT_NE(log.find("RAW.IMG refused"), std::string::npos) << log;
    // Released pictures give their share back.
    releaseSurface(first);
    releaseSurface(second);
    EXPECT_EQ(surfacePixelBytes(), before);
    third = loadImage("BIG.HDR");
    EXPECT_NE(third, nullptr);
    releaseSurface(third);
    // The budget and the options outlive the test and would affect later ones. The checks after
    // the budget is set use EXPECT, not ASSERT, so a failed one does not skip the releases and
    // this restoration.
    setPixelBudget(kPixelBudgetBytes);
    options.verbose = false;
    platform::configure(options);
}

}  // namespace
