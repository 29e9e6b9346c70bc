// Builders for small asset files and a scratch data root, shared by the asset and drawing
// tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "assets/sprites.h"
#include "platform/platform.h"
#include "render/display.h"
#include "render/layers.h"
#include "support/support.h"

namespace fixtures {

// One stretch of a row: a skip value and the pixels that follow it. rleFrame stores the pixel
// length in bytes, twice the number of entries here.
struct RleSegment {
    uint16_t skip;
    std::vector<uint16_t> pixels;
};
using RleRow = std::vector<RleSegment>;

// The size is stored apart from the rectangle and nothing checks that the two agree, so a test may
// leave the rectangle empty and give only a size.
struct SprFrame {
    ScreenRect rect;
    int32_t width, height;
};

// Points the game's data root at a fresh temporary directory for the test's lifetime.
class DataRoot {
  public:
    DataRoot();
    ~DataRoot();
    void write(const std::string& relative, const std::string& bytes);
    const std::string& path() const { return dir_.path(); }

  private:
    // Destroyed after the body of ~DataRoot has run, so the options no longer name this directory
    // when the member goes.
    testsupport::TempDir dir_;
};

// A 640 x 480 back buffer filled with `background`, for drawing tests; released on exit.
class BackBuffer {
  public:
    explicit BackBuffer(uint16_t background = 0x1111);
    ~BackBuffer();
    uint16_t at(int x, int y) const { return display.backBuffer->row(y)[x]; }

