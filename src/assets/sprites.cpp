// Sprite sets: the .SPR file (frames), the .ANI file (steps and actions) and the .CBM file
// (collision masks), into the 100-slot table.
#include "assets/sprites.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "assets/byte_reader.h"
#include "assets/images.h"
#include "platform/platform.h"

SpriteSet spriteSets[kSpriteSetSlots];

namespace {

// Frees what a slot owns (image, frame data, masks) without touching its tables.
void releaseSlot(SpriteSet& set) {
    if (set.image) releaseSurface(set.image);
    set.frameData.clear();
    set.frameData.shrink_to_fit();
    for (SpriteMask& m : set.masks) {
        m.maskBytes.clear();
        m.maskBytes.shrink_to_fit();
    }
}

// The text before the first dot of a file name.
std::string baseName(const std::string& name) {
    return name.substr(0, name.find('.'));
}

void refuse(const char* what) {
    platform::logVerboseOnce(std::string("sprite set: ") + what);
}

}  // namespace

void convertFrameTo555(uint8_t* frame, size_t size) {
    if (!frame || size < 2) return;
    size_t pos = 0;
    const size_t rows = readLe16(frame);
    pos = 2;
    for (size_t r = 0; r < rows; ++r) {
        if (pos >= size) return;
        size_t segments = frame[pos++];
        for (size_t s = 0; s < segments; ++s) {
            if (size - pos < 4) return;
            size_t length = readLe16(frame + pos + 2);
            pos += 4;
            size_t n = std::min(length, size - pos) / 2;
            for (size_t k = 0; k < n; ++k) {
                uint8_t* px = frame + pos + 2 * k;
                uint16_t p = readLe16(px);
                uint16_t red = (p & 0xF800) >> 11, green = (p & 0x07E0) >> 5, blue = p & 0x1F;
                writeLe16(px, static_cast<uint16_t>((red << 10) | ((green >> 1) << 5) | blue));
            }
            if (length > size - pos) return;
            pos += length;
        }
    }
}

void readSpriteFile(SpriteSet& set, const std::string& bytes, int is565) {
    ByteReader in(bytes);
    int32_t kind = 0;
    // The kind field is optional: any other value is the start of the image name.
    if (!in.readInt32(kind) || kind < kSetKindImage || kind > kSetKindHidden) {
        kind = kSetKindImage;
        in.pos = 0;
    }
    set.setKind = kind;
    in.readBytes(set.imageName, sizeof set.imageName);
    int32_t count = in.int32OrZero();
    set.dataSize = 0;
    set.loaded = 1;
    if (count < 0 || count > kMaxFrames) {
        // Without a believable count nothing after it can be found either.
        refuse("frame count outside 0-1000");
        set.frameCount = 0;
        return;
    }
    set.frameCount = count;
    for (int32_t i = 0; i < count; ++i) {
        ScreenRect& r = set.frameRects[i];
        r.left = in.int32OrZero();
        r.top = in.int32OrZero();
        r.right = in.int32OrZero();
        r.bottom = in.int32OrZero();
    }
    for (int32_t i = 0; i < count; ++i) set.frameWidths[i] = in.int32OrZero();
    for (int32_t i = 0; i < count; ++i) set.frameHeights[i] = in.int32OrZero();
    if (kind == kSetKindImage) return;

    int32_t claimed = in.int32OrZero();
    for (int32_t i = 0; i < count; ++i) set.frameOffsets[i] = in.int32OrZero();
    // Keep only the bytes the file really holds; a lying size must not allocate or read more.
    size_t held = claimed > 0 ? std::min(static_cast<size_t>(claimed), in.remaining()) : 0;
    set.frameData.assign(in.data + in.pos, in.data + in.pos + held);
    set.dataSize = static_cast<int32_t>(held);
    for (int32_t i = 0; i < count; ++i) {
        if (set.frameOffsets[i] < 0 || set.frameOffsets[i] >= set.dataSize) {
            set.frameOffsets[i] = -1;
            refuse("frame offset outside the frame data");
        }
    }
    if (!is565) {
        // Frames that share their data are converted once, not once per frame.
        std::vector<int32_t> starts(set.frameOffsets, set.frameOffsets + count);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        for (int32_t off : starts)
            if (off >= 0) convertFrameTo555(set.frameData.data() + off, held - off);
    }
}

namespace {
// The largest files the sets' formats can need: an animation holds at most 1000 steps and 100
// actions; frame data and masks are bounded by what no sprite set comes near.
constexpr size_t kMaxAnimationFileBytes = 16 + 12 * size_t{kMaxSteps} + 8 * size_t{kMaxActions};
constexpr size_t kMaxSpriteFileBytes = size_t{256} << 20;

// No frame sits a million pixels from its owner; holding offsets to that keeps the drawer's
// position plus offset inside an int for any position on or near the screen.
int32_t saturateStepOffset(int32_t offset) {
    return std::clamp(offset, -kMaxStepOffset, kMaxStepOffset);
}
}  // namespace

