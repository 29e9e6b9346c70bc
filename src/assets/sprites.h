// Sprite sets: the frames, animation tables and collision masks that everything moving on
// screen is drawn from, kept in a fixed table of 100 slots that objects name by number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/surface.h"

constexpr int kSpriteSetSlots = 100;
// The slot the driver loads "CHANGE.SPR" into at every stage start: the player's power-up aura.
constexpr int kChangeSpriteSlot = 88;
constexpr int kMaxFrames = 1000;
constexpr int kMaxSteps = 1000;
// Step offsets read from a file are held to this distance either way.
constexpr int32_t kMaxStepOffset = 1 << 20;
constexpr int kMaxActions = 100;

// Kinds of sprite set.
constexpr int32_t kSetKindImage = 0;      // frames are rectangles of one image
constexpr int32_t kSetKindRunLength = 1;  // run-length frames drawn in software
constexpr int32_t kSetKindHidden = 2;     // run-length frames that are never drawn

struct SpriteStep {
    int32_t frame = 0;
    int32_t dx = 0;
    int32_t dy = 0;
};

struct SpriteAction {
    int32_t length = 0;
    int32_t first = 0;
};

struct SpriteMask {
    int32_t maskWidth = 0;
    int32_t maskHeight = 0;
    std::vector<uint8_t> maskBytes;  // maskWidth x maskHeight, row-major; empty when not loaded
};

struct SpriteSet {
    int32_t loaded = 0;
    int32_t setKind = kSetKindImage;
    char imageName[14] = {};
    int32_t frameCount = 0;
    ScreenRect frameRects[kMaxFrames] = {};  // right and bottom exclusive
    int32_t frameWidths[kMaxFrames] = {};
    int32_t frameHeights[kMaxFrames] = {};
    Surface* image = nullptr;
    int32_t dataSize = 0;
    int32_t frameOffsets[kMaxFrames] = {};  // -1: the frame's data was refused
    std::vector<uint8_t> frameData;
    // Number of step records the last .ANI file delivered; steps at or beyond it are not drawn.
    int32_t stepCount = 0;
    SpriteStep steps[kMaxSteps] = {};
    int32_t actionCount = 0;
    SpriteAction actions[kMaxActions] = {};
    SpriteMask masks[kMaxFrames];
};

extern SpriteSet spriteSets[kSpriteSetSlots];

// Loads "data//" + name into the slot.  0 (slot unchanged) when the .SPR file cannot be
// opened or the slot is out of range; 1 otherwise, even when parts of the set were refused.
int loadSpriteSet(int slot, const char* name);
// Releases all 100 slots: images, frame data and masks.  Tables keep their contents.
void releaseSpriteSets();
// Program-start state of every slot (unloaded, empty masks, zero tables).
void resetSpriteSets();
// One slot back to its program-start value (what resetSpriteSets does to every slot).
void resetSpriteSet(int slot);

// The parts of loadSpriteSet that read bytes, shared with the inspectors and fuzzers.  They
// never read past `bytes` and refuse counts above the tables.  `is565` = 0 converts
// run-length pixels to 5-5-5.
void readSpriteFile(SpriteSet& set, const std::string& bytes, int is565);
void readAnimationFile(SpriteSet& set, const std::string& bytes);
void readMaskFile(SpriteSet& set, const std::string& bytes);

// Rewrites the pixels of one run-length frame from 5-6-5 to 5-5-5 in place.  Stops at the end
// of the `size` bytes it is given.
void convertFrameTo555(uint8_t* frame, size_t size);

// Lookups that refuse anything outside the loaded tables (nullptr / -1).
const SpriteStep* spriteStep(const SpriteSet& set, int action, int step);
