/*
 * Pins the generator's first values after a reset and how a draw is scaled below a limit; both
 * tests reset first, since the state is shared.
 */
#include "common/random.h"

#include <gtest/gtest.h>

namespace {

TEST(Random, SequenceFromProgramStart) {
    resetRandomGenerator();
    // The first values from state 1.
    EXPECT_EQ(nextRandom(), 41);
    EXPECT_EQ(nextRandom(), 18467);
    EXPECT_EQ(nextRandom(), 6334);
    EXPECT_EQ(nextRandom(), 26500);
}

TEST(Random, DrawBelowScalesTheNextValue) {
    resetRandomGenerator();
    EXPECT_EQ(randomBelow(32768), 41);
    EXPECT_EQ(randomBelow(10), 5);  // 18467 * 10 / 32768
    // The third value, 6334, scales to 6334 * 1 / 32768 = 0.
    EXPECT_EQ(randomBelow(1), 0);
    for (int i = 0; i < 1000; ++i) {
        const int32_t v = randomBelow(65536);
        EXPECT_GE(v, 0);
        EXPECT_LT(v, 65536);
    }
}

}  // namespace
