// Text crosses between code page 949 and UTF-8 at every edge (logs, message boxes, JSON, the
// authors' sources): any bytes must convert without loss of the rest, and what converts must
// come back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // Whatever the bytes, their UTF-8 form is text code page 949 can hold.
    const std::string utf8 = cp949ToUtf8(bytes);
    std::string back;
    if (!utf8ToCp949(utf8, back)) __builtin_trap();

    // UTF-8 that converts comes back byte for byte.
    std::string cp949;
    if (utf8ToCp949(bytes, cp949) && cp949ToUtf8(cp949) != bytes) __builtin_trap();
    return 0;
}
