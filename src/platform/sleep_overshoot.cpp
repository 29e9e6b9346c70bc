/*
 * Learns from past sleeps how much of a wait to leave unslept, then sleeps for the rest and
 * measures again.
 */
#include "platform/sleep_overshoot.h"

#include <algorithm>

namespace platform {

void SleepOvershoot::record(uint64_t overshootMicroseconds) {
    samples_[next_] = static_cast<uint32_t>(std::min(overshootMicroseconds, kCapMicroseconds));
    next_ = (next_ + 1) % kSamples;
    count_ = std::min(count_ + 1, kSamples);
    // A handful of samples cannot tell a 99th percentile from the worst: take the worst.
    std::array<uint32_t, kSamples> sorted = samples_;
    auto end = sorted.begin() + count_;
    // The rank is rounded up and counted from zero: 50 samples give (4950 + 99) / 100 - 1 = 49,
    // the worst, while 128 give 126, the second worst.
    const int rank = std::max(0, (count_ * 99 + 99) / 100 - 1);
    std::nth_element(sorted.begin(), sorted.begin() + rank, end);
    margin_ = sorted[rank];
}

void relaxWith(SleepOvershoot& overshoot, uint64_t remaining, uint64_t (*now)(),
               void (*sleepFor)(uint64_t microseconds)) {
    const uint64_t margin = overshoot.margin();
    if (remaining <= margin) return;
    const uint64_t asked = remaining - margin;
    const uint64_t start = now();
    sleepFor(asked);
    const uint64_t slept = now() - start;
    // A sleep that woke early counts as 0, because the unsigned difference would wrap.
    overshoot.record(slept > asked ? slept - asked : 0);
}

}  // namespace platform
