// Waits that sleep for most of the time and spin only for the end.  How late a sleep wakes
// depends on the machine, its load and its kernel, so the margin left for spinning is learnt
// while the game runs: the 99th percentile of the last sleeps' overshoots, never more than
// 1 ms.  Until the first sleep has been measured the whole 1 ms is spun.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

class SleepOvershoot {
  public:
    static constexpr uint64_t kCapMicroseconds = 1000;
    static constexpr int kSamples = 128;

    // What a wait leaves to spinning at its end.
    uint64_t margin() const { return margin_; }
    void record(uint64_t overshootMicroseconds);

  private:
    std::array<uint32_t, kSamples> samples_{};
    int count_ = 0;
    int next_ = 0;
    uint64_t margin_ = kCapMicroseconds;
};

// One step of a wait that has `remaining` microseconds to go: sleeps for all of it but the
// margin and records how late the sleep woke; returns at once inside the margin, so the caller
// spins on its clock for that part.
void relaxWith(SleepOvershoot& overshoot, uint64_t remaining, uint64_t (*now)(),
               void (*sleepFor)(uint64_t microseconds));

}  // namespace platform
