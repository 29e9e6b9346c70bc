#include "script/keys.h"

#include "platform/key_bits.h"
#include "platform/platform.h"
#include "script/interpreter.h"

KeyState keyState;
FrameClock frameClock;

const int kSampledKeys[KeyCount] = {
    platform::VkUp,     platform::VkDown,  platform::VkLeft,    platform::VkRight,
    platform::VkReturn, platform::VkSpace, platform::VkControl, platform::VkMenu,
};

void resetKeyState() {
    keyState = KeyState{};
}

void sampleKeys() {
    for (KeyFlags& key : keyState.keys) key.pressed = 0;
    scriptState.spaceStop = 0;
    for (int i = 0; i < KeyCount; ++i) {
        KeyFlags& key = keyState.keys[i];
        // The high byte of the 16-bit state: down at the moment of the call.
        bool down = platform::keyIsDown(kSampledKeys[i]);
        if (down) {
            if (!key.held) key.pressed = 1;
            key.held = 1;
        } else {
            key.held = 0;
        }
    }
}

uint32_t readQuarterCount() {
    return static_cast<uint32_t>(platform::performanceCounter()) >> 2;
}

namespace {

// The clock's sums are 32-bit and wrap as 32-bit sums do; done unsigned so a debt that grows
// for hours stays defined behaviour.
int32_t wrappingAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Moves lastCount to a fresh reading and adds the elapsed quarters to the debt; a reading
// below the previous one means the 30-bit counter wrapped in between.
void measure(FrameClock& clock) {
    int32_t reading = static_cast<int32_t>(readQuarterCount());
    int32_t delta = reading - clock.lastCount;
    if (delta < 0) delta += 1 << 30;
    clock.debt = wrappingAdd(clock.debt, delta);
    clock.lastCount = reading;
}

}  // namespace

void FrameClock::start(int32_t rate) {
    // The division has no valid result for 0 or a negative rate; the slowest sane step is
    // one per second.
    if (rate < 1) rate = 1;
    period = 250000 / rate;
    debt = 0;
    lastCount = static_cast<int32_t>(readQuarterCount());
}

int FrameClock::tick() {
    measure(*this);
    // The arithmetic is the busy wait's, but the long part of the wait is given to the OS;
    // relax sleeps only while more than about 2 ms remain, so the step still starts on time.
    while (debt < 0) {
        platform::relax(static_cast<uint64_t>(-static_cast<int64_t>(debt)) * 4);
        measure(*this);
    }
    debt = wrappingAdd(debt, -period);
    return debt < 0 ? 1 : 0;
}

void resetFrameClock() {
    frameClock = FrameClock{};
}
