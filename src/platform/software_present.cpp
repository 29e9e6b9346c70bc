/*
 * Decides whether frames go through the GPU or are scaled on the CPU, and does the CPU scaling.
 * buildPixelTable has to fill the table for the surface's masks before scaleFrame reads it.
 * scaleFrame then takes one of two paths: whole-number scales repeat pixels and rows, and other
 * sizes pick the nearest source pixel. choosePresentPath is a pure decision that can be asked
 * twice, first without and then with the facts of a created renderer.
 */
#include "platform/software_present.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstddef>
#include <cstring>

namespace platform {

namespace {

// An 8-bit channel value placed into a mask of any width.
uint32_t place(uint32_t value8, uint32_t mask) {
    // A channel the surface lacks adds nothing; its zero mask would otherwise give a shift of 32,
    // which is undefined.
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    // Narrow masks drop low bits, wider ones refill them from the top: for 10 bits 0xFF becomes
    // 0x3FC | 0x3 = 0x3FF, so full brightness stays full.
    uint32_t v =
        bits <= 8 ? value8 >> (8 - bits) : (value8 << (bits - 8)) | (value8 >> (16 - bits));
    return (v << shift) & mask;
}

// Needs 4 to 8 bits, or a shift turns negative. For 5 bits, 22 becomes 176 | 5 = 181, and 31
// becomes 255.
uint32_t widen(uint32_t value, int bits) {
    return (value << (8 - bits)) | (value >> (2 * bits - 8));
}

// The scale is a template argument so that the inner loop has a fixed length the compiler can
// unroll.
template <int Scale>
void scaleRow(const uint16_t* from, int width, const PixelTable& table, uint32_t* to) {
    for (int x = 0; x < width; ++x) {
        const uint32_t c = table(from[x]);
        for (int k = 0; k < Scale; ++k) to[k] = c;
        to += Scale;
    }
}

void scaleRowBy(int scale, const uint16_t* from, int width, const PixelTable& table, uint32_t* to) {
    switch (scale) {
        case 1:
            return scaleRow<1>(from, width, table, to);
        case 2:
            return scaleRow<2>(from, width, table, to);
        case 3:
            return scaleRow<3>(from, width, table, to);
        case 4:
            return scaleRow<4>(from, width, table, to);
        default:
            for (int x = 0; x < width; ++x) std::fill_n(to + x * scale, scale, table(from[x]));
    }
}

// Pitch counts bytes, so the step is made on a char pointer, and y is widened first to keep the
// product out of int.
uint32_t* rowOf(uint32_t* surface, int pitch, int y) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(surface) +
                                       static_cast<std::ptrdiff_t>(y) * pitch);
}
const uint16_t* rowOf(const uint16_t* frame, int pitch, int y) {
    return reinterpret_cast<const uint16_t*>(reinterpret_cast<const char*>(frame) +
                                             static_cast<std::ptrdiff_t>(y) * pitch);
}

bool namesSoftwareRasteriser(const std::string& glRenderer) {
    std::string lower = glRenderer;
    // tolower is undefined for negative values, hence the cast through unsigned char.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

// The pixel a screenshot would show, widened and placed (alpha left out).
uint32_t convert(uint32_t p, bool is565, uint32_t redMask, uint32_t greenMask, uint32_t blueMask) {
    uint32_t r, g, b;
    if (is565) {
        r = widen(p >> 11, 5);
        g = widen((p >> 5) & 0x3F, 6);
        b = widen(p & 0x1F, 5);
    } else {
        // Bit 15 is masked away here, whereas the 565 branch uses all sixteen bits.
        r = widen((p >> 10) & 0x1F, 5);
        g = widen((p >> 5) & 0x1F, 5);
        b = widen(p & 0x1F, 5);
    }
    return place(r, redMask) | place(g, greenMask) | place(b, blueMask);
}

}  // namespace

