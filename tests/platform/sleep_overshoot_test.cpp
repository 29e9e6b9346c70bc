#include "platform/sleep_overshoot.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless.h"

namespace {

using platform::SleepOvershoot;

// A sleep on the headless clock that wakes late by the next of a list of overshoots.
std::vector<uint64_t> lateness;
size_t sleeps = 0;

uint64_t virtualNow() {
    return platform::headless::now();
}
void lateSleep(uint64_t microseconds) {
    uint64_t late = lateness.empty() ? 0 : lateness[sleeps % lateness.size()];
    ++sleeps;
    platform::headless::setNow(platform::headless::now() + microseconds + late);
}

class Overshoot : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::headless::reset();
        sleeps = 0;
    }
    void TearDown() override { platform::headless::reset(); }

    // A frame wait as the game runs it: relax until due, spinning on the clock in between.
    // Returns how late the wait ended.
    uint64_t waitUntil(uint64_t due) {
        uint64_t now;
        while ((now = virtualNow()) < due) {
            size_t before = sleeps;
            platform::relaxWith(estimate, due - now, virtualNow, lateSleep);
            if (sleeps == before) platform::headless::setNow(now + 1);  // one spin
        }
        return now - due;
    }
    SleepOvershoot estimate;
};

TEST_F(Overshoot, UntilASleepIsMeasuredTheWholeCapIsSpun) {
    EXPECT_EQ(estimate.margin(), SleepOvershoot::kCapMicroseconds);
    lateness = {0};
    platform::relaxWith(estimate, 900, virtualNow, lateSleep);  // inside the cap: no sleep
    EXPECT_EQ(sleeps, 0u);
    EXPECT_EQ(platform::headless::now(), 0u);
}

TEST_F(Overshoot, MarginIsTheNinetyNinthPercentileOfRecentOvershootsCapped) {
    struct Case {
        const char* what;
        std::vector<uint64_t> overshoots;  // repeated for 128 sleeps
        uint64_t margin;
    };
    std::vector<uint64_t> oneOutlier(128, 80);
    oneOutlier[40] = 900;
    std::vector<uint64_t> twoOutliers = oneOutlier;
    twoOutliers[90] = 700;
    const Case cases[] = {
        {"steady", {60}, 60},
        {"one outlier in 128 is ignored", oneOutlier, 80},
        {"two outliers in 128 are not", twoOutliers, 700},
        {"never more than the cap", {5000}, SleepOvershoot::kCapMicroseconds},
        {"a sleep that wakes on time", {0}, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        estimate = SleepOvershoot{};
        lateness = c.overshoots;
        for (int i = 0; i < SleepOvershoot::kSamples; ++i) waitUntil(virtualNow() + 16667);
        EXPECT_EQ(estimate.margin(), c.margin) << c.what;
    }
}

TEST_F(Overshoot, OldSamplesAgeOutAndWaitsEndOnTimeWithLittleSpinning) {
    lateness = {900};
    for (int i = 0; i < SleepOvershoot::kSamples; ++i) waitUntil(virtualNow() + 16667);
    EXPECT_EQ(estimate.margin(), 900u);
    // The machine calms down: after a window of calm sleeps the margin follows.
    lateness = {50};
    for (int i = 0; i < SleepOvershoot::kSamples; ++i) {
        uint64_t due = virtualNow() + 16667;
        EXPECT_EQ(waitUntil(due), 0u) << "wait " << i;  // the margin covers the overshoot
    }
    EXPECT_EQ(estimate.margin(), 50u);
    // Now each wait sleeps once and spins only for the margin less the overshoot.
    uint64_t start = virtualNow();
    size_t before = sleeps;
    EXPECT_EQ(waitUntil(start + 16667), 0u);
    EXPECT_EQ(sleeps - before, 1u);
}

}  // namespace
