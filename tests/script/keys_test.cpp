/*
 * Runs key sampling and the frame clock against the headless platform's virtual time. Key state,
 * clock state and the platform are shared by the tests, so the fixture resets them around each
 * one. A key test scripts timed events first, then moves the time and samples, because a sample
 * reports the events due by the current virtual time. A clock test starts the clock at a rate,
 * passes time with relax, and tells a tick that waited from one that returned at once by how far
 * virtual time moved.
 */
#include "script/keys.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace {

namespace headless = platform::headless;

class HeadlessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Options options;
        options.headless = true;
        platform::configure(options);
        headless::reset();
        resetKeyState();
        resetFrameClock();
    }
    void TearDown() override {
        headless::reset();
        platform::configure(platform::Options{});
    }
    // Events in the input file's format, times in virtual milliseconds.
    void script(const std::string& text) {
        // A fatal assertion in here ends only this helper; the calling test runs on without its
        // events.
        std::string error;
        ASSERT_TRUE(headless::parseInputScript("keys", text, error)) << error;
    }
    void at(uint64_t ms) { headless::setNow(ms * 1000); }
};

using KeyStateTest = HeadlessTest;

TEST_F(KeyStateTest, AHeldKeyIsPressedInTheFirstSampleOnly) {
    script("10 UP down\n50 UP up\n60 UP down\n");
    const struct {
        uint64_t ms;
        int pressed;
        int held;
    } samples[] = {
        {0, 0, 0}, {10, 1, 1}, {20, 0, 1}, {40, 0, 1}, {50, 0, 0}, {60, 1, 1}, {70, 0, 1},
    };
    for (const auto& s : samples) {
        at(s.ms);
        sampleKeys();
        EXPECT_EQ(keyState[KeyUp].pressed, s.pressed) << "at " << s.ms << " ms";
        EXPECT_EQ(keyState[KeyUp].held, s.held) << "at " << s.ms << " ms";
    }
}

TEST_F(KeyStateTest, TwoKeysDownInOneSampleAreBothPressed) {
    script("10 CONTROL down\n12 MENU down\n");
    at(20);
    sampleKeys();
    EXPECT_EQ(keyState[KeyControl].pressed, 1);
    EXPECT_EQ(keyState[KeyAlt].pressed, 1);
    for (int k : {KeyUp, KeyDown, KeyLeft, KeyRight, KeyEnter, KeySpace}) {
        EXPECT_EQ(keyState[k].pressed, 0) << "key " << k;
        EXPECT_EQ(keyState[k].held, 0) << "key " << k;
    }
}

// The second sample has to go by the change in the key, not by pressed being 0, or one long press
// would count again after each test that consumes it.
TEST_F(KeyStateTest, AConsumedPressIsNotReportedAgainWhileHeld) {
    script("10 SPACE down\n");
    at(10);
    sampleKeys();
    keyState[KeySpace].pressed = 0;  // what a key test in the script does
    at(20);
    sampleKeys();
    EXPECT_EQ(keyState[KeySpace].pressed, 0);
    EXPECT_EQ(keyState[KeySpace].held, 1);
}

class FrameClockTest : public HeadlessTest {
  protected:
    // One step at rate 30, in virtual microseconds (4 per quarter).
    static constexpr uint64_t kStep = 8333 * 4;
};

// The period is 250000 quarters per second divided by the rate, truncated: 250000 / 60 gives 4166,
// and a rate above 250000 gives 0.
TEST_F(FrameClockTest, PeriodIsQuartersPerStepAndARateBelowOneCountsAsOne) {
    const struct {
        int rate;
        int period;
    } cases[] = {{30, 8333}, {60, 4166}, {1, 250000}, {0, 250000}, {-5, 250000}, {250001, 0}};
    for (const auto& c : cases) {
        frameClock.start(c.rate);
        EXPECT_EQ(frameClock.period, c.period) << "rate " << c.rate;
        EXPECT_EQ(frameClock.debt, 0);
    }
}

TEST_F(FrameClockTest, OnTimeAfterOneToTwoStepsLateAfterTwo) {
    frameClock.start(30);
    EXPECT_EQ(frameClock.tick(), 1);  // the first step is due at once
    uint64_t before = headless::now();
    EXPECT_EQ(frameClock.tick(), 1);  // waits for the step
    EXPECT_NEAR(static_cast<double>(headless::now() - before), kStep, 40);

    // A pass of one and a half steps: on time, no waiting.
    platform::relax(kStep * 3 / 2);
    before = headless::now();
    EXPECT_EQ(frameClock.tick(), 1);
    EXPECT_LT(headless::now() - before, 10u);

    // Back in step, then a pass of two and a half steps: late.
    frameClock.tick();
    platform::relax(kStep * 5 / 2);
    before = headless::now();
    EXPECT_EQ(frameClock.tick(), 0);
    EXPECT_LT(headless::now() - before, 10u);
}

// The stall lifts the debt from -1 to 9.5 steps and each tick takes one off, so nine ticks end at
// 0.5 or more and return 0, while the tenth ends at -0.5 and returns 1.
TEST_F(FrameClockTest, TheBacklogIsNeverClampedButStartClearsIt) {
    frameClock.start(30);
    frameClock.tick();
    platform::relax(kStep * 21 / 2);  // a stall of ten and a half steps
    const uint64_t before = headless::now();
    for (int i = 0; i < 9; ++i) EXPECT_EQ(frameClock.tick(), 0) << "tick " << i;
    EXPECT_EQ(frameClock.tick(), 1);
    EXPECT_LT(headless::now() - before, 100u);  // none of them waited

    platform::relax(kStep * 21 / 2);
    frameClock.start(30);
    EXPECT_EQ(frameClock.tick(), 1);
}

TEST_F(FrameClockTest, BeforeAnyStartItNeverWaitsAndNeverDraws) {
    headless::setNow(5000000);
    const uint64_t before = headless::now();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(frameClock.tick(), 0);
    EXPECT_LT(headless::now() - before, 100u);
}

// The count goes from 250 below 2^30 to 500, which must read as 750 quarters elapsed and not as a
// huge negative step.
TEST_F(FrameClockTest, ACounterWrapBetweenReadingsIsASmallStep) {
    // The quarter count wraps when the low 32 bits of the microsecond counter do.
    headless::setNow((uint64_t{1} << 32) - 1000);
    frameClock.start(30);
    EXPECT_EQ(frameClock.lastCount, (1 << 30) - 250);
    platform::relax(3000);
    const uint64_t before = headless::now();
    EXPECT_EQ(frameClock.tick(), 1);
    EXPECT_LT(headless::now() - before, 100u);
    EXPECT_LT(frameClock.lastCount, 1000);
    EXPECT_NEAR(frameClock.debt, 750 - 8333, 5);
}

TEST_F(FrameClockTest, ReadQuarterCountIsTheLow32BitsShiftedByTwo) {
    headless::setNow((uint64_t{7} << 32) + 4 * 12345 + 3);
    EXPECT_EQ(readQuarterCount(), 12345u);
}

}  // namespace
