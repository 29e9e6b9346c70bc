// Real clocks: the monotonic clock in microseconds and milliseconds, and waits that sleep.
#include <time.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include "platform/sdl/sdl_internal.h"
#include "platform/sleep_overshoot.h"

namespace platform::sdl {

namespace {

uint64_t monotonicMicroseconds() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

void sleepFor(uint64_t microseconds) {
    timespec ts;
    ts.tv_sec = static_cast<time_t>(microseconds / 1000000u);
    ts.tv_nsec = static_cast<long>((microseconds % 1000000u) * 1000u);
    nanosleep(&ts, nullptr);
}

// Every wait of the program runs on the one thread, so one estimate serves them all.
SleepOvershoot gOvershoot;

}  // namespace

uint64_t performanceCounter() {
    return monotonicMicroseconds();
}

uint32_t milliseconds() {
    return static_cast<uint32_t>(monotonicMicroseconds() / 1000);
}

void relax(uint64_t remainingMicroseconds) {
#if defined(__linux__)
    // The kernel may wake a sleeper up to its timer slack (50 us by default) late to batch
    // wake-ups; every microsecond of that is spun away at the end of each wait instead.
    static const bool tightTimers = prctl(PR_SET_TIMERSLACK, 1UL) == 0;
    (void)tightTimers;
#endif
    relaxWith(gOvershoot, remainingMicroseconds, monotonicMicroseconds, sleepFor);
}

}  // namespace platform::sdl
