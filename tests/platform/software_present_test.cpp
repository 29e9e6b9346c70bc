/*
 * Checks the drawing of frames without a GPU, and the decision when to do so. buildPixelTable
 * prepares the conversion for one 16-bit layout and one surface format, and scaleFrame then uses
 * that table to fill a rectangle of the surface. The tests work out each expected pixel
 * separately, with channel and plain shifts, so they share no code with the table.
 * choosePresentPath gets made-up renderer facts, so its cases need no graphics device.
 */
#include "platform/software_present.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::PresentPath;
using Renderer = platform::Options::Renderer;

// A channel of a 16-bit pixel widened to 8 bits, the way screenshots widen it.
uint32_t channel(uint16_t p, bool is565, int which) {
    // which is 0 for red, 1 for green and 2 for blue. Only the green of 565 has six bits, and it
    // makes red start at bit 11 instead of 10.
    const int bits = which == 1 && is565 ? 6 : 5;
    const int shift = which == 0 ? (is565 ? 11 : 10) : which == 1 ? 5 : 0;
    const uint32_t v = (p >> shift) & ((1u << bits) - 1);
    // Five bits give v << 3 | v >> 2, so 31 becomes 248 | 7 = 255; six bits give v << 2 | v >> 4,
    // so 63 becomes 252 | 3 = 255.
    return (v << (8 - bits)) | (v >> (2 * bits - 8));  // 0 stays 0, full stays 255
}

// The masks go to buildPixelTable and the shifts build the expected value, so the two must agree:
// mask 0x00FF0000 goes with shift 16. The alpha bits are set in every converted pixel, and are 0
// for a format without alpha.
struct Layout {
    const char* name;
    uint32_t red, green, blue, alpha;
    int redShift, greenShift, blueShift;
};
const Layout kLayouts[] = {
    {"XRGB8888", 0x00FF0000, 0x0000FF00, 0x000000FF, 0, 16, 8, 0},
    {"ABGR8888", 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000, 0, 8, 16},
};

