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

// The plain row copy of run-length runs: short runs pixel by pixel, longer ones in vectors
// with the last eight written again; never a pixel past the run.
TEST(RowCopies, MatchThePixelByPixelCopyAtEveryLength) {
    constexpr uint16_t kUnder = 0xEEEE;
    for (int n = 0; n <= 41; ++n) {
        std::vector<uint8_t> bytes(2 * n + 1);
        for (int i = 0; i < n; ++i) {
            const auto p = static_cast<uint16_t>(0x0100 * i + 7);
            std::memcpy(bytes.data() + 1 + 2 * i, &p, 2);
        }
        std::vector<uint16_t> row(n + 2, kUnder);
        copyRow(row.data() + 1, bytes.data() + 1, n);
        EXPECT_EQ(row[0], kUnder) << "written before the row, length " << n;
        for (int i = 0; i < n; ++i) EXPECT_EQ(row[i + 1], 0x0100 * i + 7) << n << " at " << i;
        EXPECT_EQ(row[n + 1], kUnder) << "written past the row, length " << n;
    }
}

}  // namespace
