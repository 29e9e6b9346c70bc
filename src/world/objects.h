// Object records and the object table.  Everything that lives in a stage - the player,
// enemies, shots, items, platforms, the goal, sparks and debris - is one 248-byte record in
// one process-wide table.  Project files store the records byte for byte, so this layout is
// also a file format, padding and unread words included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Every field sits at its natural alignment and the gaps are explicit padding words, so the
// struct has no compiler padding anywhere: it is the 248-byte file record exactly.  It is not
// declared with a packing attribute, so fields can still be bound to references.
struct ObjectRecord {
    int32_t kind = 0;             //   0
    int32_t spriteSet = 0;        //   4 sprite-set slot 0-99
    int32_t frame = 0;            //   8 frame shown now, derived every pass
    int32_t padding12 = 0;        //  12 never written by spawn
    double x = 0.0;               //  16 world pixels, the sprite's anchor
    double y = 0.0;               //  24 world pixels, downwards; walkers stand on it
    int32_t reserved32 = 0;       //  32
    int32_t reserved36 = 0;       //  36
    int32_t boxLeft = 0;          //  40 screen box of the current frame, inclusive
    int32_t boxTop = 0;           //  44
    int32_t boxRight = 0;         //  48
    int32_t boxBottom = 0;        //  52
    int32_t rangeLeft = 0;        //  56 authored movement range, world pixels
    int32_t rangeTop = 0;         //  60
    int32_t rangeRight = 0;       //  64
    int32_t rangeBottom = 0;      //  68
    int32_t action = 0;           //  72
    int32_t step = 0;             //  76
    double animTimer = 0.0;       //  80
    double stateTimer = 0.0;      //  88
    double airborne = 0.0;        //  96 1.0 in the air, 0.0 standing
    double verticalSpeed = 0.0;   // 104 hundredths of a pixel per pass, positive upwards
    double energy = 0.0;          // 112
    int32_t mode = 0;             // 120
    int32_t attribute = 0;        // 124
    int32_t param = 0;            // 128
    int32_t moveX = 0;            // 132
    int32_t visible = 0;          // 136
    int32_t hitState = 0;         // 140 0 normal, 1 hit this pass, 2 recoiling
    int32_t removeFlag = 0;       // 144
    int32_t counter = 0;          // 148
    int32_t aux = 0;              // 152
    int32_t padding156 = 0;       // 156 never written by spawn
    double reserved160 = 0.0;     // 160
    double reserved168 = 0.0;     // 168
    double lifeTimer = 0.0;       // 176
    double contactDamage = 0.0;   // 184
    int32_t facing = 0;           // 192 0 right as drawn, 1 mirrored (left)
    int32_t touching = 0;         // 196
    int32_t reserved200 = 0;      // 200 spawn writes 40
    int32_t reserved204 = 0;      // 204
    int32_t reserved208[9] = {};  // 208
    int32_t animMode = 0;         // 244
};

static_assert(sizeof(ObjectRecord) == 248);
static_assert(std::is_standard_layout_v<ObjectRecord>);
static_assert(std::is_trivially_copyable_v<ObjectRecord>);
static_assert(offsetof(ObjectRecord, kind) == 0);
static_assert(offsetof(ObjectRecord, spriteSet) == 4);
static_assert(offsetof(ObjectRecord, frame) == 8);
static_assert(offsetof(ObjectRecord, padding12) == 12);
static_assert(offsetof(ObjectRecord, x) == 16);
static_assert(offsetof(ObjectRecord, y) == 24);
static_assert(offsetof(ObjectRecord, reserved32) == 32);
static_assert(offsetof(ObjectRecord, reserved36) == 36);
static_assert(offsetof(ObjectRecord, boxLeft) == 40);
static_assert(offsetof(ObjectRecord, boxTop) == 44);
static_assert(offsetof(ObjectRecord, boxRight) == 48);
static_assert(offsetof(ObjectRecord, boxBottom) == 52);
static_assert(offsetof(ObjectRecord, rangeLeft) == 56);
static_assert(offsetof(ObjectRecord, rangeTop) == 60);
static_assert(offsetof(ObjectRecord, rangeRight) == 64);
static_assert(offsetof(ObjectRecord, rangeBottom) == 68);
static_assert(offsetof(ObjectRecord, action) == 72);
static_assert(offsetof(ObjectRecord, step) == 76);
static_assert(offsetof(ObjectRecord, animTimer) == 80);
static_assert(offsetof(ObjectRecord, stateTimer) == 88);
static_assert(offsetof(ObjectRecord, airborne) == 96);
static_assert(offsetof(ObjectRecord, verticalSpeed) == 104);
static_assert(offsetof(ObjectRecord, energy) == 112);
static_assert(offsetof(ObjectRecord, mode) == 120);
static_assert(offsetof(ObjectRecord, attribute) == 124);
static_assert(offsetof(ObjectRecord, param) == 128);
static_assert(offsetof(ObjectRecord, moveX) == 132);
static_assert(offsetof(ObjectRecord, visible) == 136);
static_assert(offsetof(ObjectRecord, hitState) == 140);
static_assert(offsetof(ObjectRecord, removeFlag) == 144);
static_assert(offsetof(ObjectRecord, counter) == 148);
static_assert(offsetof(ObjectRecord, aux) == 152);
static_assert(offsetof(ObjectRecord, padding156) == 156);
static_assert(offsetof(ObjectRecord, reserved160) == 160);
static_assert(offsetof(ObjectRecord, reserved168) == 168);
static_assert(offsetof(ObjectRecord, lifeTimer) == 176);
static_assert(offsetof(ObjectRecord, contactDamage) == 184);
static_assert(offsetof(ObjectRecord, facing) == 192);
static_assert(offsetof(ObjectRecord, touching) == 196);
static_assert(offsetof(ObjectRecord, reserved200) == 200);
static_assert(offsetof(ObjectRecord, reserved204) == 204);
static_assert(offsetof(ObjectRecord, reserved208) == 208);
static_assert(offsetof(ObjectRecord, animMode) == 244);

