// The inner step of every colour-keyed copy, shared by the display's rectangle copies and the
// layer drawer's whole-tile path so both stay one vector select per eight pixels.
#pragma once

#include <cstdint>
#include <cstring>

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
