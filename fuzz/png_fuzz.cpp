// PNG sheets and pictures come from content authors: any bytes must read as a picture whose
// pixels match its size, or fail with a reason.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bake/picture.h"
#include "bake_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    bakefuzz::beginRun();
    const std::string path = bakefuzz::writeSource("x.png", data, size);
    Picture picture;
    std::string error;
    if (!readPng(path, picture, error)) {
        if (error.empty()) __builtin_trap();  // a refusal says why
        return 0;
    }
    if (picture.width < 1 || picture.height < 1) __builtin_trap();
    if (picture.pixels.size() != size_t(picture.width) * size_t(picture.height)) __builtin_trap();
    return 0;
}
