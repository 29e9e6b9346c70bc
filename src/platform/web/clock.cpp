// Real clocks from performance.now(), and waits that give the thread back to the browser: a
// tab whose code never yields shows nothing and hears no key.
#include <emscripten.h>

#include "platform/sleep_overshoot.h"
#include "platform/web/web_internal.h"

namespace platform::web {

namespace {

// A timer in a tab wakes up to a few milliseconds late; the margin learnt from that is capped
// at 1 ms, so the rest of a wait is spun (see sleep_overshoot.h).
SleepOvershoot gOvershoot;

void sleepFor(uint64_t microseconds) {
    yieldToBrowser(microseconds);
}

}  // namespace

uint64_t performanceCounter() {
    return static_cast<uint64_t>(emscripten_get_now() * 1000.0);
}

uint32_t milliseconds() {
    return static_cast<uint32_t>(performanceCounter() / 1000);
}

void yieldToBrowser(uint64_t microseconds) {
    emscripten_sleep(static_cast<unsigned>(microseconds / 1000));
    webState.lastYield = performanceCounter();
}

void relax(uint64_t remainingMicroseconds) {
    relaxWith(gOvershoot, remainingMicroseconds, performanceCounter, sleepFor);
}

bool waitForEvent(int milliseconds) {
    yieldToBrowser(static_cast<uint64_t>(milliseconds > 0 ? milliseconds : 0) * 1000);
    return true;
}

}  // namespace platform::web
