#include "render/pixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Every length around the vector width, from an unaligned source, against the plain loop.
TEST(ReversedRows, MatchThePixelByPixelCopyAtEveryLength) {
    constexpr uint16_t kKey = 0x0005, kUnder = 0xEEEE;
    for (int n = 0; n <= 41; ++n) {
        std::vector<uint16_t> source(n + 1);
        for (int i = 0; i <= n; ++i) source[i] = static_cast<uint16_t>(i % 7 == 3 ? kKey : i + 1);
        // Shifted by one byte: run-length frames keep their pixels at odd addresses too.
        std::vector<uint8_t> bytes(2 * n + 1);
        std::memcpy(bytes.data() + 1, source.data(), 2 * static_cast<size_t>(n));

        std::vector<uint16_t> plain(n + 2, kUnder), keyed(n + 2, kUnder);
        copyReversedRow(plain.data(), bytes.data() + 1, n);
        copyKeyedReversedRow(keyed.data(), source.data(), n, kKey);
        for (int i = 0; i < n; ++i) {
            const uint16_t p = source[n - 1 - i];
            EXPECT_EQ(plain[i], p) << n << " at " << i;
            EXPECT_EQ(keyed[i], p == kKey ? kUnder : p) << n << " at " << i;
        }
        EXPECT_EQ(plain[n], kUnder) << "written past the row, length " << n;
        EXPECT_EQ(keyed[n], kUnder) << "written past the row, length " << n;
    }
}

}  // namespace
