// The script's view of the keyboard (edge-triggered flags sampled once per pass) and the step
// timer that paces the stage loop.
#pragma once

#include <cstdint>

// The eight keys in the order they are sampled.  The script's key words use a different
// order (Up, Down, Left, Right, Space, Ctrl, Alt, Enter) and map onto these indices.
enum KeyIndex : int {
    KeyUp = 0,
    KeyDown,
    KeyLeft,
    KeyRight,
    KeyEnter,
    KeySpace,
    KeyControl,
    KeyAlt,
    KeyCount
};

struct KeyFlags {
    int32_t pressed = 0;  // 1 only in the sample where the key went down
    int32_t held = 0;     // 1 while the key was down at the last sample
};

struct KeyState {
    KeyFlags keys[KeyCount];

    KeyFlags& operator[](int index) { return keys[index]; }
    const KeyFlags& operator[](int index) const { return keys[index]; }
};

extern KeyState keyState;
// Virtual-key code of each sampled key, in sampling order.
extern const int kSampledKeys[KeyCount];

void resetKeyState();
// First thing of every script pass: refreshes the flags from the asynchronous key state and
// clears the interpreter's `spaceStop`.
void sampleKeys();

// Low 32 bits of the microsecond counter, shifted right by 2: runs 0 .. 2^30 - 1 and wraps.
uint32_t readQuarterCount();

// All fields in counter quarters.
struct FrameClock {
    int32_t period = 0;     // one step: 250000 / rate
    int32_t debt = 0;       // time elapsed minus steps consumed; negative while ahead
    int32_t lastCount = 0;  // counter reading at the end of the last measurement

    // Sets the rate (steps per second) and clears any backlog.  A rate below 1 counts as 1.
    void start(int32_t rate);
    // Waits until the step is due; 1 when it is on time (draw it), 0 when late (skip drawing).
    int tick();
};

extern FrameClock frameClock;
void resetFrameClock();
