// Pictures are untrusted: decoding any .HDR or raw bytes must stay inside the file and the
// row buffer, in both pixel layouts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "assets/images.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    PictureHeader header;
    // Keep each run quick: huge (but valid) headers only allocate.
    if (readPictureHeader(bytes, header) && int64_t{header.width} * header.height <= 1 << 20) {
        DecodedPicture picture;
        decodePicture(bytes, size & 1, picture);
    }
    int32_t width = 0, height = 0;
    std::vector<uint16_t> pixels;
    if (size >= 8 && int64_t{data[0] | data[1] << 8} * (data[4] | data[5] << 8) <= 1 << 20)
        decodeRawPicture(bytes, width, height, pixels);
    return 0;
}
