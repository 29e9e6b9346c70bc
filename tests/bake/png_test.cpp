// The picture reader against PNG files assembled byte by byte here (stored deflate blocks, own
// CRC and Adler sums), so the expected pixels come from the samples written, not from libpng.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bake/picture.h"
#include "support/support.h"

namespace {

// The CRC that PNG chunks use, worked out bit by bit from the low end: the register starts as all
// ones and is inverted at the end.
uint32_t crc32(const std::string& bytes) {
    uint32_t c = 0xffffffffu;
    for (unsigned char b : bytes) {
        c ^= b;
        // 0u - (c & 1u) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // applied only when a 1 is shifted out.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void putBe32(std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += char((v >> s) & 0xff);
}

// The length counts the data alone, while the CRC covers the type and the data; mixing the two up
// makes a chunk that readers refuse.
void chunk(std::string& out, const char* type, const std::string& data) {
    putBe32(out, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    putBe32(out, crc32(body));
}

// A zlib stream of stored blocks.
std::string zlibStored(const std::string& raw) {
    // Deflate with a 32 KB window and no preset dictionary. The two bytes read as one number must
    // divide by 31: 0x7801 is 30721 = 31 * 991.
    std::string out = "\x78\x01";
    size_t at = 0;
    // The body runs at least once, so empty input still gets the final block that a deflate stream
    // must have.
    do {
        // A stored block holds its length in 16 bits, so longer data is split.
        size_t n = std::min<size_t>(raw.size() - at, 65535);
        bool last = at + n == raw.size();
        out += char(last ? 1 : 0);
        // The length goes low byte first, unlike the PNG fields, and is followed by its
        // complement, which the decoder checks.
        out += char(n & 0xff);
        out += char(n >> 8);
        out += char(~n & 0xff);
        out += char((~n >> 8) & 0xff);
        out += raw.substr(at, n);
        at += n;
    } while (at < raw.size());
    // Adler-32 of the uncompressed bytes, not of the blocks; it is stored high byte first with `b`
    // in the upper half.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    putBe32(out, (b << 16) | a);
    return out;
}

struct PngCase {
    const char* name;
    int colourType;  // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    // Bits per sample, or per palette index for type 3.
    int depth;
};

int channels(int type) {
    return type == 0 || type == 3 ? 1 : type == 4 ? 2 : type == 2 ? 3 : 4;
}

// The sample of channel `c` at a pixel: a pattern that reaches both ends of the depth's range
// and differs in every row and column, so a misplaced row or a lost low byte shows.
uint32_t sample(int x, int y, int c, int depth) {
    uint32_t max = (depth == 16) ? 0xffff : (1u << depth) - 1;
    uint32_t v = uint32_t(x * 7919 + y * 104729 + c * 3571) * 2654435761u;
    // One diagonal in five is forced to an end of the range: x 0, y 0, c 0 gives 0, and x 1, y 4,
    // c 0 gives the maximum.
    if ((x + y + c) % 5 == 0) return (x + c) % 2 ? max : 0;
    return (v >> 8) % (max + 1);
}

// Scales to 0..255, rounding to nearest. At depth 2 the value 1 gives (255 + 1) / 3 = 85, and the
// maximum gives 255 at every depth.
uint8_t to8(uint32_t v, int depth) {
    uint32_t max = (depth == 16) ? 0xffff : (1u << depth) - 1;
    return uint8_t((v * 255 + max / 2) / max);
}

// The palette of the palette cases: entry i is a colour of its own, the first three entries
// partly transparent through tRNS.
Rgba paletteEntry(uint32_t i) {
    // The products wrap at 256, so entry 7 has red 259 - 256 = 3. As 37 is odd, all 256 entries
    // still have different reds.
    return Rgba{uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 5), 255};
}
const uint8_t kPaletteAlpha[3] = {0, 127, 128};

// The raw (unfiltered) scan lines of a w x h picture, each with filter byte 0.
std::string scanLines(const PngCase& k, int w, int h, int x0, int y0, int dx, int dy) {
    // The start and step arguments choose which pixels are written: 0, 0, 1, 1 takes the whole
    // picture, other values one interlace pass.
    std::string out;
    int ch = channels(k.colourType);
    for (int y = y0; y < h; y += dy) {
        std::string row(1, '\0');
        uint32_t acc = 0;
        int bits = 0;
        for (int x = x0; x < w; x += dx) {
            for (int c = 0; c < ch; ++c) {
                uint32_t v = sample(x, y, c, k.depth);
                if (k.depth == 16) {
                    row += char(v >> 8);
                    row += char(v & 0xff);
                } else if (k.depth == 8) {
                    row += char(v);
                } else {
                    // The leftmost pixel ends up in the highest bits. Depths 1, 2 and 4 divide 8,
                    // so `bits` lands on 8 exactly.
                    acc = (acc << k.depth) | v;
                    bits += k.depth;
                    if (bits == 8) {
                        row += char(acc);
                        acc = 0;
                        bits = 0;
                    }
                }
            }
        }
        // A partly filled last byte is moved to the high end. With 13 pixels at depth 1, five bits
        // remain and are shifted up by 3.
        if (bits) row += char(acc << (8 - bits));
        // A row without pixels adds nothing, not even its filter byte, as for a pass that starts
        // at column 4 of a picture 4 wide.
        if (row.size() > 1) out += row;
    }
    return out;
}

// `extra` must be complete chunks. It goes between IHDR and PLTE because gAMA has to come before
// both the palette and the image data.
std::string makePng(const PngCase& k, int w, int h, bool interlaced, const std::string& extra) {
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    putBe32(ihdr, uint32_t(w));
    putBe32(ihdr, uint32_t(h));
    ihdr += char(k.depth);
    ihdr += char(k.colourType);
    // Compression method and filter method, both 0.
    ihdr += std::string(2, '\0');
    ihdr += char(interlaced ? 1 : 0);
    chunk(out, "IHDR", ihdr);
    if (!extra.empty()) out += extra;
    if (k.colourType == 3) {
        std::string plte;
        for (uint32_t i = 0; i < (1u << k.depth); ++i) {
            Rgba e = paletteEntry(i);
            plte += {char(e.r), char(e.g), char(e.b)};
        }
        chunk(out, "PLTE", plte);
        // tRNS may not have more entries than the palette, and a 1-bit palette has only two.
        // Entries it leaves out are opaque.
        size_t entries = std::min<size_t>(3, size_t(1) << k.depth);
        chunk(out, "tRNS", std::string(reinterpret_cast<const char*>(kPaletteAlpha), entries));
    }
    std::string raw;
    if (!interlaced) {
        raw = scanLines(k, w, h, 0, 0, 1, 1);
    } else {
        // First column, first row, column step and row step of the seven Adam7 passes. In a 13 x
        // 11 picture the fourth takes columns 2, 6, 10 and rows 0, 4, 8.
        static const int pass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        for (const auto& p : pass) raw += scanLines(k, w, h, p[0], p[1], p[2], p[3]);
    }
    chunk(out, "IDAT", zlibStored(raw));
    chunk(out, "IEND", "");
    return out;
}

// Calls sample() again with the same arguments as scanLines(), so no picture has to be kept; a
// change to the pattern reaches both sides.
Rgba expected(const PngCase& k, int x, int y) {
    auto s = [&](int c) { return sample(x, y, c, k.depth); };
    switch (k.colourType) {
        case 0: {
            uint8_t g = to8(s(0), k.depth);
            return Rgba{g, g, g, 255};
        }
        case 2:
            return Rgba{to8(s(0), k.depth), to8(s(1), k.depth), to8(s(2), k.depth), 255};
        case 3: {
            Rgba e = paletteEntry(s(0));
            if (s(0) < 3) e.a = kPaletteAlpha[s(0)];  // (a 1-bit palette has only two)
            return e;
        }
        case 4: {
            uint8_t g = to8(s(0), k.depth);
            return Rgba{g, g, g, to8(s(1), k.depth)};
        }
        default:
            return Rgba{to8(s(0), k.depth), to8(s(1), k.depth), to8(s(2), k.depth),
                        to8(s(3), k.depth)};
    }
}

// All fifteen pairs of colour type and depth that PNG allows.
const PngCase kCases[] = {
    {"grey 1", 0, 1},         {"grey 2", 0, 2},    {"grey 4", 0, 4},    {"grey 8", 0, 8},
    {"grey 16", 0, 16},       {"rgb 8", 2, 8},     {"rgb 16", 2, 16},   {"palette 1", 3, 1},
    {"palette 2", 3, 2},      {"palette 4", 3, 4}, {"palette 8", 3, 8}, {"grey+alpha 8", 4, 8},
    {"grey+alpha 16", 4, 16}, {"rgba 8", 6, 8},    {"rgba 16", 6, 16},
};

std::string show(Rgba c) {
    return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + " " +
           std::to_string(c.a);
}

}  // namespace

TEST(PngReader, EveryColourTypeAndDepthPlainAndInterlaced) {
    testsupport::TempDir dir;
    // 13 x 11: not a multiple of the interlace's 8 x 8 grid, so short passes and odd trailing
    // bits in low-depth rows are both exercised.
    const int w = 13, h = 11;
    // gAMA 1.0 on every file: the reader takes samples as stored whatever the file says.
    std::string gama;
    // gAMA holds the gamma times 100,000.
    putBe32(gama, 100000);
    std::string gamaChunk;
    chunk(gamaChunk, "gAMA", gama);
    for (const PngCase& k : kCases) {
        for (bool interlaced : {false, true}) {
            for (bool withGamma : {false, true}) {
                SCOPED_TRACE(std::string(k.name) + (interlaced ? " interlaced" : " plain") +
                             (withGamma ? " gAMA 1.0" : ""));
                std::string file = dir.file("p.png");
                testsupport::writeFile(file,
                                       makePng(k, w, h, interlaced, withGamma ? gamaChunk : ""));
                Picture p;
                std::string error;
                // These three stop the test on failure, since the loop below reads every pixel of
                // a w x h picture.
                ASSERT_TRUE(readPng(file, p, error)) << error;
                ASSERT_EQ(p.width, w);
                ASSERT_EQ(p.height, h);
                // Only the first three wrong pixels are printed, but all are counted, so a badly
                // decoded picture doesn't flood the log.
                int wrong = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        if (!(p.at(x, y) == expected(k, x, y)) && wrong++ < 3)
                            ADD_FAILURE() << "pixel " << x << "," << y << ": " << show(p.at(x, y))
                                          << " for " << show(expected(k, x, y));
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

TEST(PngReader, RefusesWhatIsNotAUsablePng) {
    testsupport::TempDir dir;
    const PngCase rgb{"rgb 8", 2, 8};
    // Cutting 30 bytes from its end removes the 12-byte IEND, the 4-byte IDAT CRC, the 4-byte
    // Adler sum and the last 10 bytes of pixel data.
    std::string good = makePng(rgb, 4, 4, false, "");
    struct Bad {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"not a png", "GIF89a not a picture", "cannot read PNG: not a PNG file"},
        {"cut short", good.substr(0, good.size() - 30), "cannot decode PNG: "},
        {"too wide", makePng(rgb, 4097, 1, false, ""), "PNG is larger than 4096 x 4096"},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.name);
        testsupport::writeFile(dir.file("bad.png"), b.bytes);
        Picture p;
        std::string error;
        EXPECT_FALSE(readPng(dir.file("bad.png"), p, error));
        // Only the start of the message is compared, so a row can leave out the detail that
        // follows "cannot decode PNG: ".
        EXPECT_EQ(error.substr(0, std::string(b.message).size()), b.message) << error;
    }
}