void buildPixelTable(PixelTable& table, bool is565, uint32_t redMask, uint32_t greenMask,
                     uint32_t blueMask, uint32_t alphaMask) {
    // Widening repeats a channel's top bits below it and placing shifts it; both carry an OR
    // of bits from the two bytes into an OR of their results, so the halves can be apart.
    for (uint32_t b = 0; b < 256; ++b) {
        // Green straddles the bytes in 565: for 0x07E0 the low half gives 28 and the high half
        // 227, which OR to 255. Alpha may sit in both halves because OR does not add it twice.
        table.low[b] = convert(b, is565, redMask, greenMask, blueMask) | alphaMask;
        table.high[b] = convert(b << 8, is565, redMask, greenMask, blueMask) | alphaMask;
    }
}

void scaleFrame(const uint16_t* frame, int width, int height, int pitch, const PixelTable& table,
                uint32_t* surface, int surfacePitch, const ViewportRect& place) {
    if (!frame || width <= 0 || height <= 0 || place.width <= 0 || place.height <= 0) return;
    const size_t rowBytes = static_cast<size_t>(place.width) * 4;
    // Both axes must share one whole scale: 320x240 into 960x720 repeats by 3, but 960x480 takes
    // the general path.
    if (place.width % width == 0 && place.height % height == 0 &&
        place.width / width == place.height / height) {
        const int scale = place.width / width;
        for (int y = 0; y < height; ++y) {
            uint32_t* first = rowOf(surface, surfacePitch, place.y + y * scale) + place.x;
            scaleRowBy(scale, rowOf(frame, pitch, y), width, table, first);
            for (int k = 1; k < scale; ++k)
                std::memcpy(rowOf(surface, surfacePitch, place.y + y * scale + k) + place.x, first,
                            rowBytes);
        }
        return;
    }
    // Any other size (a window smaller than the frame): the nearest source pixel, each source
    // row converted once however many times it repeats.
    std::vector<int> column(static_cast<size_t>(place.width));
    // The division rounds down, so the last index stays inside the row: 640 pixels shown in 480
    // map x = 479 to 638. The 64-bit product cannot overflow.
    for (int x = 0; x < place.width; ++x)
        column[x] = static_cast<int>(int64_t{x} * width / place.width);
    int lastRow = -1;
    uint32_t* lastLine = nullptr;
    for (int y = 0; y < place.height; ++y) {
        const int sourceRow = static_cast<int>(int64_t{y} * height / place.height);
        uint32_t* line = rowOf(surface, surfacePitch, place.y + y) + place.x;
        // Source rows do not decrease as y grows, so comparing with the previous one finds every
        // repeat.
        if (sourceRow == lastRow) {
            std::memcpy(line, lastLine, rowBytes);
            continue;
        }
        const uint16_t* from = rowOf(frame, pitch, sourceRow);
        for (int x = 0; x < place.width; ++x) line[x] = table(from[column[x]]);
        lastRow = sourceRow;
        lastLine = line;
    }
}

PresentChoice choosePresentPath(Options::Renderer wanted, bool gpuDevice,
                                const RendererFacts* probed) {
    using Renderer = Options::Renderer;
    // An explicit option wins over any detection, so these two tests come before the device and
    // renderer checks.
    if (wanted == Renderer::Software) return {PresentPath::Software, "--renderer software"};
    if (wanted == Renderer::Gpu) return {PresentPath::Gpu, "--renderer gpu"};
    if (!gpuDevice)
        return {PresentPath::Software,
                "no GPU device (/dev/dri, /dev/nvidia*): OpenGL would "
                "draw on the CPU"};
    if (!probed) return {PresentPath::Probe, "a GPU device is present"};
    if (probed->softwareFlag || probed->name == "software")
        return {PresentPath::Software, "SDL has only its software renderer"};
    // An empty glRenderer matches none of the names, so a renderer that is not OpenGL passes as
    // hardware once the flag and name tests are behind it.
    if (namesSoftwareRasteriser(probed->glRenderer))
        return {PresentPath::Software, "OpenGL draws on the CPU (" + probed->glRenderer + ")"};
    std::string what = probed->name;
    if (!probed->glRenderer.empty()) what += ", " + probed->glRenderer;
    return {PresentPath::Gpu, "hardware renderer (" + what + ")"};
}

}  // namespace platform
