// Presenting without a GPU.  When drawing through the renderer would only hand the scaling to
// a software rasteriser, the window shows frames through its own surface instead: each 16-bit
// pixel is turned into the surface's 32-bit layout by a table and repeated by the whole-number
// scale, each row written once and copied down for the vertical repeats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/viewport.h"

namespace platform {

// The 32-bit pixel for a 16-bit one: channels widened by bit replication (as screenshots
// widen them), alpha opaque, in the destination surface's masks.  Every bit of the result
// depends on one byte of the 16-bit pixel only, so the table is two of 256 entries, one per
// byte, ORed together: 2 KB that stay in the first-level cache, where 65536 entries would miss
// it on nearly every pixel.
struct PixelTable {
    uint32_t low[256];
    uint32_t high[256];
    uint32_t operator()(uint16_t p) const { return low[p & 0xFF] | high[p >> 8]; }
};
void buildPixelTable(PixelTable& table, bool is565, uint32_t redMask, uint32_t greenMask,
                     uint32_t blueMask, uint32_t alphaMask);

// Draws the frame into `place` of a 32-bit surface, nearest pixel; pixels outside `place` are
// left alone.  `place` must lie inside the surface.  Pitches are in bytes.
void scaleFrame(const uint16_t* frame, int width, int height, int pitch, const PixelTable& table,
                uint32_t* surface, int surfacePitch, const ViewportRect& place);

// How the window shows frames, and why, for --verbose.
enum class PresentPath {
    Probe,     // create the renderer and look at what it turned out to be
    Gpu,       // SDL's renderer and a streaming texture
    Software,  // our scaler into the window's surface
};
struct PresentChoice {
    PresentPath path;
    std::string reason;
};
// What a created renderer says about itself.
struct RendererFacts {
    bool softwareFlag = false;  // SDL reports a software renderer
    std::string name;           // SDL's renderer name ("opengl", "opengles2", "software", ...)
    std::string glRenderer;     // GL_RENDERER of an OpenGL renderer, else empty
};
// `gpuDevice`: the machine has a GPU device node at all.  `probed` is null before a renderer
// was created; the choice may then be Probe.
PresentChoice choosePresentPath(Options::Renderer wanted, bool gpuDevice,
                                const RendererFacts* probed);

}  // namespace platform
