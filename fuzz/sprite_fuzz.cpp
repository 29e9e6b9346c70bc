// Sprite sets are untrusted: reading any .SPR, .ANI and .CBM bytes, and then drawing every
// frame and step of the set, must stay inside the file, the tables and the back buffer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "assets/sprites.h"
#include "render/display.h"
#include "render/layers.h"
#include "render/sprites.h"

namespace {

constexpr int kSlot = 3;

void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    display.backBuffer = createImageSurface(640, 480);
    resetView();
}

}  // namespace

// The input is split in three at two length bytes: .SPR, .ANI, .CBM.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUp();
    // Capped so that thousands of inputs run each second; larger sets only repeat frames.
    if (size < 2 || size > 1 << 15) return 0;
    const size_t a = data[0] * 4 < size - 2 ? data[0] * 4 : size - 2;
    const size_t b = data[1] * 4 < size - 2 - a ? data[1] * 4 : size - 2 - a;
    const char* p = reinterpret_cast<const char*>(data) + 2;
    const std::string spr(p, size - 2 - a - b), ani(p + spr.size(), a), cbm(p + spr.size() + a, b);

    SpriteSet& set = spriteSets[kSlot];
    resetSpriteSet(kSlot);
    readSpriteFile(set, spr, size & 1);
    readAnimationFile(set, ani);
    readMaskFile(set, cbm);
    // Image frames need a picture to copy from; give kind 0 a small one.
    if (set.setKind == kSetKindImage) set.image = createImageSurface(64, 64);
    for (int f = 0; f < set.frameCount; ++f)
        for (int mirrored = 0; mirrored < 2; ++mirrored) {
            drawFrame(kSlot, -7, -5, f, mirrored);
            drawFrame(kSlot, 630, 470, f, mirrored);
        }
    for (int action = -1; action <= set.actionCount; ++action)
        for (int step = -1; step < 4; ++step) drawSprite(300, 200, kSlot, action, step);
    releaseSpriteSets();
    return 0;
}
