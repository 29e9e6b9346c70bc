// A bounds-checked little-endian cursor over a file held in memory.  Every asset loader reads
// through it, so no loader can read past what the file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

struct ByteReader {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;

    explicit ByteReader(const std::string& bytes)
        : data(reinterpret_cast<const uint8_t*>(bytes.data())), size(bytes.size()) {}

    size_t remaining() const { return pos < size ? size - pos : 0; }

    // Reads an int32; false (value untouched) when fewer than 4 bytes are left.
    bool readInt32(int32_t& value) {
        if (remaining() < 4) return false;
        const uint8_t* p = data + pos;
        value = static_cast<int32_t>(
            static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
            static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
        pos += 4;
        return true;
    }
    // int32 that reads as 0 when the file ends before it.
    int32_t int32OrZero() {
        int32_t v = 0;
        if (!readInt32(v)) pos = size;
        return v;
    }
    // Copies up to `count` bytes into `out`, zero-filling what the file does not hold.
    // Returns the number of bytes that came from the file.
    size_t readBytes(void* out, size_t count) {
        size_t n = remaining() < count ? remaining() : count;
        if (n) std::memcpy(out, data + pos, n);
        if (n < count) std::memset(static_cast<uint8_t*>(out) + n, 0, count - n);
        pos += n;
        return n;
    }
    void skip(size_t count) { pos = remaining() < count ? size : pos + count; }
};

inline uint16_t readLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline void writeLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