constexpr int32_t kObjectCapacity = 1000;

struct ObjectTable {
    ObjectRecord records[kObjectCapacity] = {};  // 0 .. count-1 live, above: stale bytes
    int32_t count = 0;
    int32_t playerIndex = 0;  // the record the keys steer and the camera follows
};

extern ObjectTable objects;
void resetObjectTable();

// Appends a fresh record at index `table.count` and raises `count`: kind, position, sprite
// set, action and facing from the arguments, `step` and `frame` both `step`, energy 100.0,
// visible 1, the word at offset 200 set to 40, the two padding words left as they were, all
// else zero.  Returns the new record so the caller can set speed, heading and the like; a
// full table refuses the spawn and returns nullptr, and the caller then skips its writes.
ObjectRecord* spawnObject(ObjectTable& table, int32_t kind, double x, double y, int32_t spriteSet,
                          int32_t action, int32_t step, int32_t facing);

// The live record at `index`, or nullptr when the index is outside 0 .. count-1.
ObjectRecord* liveRecord(ObjectTable& table, int32_t index);

// The record the keyboard steers, or nullptr when the script left `playerIndex` outside the
// table (then nothing is done for the player).  Removal does not adjust `playerIndex`, so it
// can name the slot just above the live records, which still holds the player's last bytes:
// that slot is the player all the same, for the behaviours, the update pass and the driver.
ObjectRecord* playerRecord();

// Object kinds.  The ranges decide the generic rules: below 100 walks on terrain and falls,
// 100-399 floats (flyers, shots, items, platforms), 400 and above falls without walking;
// below 200 hurts the player on contact.
constexpr int32_t kKindFloatingFirst = 100;
constexpr int32_t kKindHarmlessFirst = 200;
constexpr int32_t kKindFallingFirst = 400;

constexpr int32_t kKindPatrolWalker = 10;
constexpr int32_t kKindJumpingWalker = 11;  // jumps at random
constexpr int32_t kKindShooter = 12;        // stationary, fires kind 150
constexpr int32_t kKindThrower = 13;        // lobs kind 451, cannot be hurt
constexpr int32_t kKindRandomJumper = 14;
constexpr int32_t kKindHopper = 15;   // hopping walker, four jump frames
constexpr int32_t kKindBouncer = 16;  // authored bounce speed
constexpr int32_t kKindBomber = 17;   // drops kind 41 while the player is near
constexpr int32_t kKindTrap = 20;     // animates after 100 passes, cannot be hurt
constexpr int32_t kKindCloseAttacker = 30;
constexpr int32_t kKindConstantBouncer = 40;  // cannot be hurt
constexpr int32_t kKindBomb = 41;
constexpr int32_t kKindLedgeWalker = 55;  // removed when far from the player
constexpr int32_t kKindFlyingPatroller = 100;
constexpr int32_t kKindDasher = 101;      // flies at the player
constexpr int32_t kKindOscillator = 102;  // moves up and down
constexpr int32_t kKindSpotJumper = 103;  // authored jump speed
constexpr int32_t kKindBoss = 110;
constexpr int32_t kKindAimedShot = 150;  // 2 pixels per pass
constexpr int32_t kKindOneShotEffect = 151;
constexpr int32_t kKindStraightShot = 152;   // 6 pixels per pass
constexpr int32_t kKindFastAimedShot = 153;  // 6 pixels per pass
constexpr int32_t kKindHitSpark = 200;
constexpr int32_t kKindGoal = 250;
constexpr int32_t kKindPowerAura = 260;
constexpr int32_t kKindItem = 300;
constexpr int32_t kKindStrongSpring = 310;
constexpr int32_t kKindSpring = 320;
constexpr int32_t kKindSpringAlt = 321;
constexpr int32_t kKindHorizontalPlatform = 330;
constexpr int32_t kKindVerticalPlatform = 340;
constexpr int32_t kKindDebris = 400;
constexpr int32_t kKindPlayerBomb = 450;
constexpr int32_t kKindThrown = 451;
constexpr int32_t kKindPlayerShot = 500;
