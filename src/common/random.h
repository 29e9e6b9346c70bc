// The one pseudo-random generator of the process.  The world, the weather and the script all
// draw from it and it is never reseeded, so the order of draws is part of every behaviour
// that uses it.
#pragma once

#include <cstdint>

struct RandomGenerator {
    uint32_t state = 1;
};

extern RandomGenerator randomGenerator;
void resetRandomGenerator();

// The next value, 0 to 32767: state = state * 214013 + 2531011 (mod 2^32), value =
// (state >> 16) & 0x7FFF.  This is the engine's rand().
int32_t nextRandom();

// One draw scaled below n: value * n / 32768, the product taken as a 32-bit signed integer
// and the division truncating toward zero.  For n from 1 to 65536 the result is 0 .. n-1.
int32_t randomBelow(int32_t n);
