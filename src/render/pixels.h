// The inner steps of every pixel copy, shared by the display's rectangle copies, the sprite
// drawer and the layer drawer's whole-tile path so all of them stay one vector operation per
// eight pixels.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using Pixels8 = uint16_t __attribute__((vector_size(16)));

// Copies eight pixels: a lane equal to the key keeps the destination, any other lane takes
// the source.  Plain vector types, so both compilers turn it into SIMD selects.
inline void copyKeyed8(uint16_t* to, const uint16_t* from, const Pixels8& keys) {
    Pixels8 source, dest;
    std::memcpy(&source, from, sizeof source);
    std::memcpy(&dest, to, sizeof dest);
    const Pixels8 isKey = reinterpret_cast<Pixels8>(source == keys);
    dest = (dest & isKey) | (source & ~isKey);
    std::memcpy(to, &dest, sizeof dest);
}

inline Pixels8 keyLanes(uint16_t key) {
    return Pixels8{} + key;
}

// One keyed pixel as a select, not a branch: at a sprite's outline key and colour alternate
// without a pattern, and a branch there mispredicts about as often as it is taken.
// (Written as a mask: compilers keep a conditional expression here as a branch.)
inline void copyKeyed1(uint16_t* to, uint16_t pixel, uint16_t key) {
    const uint16_t keep = static_cast<uint16_t>(-static_cast<int>(pixel == key));
    *to = static_cast<uint16_t>((*to & keep) | (pixel & ~keep));
}

// The eight lanes in the opposite order.  Spelled out for SSE2 (swap the halves, then reverse
// the four lanes of each), where a generic shuffle of 16-bit lanes becomes eight inserts.
inline Pixels8 reversed8(const Pixels8& v) {
#if defined(__SSE2__)
    __m128i m = reinterpret_cast<__m128i>(v);
    m = _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2));
    m = _mm_shufflelo_epi16(m, _MM_SHUFFLE(0, 1, 2, 3));
    m = _mm_shufflehi_epi16(m, _MM_SHUFFLE(0, 1, 2, 3));
    return reinterpret_cast<Pixels8>(m);
#elif defined(__clang__)
    return __builtin_shufflevector(v, v, 7, 6, 5, 4, 3, 2, 1, 0);
#else
    return __builtin_shuffle(v, Pixels8{7, 6, 5, 4, 3, 2, 1, 0});
#endif
}

// to[i] = pixel i of `from`, for i below n, where the two rows do not overlap.  Inline for the
// short runs of run-length frames, where a call per run cost as much as its copy.  `from` may
// be any byte address (run-length frames keep their pixels unaligned).
inline void copyRow(uint16_t* to, const void* from, int64_t n) {
    const uint8_t* source = static_cast<const uint8_t*>(from);
    if (n < 8) {
        for (int64_t i = 0; i < n; ++i) std::memcpy(to + i, source + 2 * i, 2);
        return;
    }
    Pixels8 v;
    for (int64_t i = 0; i + 8 <= n; i += 8) {
        std::memcpy(&v, source + 2 * i, sizeof v);
        std::memcpy(to + i, &v, sizeof v);
    }
    // The last eight pixels again, overlapping what the loop wrote: the same values.
    std::memcpy(&v, source + 2 * (n - 8), sizeof v);
    std::memcpy(to + n - 8, &v, sizeof v);
}

// to[i] = pixel n - 1 - i of `from`, for i below n, where the two rows do not overlap.  `from`
// may be any byte address.
inline void copyReversedRow(uint16_t* to, const void* from, int64_t n) {
    const uint8_t* source = static_cast<const uint8_t*>(from);
    if (n < 8) {
        for (int64_t i = 0; i < n; ++i) std::memcpy(to + i, source + 2 * (n - 1 - i), 2);
        return;
    }
    Pixels8 v;
    for (int64_t i = 0; i + 8 <= n; i += 8) {
        std::memcpy(&v, source + 2 * (n - 8 - i), sizeof v);
        v = reversed8(v);
        std::memcpy(to + i, &v, sizeof v);
    }
    // The last eight pixels again (the first eight of the source), overlapping.
    std::memcpy(&v, source, sizeof v);
    v = reversed8(v);
    std::memcpy(to + n - 8, &v, sizeof v);
}

// The same, but a source pixel equal to the key leaves the destination as it is.
inline void copyKeyedReversedRow(uint16_t* to, const uint16_t* from, int64_t n, uint16_t key) {
    const Pixels8 keys = keyLanes(key);
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        Pixels8 source, dest;
        std::memcpy(&source, from + n - 8 - i, sizeof source);
        std::memcpy(&dest, to + i, sizeof dest);
        source = reversed8(source);
        const Pixels8 isKey = reinterpret_cast<Pixels8>(source == keys);
        dest = (dest & isKey) | (source & ~isKey);
        std::memcpy(to + i, &dest, sizeof dest);
    }
    for (; i < n; ++i) copyKeyed1(to + i, from[n - 1 - i], key);
}
