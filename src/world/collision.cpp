#include "world/collision.h"

#include <cstring>
#include <string>

#include "assets/sprites.h"
#include "platform/platform.h"
#include "render/layers.h"
#include "world/camera.h"
#include "world/numeric.h"
#include "world/objects.h"

namespace {

constexpr std::array<int32_t, kCollisionGridRows> buildRowOffsets() {
    std::array<int32_t, kCollisionGridRows> table{};
    for (int32_t r = 0; r < kCollisionGridRows; ++r) table[r] = 160 * r;
    return table;
}

uint8_t collisionGrid[kCollisionGridBytes];

const SpriteSet* setOf(const ObjectRecord& record) {
    if (record.spriteSet < 0 || record.spriteSet >= kSpriteSetSlots) return nullptr;
    return &spriteSets[record.spriteSet];
}

bool validFrame(int32_t frame) {
    return frame >= 0 && frame < kMaxFrames;
}

// The step record the record shows now.  A step index outside the table reads as an empty
// step (frame 0 at the anchor), which is what an unloaded sprite set gives as well.
SpriteStep currentStep(const ObjectRecord& record) {
    const SpriteSet* set = setOf(record);
    if (!set || record.action < 0 || record.action >= kMaxActions) {
        platform::logVerboseOnce("object with sprite set " + std::to_string(record.spriteSet) +
                                 " action " + std::to_string(record.action) +
                                 ": no such action, shown as an empty step");
        return SpriteStep{};
    }
    const int64_t k = static_cast<int64_t>(set->actions[record.action].first) + record.step;
    if (k < 0 || k >= kMaxSteps) {
        platform::logVerboseOnce("object with sprite set " + std::to_string(record.spriteSet) +
                                 ": step " + std::to_string(k) +
                                 " outside the step table, shown as an empty step");
        return SpriteStep{};
    }
    return set->steps[k];
}

// Grid offset of cell (row, column), or -1 for a cell outside the buffer.  Columns beyond a
// row's 160 bytes run on into the next row, for both masks alike.
int64_t cellOffset(int64_t row, int64_t column) {
    if (row < 0 || row >= kCollisionGridRows) return -1;
    const int64_t offset = rowOffset[row] + column;
    return offset >= 0 && offset < kCollisionGridBytes ? offset : -1;
}

struct MaskView {
    int32_t width = 0;
    int32_t height = 0;
    const uint8_t* bytes = nullptr;
};

// The mask of the record's current frame; empty when the frame has none or its bytes are
// fewer than its size announces.
MaskView maskOf(const ObjectRecord& record) {
    const SpriteSet* set = setOf(record);
    if (!set || !validFrame(record.frame)) return {};
    const SpriteMask& mask = set->masks[record.frame];
    if (mask.maskWidth <= 0 || mask.maskHeight <= 0) return {};
    if (mask.maskBytes.size() <
        static_cast<size_t>(mask.maskWidth) * static_cast<size_t>(mask.maskHeight)) {
        return {};
    }
    return {mask.maskWidth, mask.maskHeight, mask.maskBytes.data()};
}

int32_t frameWidth(const ObjectRecord& record) {
    const SpriteSet* set = setOf(record);
    return set && validFrame(record.frame) ? set->frameWidths[record.frame] : 0;
}

int32_t frameHeight(const ObjectRecord& record) {
    const SpriteSet* set = setOf(record);
    return set && validFrame(record.frame) ? set->frameHeights[record.frame] : 0;
}

uint8_t maskByte(const MaskView& mask, int32_t i, int32_t j, bool mirrored) {
    const int32_t column = mirrored ? mask.width - 1 - j : j;
    return mask.bytes[static_cast<size_t>(i) * mask.width + column];
}

}  // namespace

const std::array<int32_t, kCollisionGridRows> rowOffset = buildRowOffsets();

void placeObject(ObjectRecord& record) {
    const SpriteStep step = currentStep(record);
    record.frame = step.frame;
    const int64_t w = frameWidth(record);
    const int64_t h = frameHeight(record);

    int64_t left = truncToInt32(record.x);
    if (record.facing == 0) {
        left += step.dx;
    } else {
        // Mirrored about the anchor: the offset is measured from the frame's far side.
        left -= w + step.dx;
    }
    left += view.clipLeft - static_cast<int64_t>(camera.x);
    const int64_t top =
        static_cast<int64_t>(truncToInt32(record.y)) + step.dy - camera.y + view.clipTop;

    record.boxLeft = clampToInt32(left);
    record.boxTop = clampToInt32(top);
    record.boxRight = clampToInt32(left + w - 1);
    record.boxBottom = clampToInt32(top + h - 1);
}

int32_t objectsCollide(const ObjectRecord& a, const ObjectRecord& b, int32_t keyA, int32_t valueB) {
    if (a.removeFlag != 0 || b.removeFlag != 0) return 0;
    // Strict comparisons: boxes that share only an edge column or row do not touch.
    if (!(a.boxLeft < b.boxRight && b.boxLeft < a.boxRight && a.boxTop < b.boxBottom &&
          b.boxTop < a.boxBottom)) {
        return 0;
    }

    std::memset(collisionGrid, 0, sizeof collisionGrid);

    // a's quarter-scale mask is centred on the grid; b is laid at its box offset from a.
    const int64_t ax = (640 - frameWidth(a) / 2) / 4;
    const int64_t ay = (480 - frameHeight(a) / 2) / 4;
    const MaskView ma = maskOf(a);
    for (int32_t i = 0; i < ma.height; ++i) {
        for (int32_t j = 0; j < ma.width; ++j) {
            const int64_t offset = cellOffset(ay + i, ax + j);
            if (offset >= 0) collisionGrid[offset] = maskByte(ma, i, j, a.facing != 0);
        }
    }

    const int64_t bx = ax - (static_cast<int64_t>(a.boxLeft) - b.boxLeft) / 4;
    const int64_t by = ay - (static_cast<int64_t>(a.boxTop) - b.boxTop) / 4;
    const MaskView mb = maskOf(b);
    for (int32_t i = 0; i < mb.height; ++i) {
        for (int32_t j = 0; j < mb.width; ++j) {
            const int64_t offset = cellOffset(by + i, bx + j);
            if (offset < 0) continue;
            if (collisionGrid[offset] == keyA && maskByte(mb, i, j, b.facing != 0) == valueB) {
                return 1;
            }
        }
    }
    return 0;
}
