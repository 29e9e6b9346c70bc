// Pictures are untrusted: decoding any .HDR or raw bytes must stay inside the file and the
// row buffer, in both pixel layouts.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "assets/images.h"

// Capped so that thousands of inputs run each second: a larger picture only repeats the rows.
constexpr size_t kMaxInput = 1 << 16;
constexpr int64_t kMaxPixels = 1 << 14;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    PictureHeader header;
    if (readPictureHeader(bytes, header) && int64_t{header.width} * header.height <= kMaxPixels) {
        DecodedPicture picture;
        decodePicture(bytes, size & 1, picture);
    }
    int32_t width = 0, height = 0;
    std::vector<uint16_t> pixels;
    int32_t claimed[2] = {0, 0};
    if (size >= 8) std::memcpy(claimed, data, sizeof claimed);
    if (claimed[0] > 0 && claimed[1] > 0 && int64_t{claimed[0]} * claimed[1] <= kMaxPixels)
        decodeRawPicture(bytes, width, height, pixels);
    return 0;
}
