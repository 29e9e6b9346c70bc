// 16-bit frames to 8-bit RGB PNG files without a compression library (the browser build has
// none): the image data goes into stored deflate blocks, which every PNG reader takes.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

namespace {

// Each table entry is one byte value run through eight shift steps, built on the first call, so
// the loop below takes a whole byte per lookup.
uint32_t crc32(const std::string& bytes, size_t from) {
    static uint32_t table[256];
    static bool built = false;
    if (!built) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        built = true;
    }
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = from; i < bytes.size(); ++i)
        c = table[(c ^ static_cast<uint8_t>(bytes[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void putU32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The length counts only the data, while the CRC covers type and data; that is why `start` is
// taken after the length is written.
void putChunk(std::string& out, const char* type, const std::string& data) {
    putU32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out += type;
    out += data;
    putU32(out, crc32(out, start));
}

// Bit replication fills the low bits from the high ones, so full intensity stays 255 and
// black stays 0.
uint8_t widen5(unsigned v) {
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}
uint8_t widen6(unsigned v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}

}  // namespace

bool writePng(const std::string& path, const uint16_t* pixels, int width, int height, int pitch,
              bool is565) {
    // `pitch` is in bytes and a pixel takes two, so a shorter row would make the loop read past
    // it.
    if (!pixels || width <= 0 || height <= 0 || pitch < width * 2) return false;
    std::string raw;
    raw.reserve(static_cast<size_t>(height) * (1 + 3 * static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // no filter
        const uint16_t* row = reinterpret_cast<const uint16_t*>(
            reinterpret_cast<const char*>(pixels) + static_cast<size_t>(y) * pitch);
        for (int x = 0; x < width; ++x) {
            const unsigned p = row[x];
            // In the 5-5-5 layout red sits one bit lower than in 5-6-5, green has five bits, and
            // the top bit is ignored.
            raw += static_cast<char>(widen5(is565 ? (p >> 11) & 0x1F : (p >> 10) & 0x1F));
            raw += static_cast<char>(is565 ? widen6((p >> 5) & 0x3F) : widen5((p >> 5) & 0x1F));
            raw += static_cast<char>(widen5(p & 0x1F));
        }
    }
    std::string zlib = "\x78\x01";
    // Adler-32 of the unpacked bytes, filter bytes included; reducing at every step keeps both
    // sums below 65521, so they fit in 16 bits each.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block's length has 16 bits, so longer data is split: 640 x 480 gives 480 * 1921 =
    // 922080 bytes, fourteen full blocks and a last one of 4590. Only that last block carries the
    // final flag.
    for (size_t at = 0; at < raw.size(); at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        zlib += static_cast<char>(at + n >= raw.size() ? 1 : 0);
        // Length and its complement go low byte first, unlike the big-endian checksum after the
        // blocks: 4590 is written EE 11 11 EE.
        zlib += static_cast<char>(n & 0xFF);
        zlib += static_cast<char>(n >> 8);
        zlib += static_cast<char>(~n & 0xFF);
        zlib += static_cast<char>((~n >> 8) & 0xFF);
        zlib.append(raw, at, n);
    }
    putU32(zlib, (b << 16) | a);
    std::string header;
    putU32(header, static_cast<uint32_t>(width));
    putU32(header, static_cast<uint32_t>(height));
    // The explicit count keeps the zero bytes, which would otherwise end the string early.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    std::string file = "\x89PNG\r\n\x1a\n";
    putChunk(file, "IHDR", header);
    putChunk(file, "IDAT", zlib);
    putChunk(file, "IEND", "");
    return writeFileReplacing(path, file);
}

}  // namespace platform