  private:
    // The back buffer that was in place before; the destructor puts it back, so nested instances
    // unwind correctly.
    Surface* saved_;
};

// Lowest byte first, whatever the host's byte order. The cast to unsigned makes the shifts work on
// the bit pattern of a negative value: -4 is written as FC FF FF FF.
inline void put32(std::string& out, int32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
}
inline void put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// A 20-byte prefix and a 128-byte header, so the picture data begins at byte 148. Width and height
// are stored less one, low byte first: 21 is written as 0x14 0x00. The data is appended as given,
// so a test can pass too little of it.
inline std::string hdrFile(int width, int height, int bytesPerLine, const std::string& data) {
    std::string out(20, '\x5A');  // the prefix is skipped, whatever it holds
    std::string header(128, '\0');
    header[0] = 10;
    header[3] = 8;
    header[8] = static_cast<char>((width - 1) & 0xFF);
    header[9] = static_cast<char>((width - 1) >> 8);
    header[10] = static_cast<char>((height - 1) & 0xFF);
    header[11] = static_cast<char>((height - 1) >> 8);
    header[65] = 3;
    header[66] = static_cast<char>(bytesPerLine & 0xFF);
    header[67] = static_cast<char>(bytesPerLine >> 8);
    return out + header + data;
}

// Run-length encoding: a count byte of 0xC0 + n, then the value, for runs of up to 63. Twenty-one
// bytes of 0xF8 become 0xD5 0xF8. Row and plane ends are ignored, so one run may cross them.
inline std::string pcxEncode(const std::string& raw) {
    std::string out;
    for (size_t i = 0; i < raw.size();) {
        size_t n = 1;
        while (i + n < raw.size() && raw[i + n] == raw[i] && n < 63) ++n;
        uint8_t b = static_cast<uint8_t>(raw[i]);
        // A single byte above 0xC0 would be read as a count, so it gets a run of one. 0xC0 itself
        // may stand as a literal.
        if (n > 1 || b > 0xC0) {
            out.push_back(static_cast<char>(0xC0 + n));
        }
        out.push_back(static_cast<char>(b));
        i += n;
    }
    return out;
}

// A 16-bit row count; then for each row one byte with its number of segments, and for each segment
// the skip, the length and the pixels. One row with one single-pixel segment takes 2 + 1 + 2 + 2 +
// 2 = 9 bytes. A row can hold at most 255 segments, as the count is one byte.
inline std::string rleFrame(const std::vector<RleRow>& rows) {
    std::string out;
    put16(out, static_cast<uint16_t>(rows.size()));
    for (const RleRow& row : rows) {
        out.push_back(static_cast<char>(row.size()));
        for (const RleSegment& s : row) {
            put16(out, s.skip);
            put16(out, static_cast<uint16_t>(2 * s.pixels.size()));
            for (uint16_t p : s.pixels) put16(out, p);
        }
    }
    return out;
}

// A .SPR file.  kind < 0 writes no kind field.  `data`/`offsets` only for kinds 1 and 2.
inline std::string sprFile(int kind, const std::string& imageName,
                           const std::vector<SprFrame>& frames, const std::string& data = "",
                           const std::vector<int32_t>& offsets = {}) {
    std::string out;
    if (kind >= 0) put32(out, kind);
    std::string name = imageName;
    // The name field has a fixed width of 14 bytes: shorter names are padded with zeros and longer
    // ones are cut. A name that fills the field leaves no terminator.
    name.resize(14, '\0');
    out += name;
    put32(out, static_cast<int32_t>(frames.size()));
    for (const SprFrame& f : frames) {
        put32(out, f.rect.left);
        put32(out, f.rect.top);
        put32(out, f.rect.right);
        put32(out, f.rect.bottom);
    }
    // Sizes are written as two whole columns, all widths and then all heights, after the complete
    // table of rectangles.
    for (const SprFrame& f : frames) put32(out, f.width);
    for (const SprFrame& f : frames) put32(out, f.height);
    if (kind == 1 || kind == 2) {
        // The size comes before the offsets and the data after them. Neither the number of offsets
        // nor their values are checked here, so a test can write a table that does not fit its
        // data.
        put32(out, static_cast<int32_t>(data.size()));
        for (int32_t o : offsets) put32(out, o);
        out += data;
    }
    return out;
}

// The step count, two further integers, three integers per step, the action count, then a length
// and a first step per action. With no actions the file ends in a 4-byte zero, which a test can
// cut off and replace.
inline std::string aniFile(const std::vector<SpriteStep>& steps,
                           const std::vector<SpriteAction>& actions) {
    std::string out;
    put32(out, static_cast<int32_t>(steps.size()));
    put32(out, 77);
    put32(out, 88);
    for (const SpriteStep& s : steps) {
        put32(out, s.frame);
        put32(out, s.dx);
        put32(out, s.dy);
    }
    put32(out, static_cast<int32_t>(actions.size()));
    for (const SpriteAction& a : actions) {
        put32(out, a.length);
        put32(out, a.first);
    }
    return out;
}

// Starts from the current options, so only the data root changes and settings such as verbose
// survive.
inline DataRoot::DataRoot() {
    platform::Options o = platform::options();
    o.dataRoot = dir_.path();
    platform::configure(o);
}

inline DataRoot::~DataRoot() {
    platform::Options o = platform::options();
    o.dataRoot = ".";
    platform::configure(o);
}

inline void DataRoot::write(const std::string& relative, const std::string& bytes) {
    testsupport::writeFile(dir_.file(relative), bytes);
}

// The old buffer is saved in the initialiser list, before the body overwrites the global pointer.
// The surface is filled by hand so that pixels a test never drew can be told from drawn ones.
inline BackBuffer::BackBuffer(uint16_t background) : saved_(display.backBuffer) {
    display.backBuffer = createImageSurface(640, 480);
    for (uint16_t& p : display.backBuffer->pixels) p = background;
    resetView();
}

// The scratch surface must be released while the global still points at it, then the saved one
// returns. lockedPixels is cleared so that it cannot keep pointing into the released pixels.
inline BackBuffer::~BackBuffer() {
    releaseSurface(display.backBuffer);
    display.backBuffer = saved_;
    display.lockedPixels = nullptr;
}

}  // namespace fixtures