void readAnimationFile(SpriteSet& set, const std::string& bytes) {
    ByteReader in(bytes);
    int32_t stepCount = in.int32OrZero();
    if (stepCount < 0 || stepCount > kMaxSteps) {
        refuse("step count outside 0-1000");
        set.stepCount = 0;
        set.actionCount = 0;
        return;
    }
    in.skip(8);
    int32_t got = 0;
    for (; got < stepCount && in.remaining() >= 12; ++got) {
        SpriteStep& s = set.steps[got];
        s.frame = in.int32OrZero();
        s.dx = saturateStepOffset(in.int32OrZero());
        s.dy = saturateStepOffset(in.int32OrZero());
    }
    set.stepCount = got;
    if (got < stepCount) {
        set.actionCount = 0;
        return;
    }
    int32_t actionCount = in.int32OrZero();
    if (actionCount < 0 || actionCount > kMaxActions) {
        refuse("action count outside 0-100");
        set.actionCount = 0;
        return;
    }
    int32_t a = 0;
    for (; a < actionCount && in.remaining() >= 8; ++a) {
        set.actions[a].length = in.int32OrZero();
        set.actions[a].first = in.int32OrZero();
    }
    set.actionCount = a;
}

void readMaskFile(SpriteSet& set, const std::string& bytes) {
    ByteReader in(bytes);
    for (int32_t i = 0; i < set.frameCount; ++i) {
        int32_t w = 0, h = 0;
        if (!in.readInt32(w) || !in.readInt32(h)) return;
        int64_t n = int64_t{w} * h;
        if (w < 0 || h < 0 || n > static_cast<int64_t>(in.remaining())) return;
        SpriteMask& m = set.masks[i];
        m.maskWidth = w;
        m.maskHeight = h;
        m.maskBytes.assign(in.data + in.pos, in.data + in.pos + n);
        in.pos += static_cast<size_t>(n);
    }
}

int loadSpriteSet(int slot, const char* name) {
    if (slot < 0 || slot >= kSpriteSetSlots || !name) return 0;
    std::string bytes;
    if (!platform::readGameFile(std::string("data//") + name, bytes, kMaxSpriteFileBytes)) return 0;
    SpriteSet& set = spriteSets[slot];
    releaseSlot(set);
    for (SpriteMask& m : set.masks) m.maskWidth = m.maskHeight = 0;
    readSpriteFile(set, bytes, displayPixelsAre565());

    if (set.setKind == kSetKindImage) {
        std::string image(set.imageName, strnlen(set.imageName, sizeof set.imageName));
        size_t dot = image.find('.');
        std::string ext = dot == std::string::npos ? "" : image.substr(dot + 1, 3);
        if (!strcasecmp(ext.c_str(), "bmp"))
            set.image = loadImage(image.c_str());
        else if (!strcasecmp(ext.c_str(), "img"))
            set.image = loadRawImage(("DATA//" + image).c_str());
        if (set.image) setSourceColourKey(set.image, 0);
    }

    const std::string base = baseName(name);
    if (platform::readGameFile("data//" + base + ".ANI", bytes, kMaxAnimationFileBytes))
        readAnimationFile(set, bytes);
    if (platform::readGameFile("data//" + base + ".CBM", bytes, kMaxSpriteFileBytes))
        readMaskFile(set, bytes);
    return 1;
}

void releaseSpriteSets() {
    for (SpriteSet& set : spriteSets) {
        if (!set.loaded) continue;
        releaseSlot(set);
        set.loaded = 0;
    }
}

void resetSpriteSets() {
    for (int slot = 0; slot < kSpriteSetSlots; ++slot) resetSpriteSet(slot);
}

void resetSpriteSet(int slot) {
    if (slot < 0 || slot >= kSpriteSetSlots) return;
    SpriteSet& set = spriteSets[slot];
    releaseSlot(set);
    // Assigning a fresh SpriteSet would put 70 KB on the stack; clear field by field.
    set.loaded = 0;
    set.setKind = kSetKindImage;
    std::memset(set.imageName, 0, sizeof set.imageName);
    set.frameCount = 0;
    std::fill(std::begin(set.frameRects), std::end(set.frameRects), ScreenRect{});
    std::fill(std::begin(set.frameWidths), std::end(set.frameWidths), 0);
    std::fill(std::begin(set.frameHeights), std::end(set.frameHeights), 0);
    set.dataSize = 0;
    std::fill(std::begin(set.frameOffsets), std::end(set.frameOffsets), 0);
    set.stepCount = 0;
    std::fill(std::begin(set.steps), std::end(set.steps), SpriteStep{});
    set.actionCount = 0;
    std::fill(std::begin(set.actions), std::end(set.actions), SpriteAction{});
    for (SpriteMask& m : set.masks) m.maskWidth = m.maskHeight = 0;
}

const SpriteStep* spriteStep(const SpriteSet& set, int action, int step) {
    if (action < 0 || action >= set.actionCount) return nullptr;
    int64_t index = int64_t{set.actions[action].first} + step;
    if (index < 0 || index >= set.stepCount) return nullptr;
    return &set.steps[index];
}
