// The headless virtual clock: microseconds that move only when the game waits, reads the
// clock or presents, so every run with the same input is the same run.
#include "platform/headless/headless.h"
#include "platform/headless/headless_internal.h"

namespace platform::headless {

namespace {

// Each reading moves the clock on a little, so a loop that spins on the counter without
// calling relax still gets to its deadline.
constexpr uint64_t kReadCost = 1;
constexpr uint64_t kVsyncPerSecond = 60;

uint64_t vsyncBoundary(uint64_t index) {
    return index * 1000000 / kVsyncPerSecond;
}

}  // namespace

uint64_t now() {
    return headlessState.now;
}
void setNow(uint64_t microseconds) {
    headlessState.now = microseconds;
}

uint64_t performanceCounter() {
    uint64_t value = headlessState.now;
    headlessState.now += kReadCost;
    return value;
}

uint32_t milliseconds() {
    uint32_t value = static_cast<uint32_t>(headlessState.now / 1000);
    headlessState.now += kReadCost;
    return value;
}

void relax(uint64_t remainingMicroseconds) {
    headlessState.now += remainingMicroseconds;
}

void presentFrame(const uint16_t*, int, int, int, bool, bool vsync) {
    if (!vsync) return;
    // A display refreshing at 60 Hz: the flip waits for the first refresh after the previous
    // flip.  A loop that already waited longer than that (a stage step) is not slowed.
    HeadlessState& state = headlessState;
    uint64_t index = state.lastVsync * kVsyncPerSecond / 1000000 + 1;
    while (vsyncBoundary(index) <= state.lastVsync) ++index;
    uint64_t boundary = vsyncBoundary(index);
    if (state.now < boundary) state.now = boundary;
    state.lastVsync = state.now;
}

}  // namespace platform::headless
