#include "common/random.h"

RandomGenerator randomGenerator;

void resetRandomGenerator() {
    randomGenerator = RandomGenerator{};
}

int32_t nextRandom() {
    randomGenerator.state = randomGenerator.state * 214013u + 2531011u;
    return static_cast<int32_t>((randomGenerator.state >> 16) & 0x7FFFu);
}

int32_t randomBelow(int32_t n) {
    // Wrap the product the way 32-bit integer arithmetic does, without signed overflow.
    const int32_t product =
        static_cast<int32_t>(static_cast<uint32_t>(nextRandom()) * static_cast<uint32_t>(n));
    return product / 32768;
}
