// Sprite drawing: image frames through keyed (and mirrored) copies, run-length frames written
// straight into the locked back buffer.
#include "render/sprites.h"

#include <algorithm>
#include <cstring>

#include "assets/byte_reader.h"
#include "assets/sprites.h"
#include "render/display.h"
#include "render/layers.h"
#include "render/pixels.h"

namespace {

// A source rectangle that is empty or reaches outside the image draws nothing.
bool usableSource(const Surface* image, const ScreenRect& r) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
           r.right <= image->width && r.bottom <= image->height;
}

void drawImageFrame(const SpriteSet& set, int64_t x, int64_t y, int64_t w, int64_t h, int f,
                    int mirrored) {
    if (!set.image) return;
    ScreenRect r = set.frameRects[f];
    const bool inside = x >= view.clipLeft && x + w - 1 < view.clipRight && y >= view.clipTop &&
                        y + h - 1 < view.clipBottom;
    if (!inside) {
        if (!mirrored) {
            if (x < view.clipLeft) {
                r.left += view.clipLeft - x;
                w -= view.clipLeft - x;
                x = view.clipLeft;
            }
            if (y < view.clipTop) {
                r.top += view.clipTop - y;
                h -= view.clipTop - y;
                y = view.clipTop;
            }
            if (x + w > view.clipRight) r.right -= x + w - view.clipRight - 1;
            if (y + h > view.clipBottom) r.bottom -= y + h - view.clipBottom - 1;
        } else {
            // The image is reversed: a cut on the left of the screen removes source columns
            // on the right, and the other way round.
            if (x < view.clipLeft) {
                r.right -= view.clipLeft - x;
                w -= view.clipLeft - x;
                x = view.clipLeft;
            }
            if (y < view.clipTop) {
                r.top += view.clipTop - y;
                h -= view.clipTop - y;
                y = view.clipTop;
            }
            if (x + w > view.clipRight) r.left += x + w - view.clipRight - 1;
            if (y + h > view.clipBottom) r.bottom -= y + h - view.clipBottom - 1;
        }
    }
    if (!usableSource(set.image, r)) return;
    if (!mirrored) {
        copyToBackBuffer(static_cast<int>(x), static_cast<int>(y), set.image, r, 1);
        return;
    }
    const int32_t dw = inside ? static_cast<int32_t>(w) : r.right - r.left;
    const int32_t dh = inside ? static_cast<int32_t>(h) : r.bottom - r.top;
    ScreenRect dest{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x) + dw,
                    static_cast<int32_t>(y) + dh};
    copyMirroredToBackBuffer(dest, set.image, r);
}

}  // namespace

void drawRunLengthFrame(int x, int y, const uint8_t* frame, size_t size, int width, int mirrored) {
    uint8_t* pixels = reinterpret_cast<uint8_t*>(display.lockedPixels);
    const Surface* back = display.backBuffer;
    if (!frame || size < 2 || !pixels || !back) return;
    const size_t pitch = static_cast<size_t>(display.lockedPitch);
    // Never trust the clip rectangle beyond the buffer we write into.
    const int64_t left = std::max<int64_t>(view.clipLeft, 0);
    const int64_t right = std::min<int64_t>(view.clipRight, back->width - 1);
    const int64_t top = std::max<int64_t>(view.clipTop, 0);
    const int64_t bottom = std::min<int64_t>(view.clipBottom, back->height - 1);
    // Screen column of frame column c is base + c (plain) or base - c (mirrored).
    const int64_t base = mirrored ? int64_t{x} + width - 1 : x;

    const size_t rows = readLe16(frame);
    size_t pos = 2;
    for (size_t r = 0; r < rows; ++r) {
        if (pos >= size) return;
        const size_t segments = frame[pos++];
        const int64_t sy = int64_t{y} + static_cast<int64_t>(r);
        uint16_t* line = nullptr;
        if (sy >= top && sy <= bottom)
            line = reinterpret_cast<uint16_t*>(pixels + static_cast<size_t>(sy) * pitch);
        size_t offset = 0;
        for (size_t s = 0; s < segments; ++s) {
            if (size - pos < 4) return;
            offset += readLe16(frame + pos);
            size_t length = readLe16(frame + pos + 2);
            pos += 4;
            const bool cut = length > size - pos;
            if (cut) length = size - pos;
            if (line) {
                const int64_t c0 = static_cast<int64_t>(offset / 2);
                const int64_t n = static_cast<int64_t>(length / 2);
                const uint8_t* src = frame + pos;
                if (!mirrored) {
                    int64_t first = std::max<int64_t>(0, left - (base + c0));
                    int64_t last = std::min<int64_t>(n, right - (base + c0) + 1);
                    if (first < last)
                        copyRow(line + base + c0 + first, src + 2 * first, last - first);
                } else {
                    // Pixel k lands on base - c0 - k; keep those within [left, right].
                    int64_t first = std::max<int64_t>(0, base - c0 - right);
                    int64_t last = std::min<int64_t>(n, base - c0 - left + 1);
                    // Left to right on the screen that is pixels last - 1 down to first.
                    if (first < last)
                        copyReversedRow(line + base - c0 - (last - 1), src + 2 * first,
                                        last - first);
                }
            }
            if (cut) return;
            offset += length;
            pos += length;
        }
    }
}

int drawFrame(int slot, int x, int y, int frame, int mirrored) {
    if (slot < 0 || slot >= kSpriteSetSlots) return 0;
    const SpriteSet& set = spriteSets[slot];
    if (frame < 0 || frame >= set.frameCount) return 0;
    // Hidden sets only lend their sizes and masks to collisions: nothing is drawn and there
    // is no visibility test to answer.
    if (set.setKind == kSetKindHidden) return 1;
    const int64_t w = set.frameWidths[frame], h = set.frameHeights[frame];
    if (int64_t{x} + w - 1 < view.clipLeft || int64_t{y} + h - 1 < view.clipTop ||
        x > view.clipRight || y > view.clipBottom)
        return 0;
    switch (set.setKind) {
        case kSetKindImage:
            drawImageFrame(set, x, y, w, h, frame, mirrored);
            return 1;
        case kSetKindRunLength: {
            const int32_t off = set.frameOffsets[frame];
            if (set.frameData.empty() || off < 0 || off >= set.dataSize) return 1;
            if (!lockBackBuffer()) return 1;
            drawRunLengthFrame(x, y, set.frameData.data() + off,
                               static_cast<size_t>(set.dataSize - off), static_cast<int>(w),
                               mirrored);
            unlockBackBuffer();
            return 1;
        }
    }
    return 1;
}

int drawSprite(int x, int y, int slot, int action, int step) {
    if (slot < 0 || slot >= kSpriteSetSlots) return 0;
    const SpriteStep* st = spriteStep(spriteSets[slot], action, step);
    if (!st) return 0;
    return drawFrame(slot, x + st->dx, y + st->dy, st->frame, 0);
}
