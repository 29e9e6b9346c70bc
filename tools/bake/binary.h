// Little-endian byte writing for the file formats.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

inline void appendU16(std::string& out, uint16_t v) {
    out += char(v & 0xFF);
    out += char(v >> 8);
}
inline void appendI32(std::string& out, int32_t v) {
    uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) out += char((u >> (8 * i)) & 0xFF);
}
inline void appendU32(std::string& out, uint32_t v) {
    appendI32(out, int32_t(v));
}
inline void putU16(std::string& out, size_t at, uint16_t v) {
    out[at] = char(v & 0xFF);
    out[at + 1] = char(v >> 8);
}
inline void putI32(std::string& out, size_t at, int32_t v) {
    uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) out[at + i] = char((u >> (8 * i)) & 0xFF);
}
inline void putF64(std::string& out, size_t at, double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i) out[at + i] = char((u >> (8 * i)) & 0xFF);
}
// A zero-terminated name in a fixed field; false when it does not fit with its zero.
inline bool appendName(std::string& out, const std::string& name, size_t field) {
    if (name.size() + 1 > field) return false;
    std::string f(field, '\0');
    std::memcpy(&f[0], name.data(), name.size());
    out += f;
    return true;
}