// Every pixel of a surface against the frame pixel it must show: a frame with every channel
// value, at each whole scale and at sizes that are not a multiple, in both 16-bit layouts.
TEST(SoftwareScaler, EveryPixelMatchesTheNearestFramePixel) {
    // Pitches are in bytes: 134 here, which is 67 pixels a row with the last three as padding.
    // Indexing therefore divides by the pixel size.
    constexpr int kW = 64, kH = 36, kPitch = kW * 2 + 6;  // rows padded, as surfaces may be
    constexpr uint32_t kUntouched = 0x12345678;
    std::vector<uint16_t> frame(kPitch / 2 * kH);
    // Neighbours differ by 29 across and by 64 * 29 + 7 = 1863 down, so a scaler that is off by
    // one column or row gives a different colour. The cast wraps the largest values, which does no
    // harm to that.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            frame[y * (kPitch / 2) + x] = static_cast<uint16_t>((y * kW + x) * 29 + y * 7);

    struct Place {
        int x, y, width, height;
    };
    const Place places[] = {
        {0, 0, kW, kH},         {3, 1, 2 * kW, 2 * kH}, {0, 5, 3 * kW, 3 * kH},
        {7, 0, 4 * kW, 4 * kH}, {2, 3, 40, 22},  // smaller than the frame
        {1, 1, kW + 9, kH + 5},                  // not a whole multiple
    };
    for (bool is565 : {true, false}) {
        for (const Layout& layout : kLayouts) {
            platform::PixelTable table;
            platform::buildPixelTable(table, is565, layout.red, layout.green, layout.blue,
                                      layout.alpha);
            for (const Place& p : places) {
                // The spare columns on the right and rows below have to keep kUntouched, which
                // catches writes beyond the rectangle.
                const int surfaceW = p.x + p.width + 5, surfaceH = p.y + p.height + 2;
                const int surfacePitch = surfaceW * 4 + 8;
                std::vector<uint32_t> surface(surfacePitch / 4 * surfaceH, kUntouched);
                platform::ViewportRect place{p.x, p.y, p.width, p.height};
                platform::scaleFrame(frame.data(), kW, kH, kPitch, table, surface.data(),
                                     surfacePitch, place);
                for (int y = 0; y < surfaceH; ++y) {
                    for (int x = 0; x < surfaceW; ++x) {
                        const uint32_t got = surface[y * (surfacePitch / 4) + x];
                        const bool inside =
                            x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height;
                        uint32_t want = kUntouched;
                        if (inside) {
                            // The division rounds down. At twice the size, columns 0 and 1 show
                            // frame column 0; at width 40, the last column shows 39 * 64 / 40 =
                            // 62. The result stays below kW because x - p.x is less than p.width.
                            const int fx = (x - p.x) * kW / p.width;
                            const int fy = (y - p.y) * kH / p.height;
                            const uint16_t px = frame[fy * (kPitch / 2) + fx];
                            want = channel(px, is565, 0) << layout.redShift |
                                   channel(px, is565, 1) << layout.greenShift |
                                   channel(px, is565, 2) << layout.blueShift | layout.alpha;
                        }
                        // Stops at the first wrong pixel, since one mistake could otherwise print
                        // thousands of failures.
                        ASSERT_EQ(got, want)
                            << layout.name << (is565 ? " 565" : " 555") << " place " << p.width
                            << "x" << p.height << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

// The table split by bytes gives every one of the 65536 pixels its whole conversion.
TEST(SoftwareScaler, TheTableConvertsEveryPixel) {
    for (bool is565 : {true, false}) {
        for (const Layout& layout : kLayouts) {
            platform::PixelTable table;
            platform::buildPixelTable(table, is565, layout.red, layout.green, layout.blue,
                                      layout.alpha);
            // The counter is wider than a pixel: a uint16_t would wrap to 0 after 65535 and the
            // loop would not end.
            for (uint32_t p = 0; p < 65536; ++p) {
                const uint16_t px = static_cast<uint16_t>(p);
                const uint32_t want = channel(px, is565, 0) << layout.redShift |
                                      channel(px, is565, 1) << layout.greenShift |
                                      channel(px, is565, 2) << layout.blueShift | layout.alpha;
                ASSERT_EQ(table(px), want) << layout.name << (is565 ? " 565 " : " 555 ") << p;
            }
        }
    }
}

TEST(PresentPathChoice, TheCheapestWayToShowAFrame) {
    platform::RendererFacts gl{false, "opengl", "NVIDIA GeForce GTX 1060/PCIe/SSE2"};
    // llvmpipe and softpipe are Mesa drivers that draw on the CPU. They appear as OpenGL with the
    // software flag false, so only the device name gives them away.
    platform::RendererFacts llvmpipe{false, "opengl", "llvmpipe (LLVM 15.0.6, 256 bits)"};
    platform::RendererFacts softpipe{false, "opengles2", "softpipe"};
    platform::RendererFacts sdlSoftware{true, "software", ""};
    platform::RendererFacts gles{false, "opengles2", "Mali-G52"};
    struct Case {
        Renderer wanted;
        bool gpuDevice;
        const platform::RendererFacts* probed;
        PresentPath path;
        const char* reasonHas;
    };
    // An explicit request wins over the facts: Gpu stays Gpu without a device, and even on
    // llvmpipe. Auto needs no probe when there is no device; with a device and null facts it
    // answers Probe, and with facts it decides.
    const Case cases[] = {
        {Renderer::Software, true, nullptr, PresentPath::Software, "--renderer software"},
        {Renderer::Gpu, false, nullptr, PresentPath::Gpu, "--renderer gpu"},
        {Renderer::Gpu, true, &llvmpipe, PresentPath::Gpu, "--renderer gpu"},
        {Renderer::Auto, false, nullptr, PresentPath::Software, "no GPU device"},
        {Renderer::Auto, true, nullptr, PresentPath::Probe, "GPU device"},
        {Renderer::Auto, true, &gl, PresentPath::Gpu, "GeForce"},
        {Renderer::Auto, true, &gles, PresentPath::Gpu, "Mali"},
        {Renderer::Auto, true, &llvmpipe, PresentPath::Software, "llvmpipe"},
        {Renderer::Auto, true, &softpipe, PresentPath::Software, "softpipe"},
        {Renderer::Auto, true, &sdlSoftware, PresentPath::Software, "software renderer"},
    };
    for (const Case& c : cases) {
        platform::PresentChoice got = platform::choosePresentPath(c.wanted, c.gpuDevice, c.probed);
        EXPECT_EQ(got.path, c.path) << c.reasonHas;
        // Only a part of the reason is compared, so the wording around it may change.
        EXPECT_NE(got.reason.find(c.reasonHas), std::string::npos) << got.reason;
    }
}

}  // namespace
