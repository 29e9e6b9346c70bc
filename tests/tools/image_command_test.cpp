// `image decode` refuses the PCX layouts the game cannot show instead of writing garbage.
#include <gtest/gtest.h>

#include <string>

#include "assets/asset_fixtures.h"
#include "support/support.h"

// Each case keeps the same pixel data and changes only two header bytes, so a refusal has to come
// from the declared layout.
TEST(ImageDecode, RefusesPcxThatIsNotThreeEightBitPlanes) {
    testsupport::TempDir dir;
    // Six samples fill one row of 2 pixels in three planes: 2 x 1 x 3.
    const std::string rows = fixtures::pcxEncode(std::string(6, '\x40'));
    struct Case {
        const char* name;
        int bits, planes;
        const char* message;  // empty: decoded
    } cases[] = {
        {"24-bit", 8, 3, ""},
        {"8-bit palette", 8, 1, "not a 24-bit PCX picture (8 bits per pixel, 1 planes"},
        {"1-bit", 1, 1, "not a 24-bit PCX picture (1 bits per pixel, 1 planes"},
        {"32-bit", 8, 4, "not a 24-bit PCX picture (8 bits per pixel, 4 planes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = fixtures::hdrFile(2, 1, 2, rows);
        // The PCX data starts 20 bytes into the file; its header holds the bits per pixel in byte
        // 3 and the plane count in byte 65.
        file[20 + 3] = char(c.bits);
        file[20 + 65] = char(c.planes);
        testsupport::writeFile(dir.file("p.hdr"), file);
        auto r = testsupport::run(
            {testsupport::toolBinary(), "image", "decode", dir.file("p.hdr"), dir.file("p.png")});
        if (!*c.message) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.exitCode, 1);
        // Searching back from position 0 matches only at the start, so the error must open with
        // the path.
        EXPECT_EQ(r.err.rfind(dir.file("p.hdr") + ": " + c.message, 0), 0u) << r.err;
    }
    std::string notPcx = fixtures::hdrFile(2, 1, 2, rows);
    // A PCX header opens with 0x0A; zero there breaks the signature.
    notPcx[20] = 0;
    testsupport::writeFile(dir.file("q.hdr"), notPcx);
    auto r = testsupport::run(
        {testsupport::toolBinary(), "image", "decode", dir.file("q.hdr"), dir.file("q.png")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("not a PCX picture"), std::string::npos) << r.err;
}
