// The headless virtual clock: microseconds that move only when the game waits, reads the
// clock or presents, so every run with the same input is the same run.
#include <cstdint>

#include "platform/backend.h"
#include "platform/headless/headless.h"

namespace platform::headless {

namespace {

// Each reading moves the clock on a little, so a loop that spins on the counter without
// calling relax still gets to its deadline.
constexpr uint64_t kReadCost = 1;
constexpr uint64_t kVsyncPerSecond = 60;

uint64_t gNow = 0;
uint64_t gLastVsync = 0;

uint64_t vsyncBoundary(uint64_t index) { return index * 1000000 / kVsyncPerSecond; }

}  // namespace

uint64_t now() { return gNow; }
void setNow(uint64_t microseconds) { gNow = microseconds; }

void resetClock() {
    gNow = 0;
    gLastVsync = 0;
}

uint64_t performanceCounter() {
    uint64_t value = gNow;
    gNow += kReadCost;
    return value;
}

uint32_t milliseconds() {
    uint32_t value = static_cast<uint32_t>(gNow / 1000);
    gNow += kReadCost;
    return value;
}

void relax(uint64_t remainingMicroseconds) { gNow += remainingMicroseconds; }

void presentFrame(bool vsync) {
    if (!vsync) return;
    // A display refreshing at 60 Hz: the flip waits for the first refresh after the previous
    // flip.  A loop that already waited longer than that (a stage step) is not slowed.
    uint64_t index = gLastVsync * kVsyncPerSecond / 1000000 + 1;
    while (vsyncBoundary(index) <= gLastVsync) ++index;
    uint64_t boundary = vsyncBoundary(index);
    if (gNow < boundary) gNow = boundary;
    gLastVsync = gNow;
}

}  // namespace platform::headless
