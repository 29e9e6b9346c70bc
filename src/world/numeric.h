// Conversions of world positions to whole pixels.  Positions come from project files and
// scripts, so a conversion must stay defined for any double, however far out of the map.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

// Truncates toward zero; NaN gives 0 and values beyond int32 saturate.
inline int32_t truncToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

inline int32_t clampToInt32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// a + b, held at the ends of the int32 range: counters and steps come from project files.
inline int32_t addSaturated(int32_t a, int32_t b) {
    return clampToInt32(static_cast<int64_t>(a) + b);
}

// A column or row of the tile grid for a position already divided by the tile size.  Cells a
// few steps from it are looked at, so it is held well inside int32; any cell that far out is
// outside every map.
inline int32_t cellIndex(double cells) {
    constexpr double kFar = 1 << 30;
    if (std::isnan(cells)) return 0;
    return static_cast<int32_t>(cells < -kFar ? -kFar : cells > kFar ? kFar : cells);
}
