// Real clocks: the monotonic clock in microseconds and milliseconds.
#include <time.h>

#include "platform/sdl/sdl_internal.h"

namespace platform::sdl {

namespace {

uint64_t monotonicMicroseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

// Below this the wait is spun: a sleep may overshoot by a scheduler slice.
constexpr uint64_t kSpinMicroseconds = 2000;

}  // namespace

uint64_t performanceCounter() {
    return monotonicMicroseconds();
}

uint32_t milliseconds() {
    return static_cast<uint32_t>(monotonicMicroseconds() / 1000);
}

void relax(uint64_t remainingMicroseconds) {
    if (remainingMicroseconds <= kSpinMicroseconds) return;
    uint64_t sleep = remainingMicroseconds - kSpinMicroseconds;
    timespec ts;
    ts.tv_sec = static_cast<time_t>(sleep / 1000000u);
    ts.tv_nsec = static_cast<long>((sleep % 1000000u) * 1000u);
    nanosleep(&ts, nullptr);
}

}  // namespace platform::sdl
