// Pixel-art programs come from content authors: any text must run to its pictures or stop
// with a report, and every picture must fit its own pixel buffer and the size limit.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bake_fuzz.h"

// The input is two files split at the first zero byte: the program a.pix, and b.pix, which
// a.pix may include or read as a legend (and which may include a.pix back).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (bakefuzz::namesOutsideFiles(data, size)) return 0;
    bakefuzz::beginRun();
    // A short loop over a large canvas would keep one run busy for minutes.
    setPixelArtBudget(1 << 20);
    const uint8_t* cut = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t first = cut ? size_t(cut - data) : size;
    const std::string program = bakefuzz::writeSource("a.pix", data, first);
    bakefuzz::writeSource("b.pix", cut ? cut + 1 : data, cut ? size - first - 1 : 0);

    const PixelArt* art = loadPixelArt(program);
    if (!art && diagnostics.errorCount == 0) __builtin_trap();  // a refusal must say why
    if (art && diagnostics.errorCount != 0) __builtin_trap();   // and a report must refuse
    if (!art) return 0;
    for (const auto& [name, picture] : art->pictures) {
        if (picture.width < 0 || picture.height < 0) __builtin_trap();
        if (long(picture.width) * picture.height > 4096L * 4096L) __builtin_trap();
        if (picture.pixels.size() != size_t(picture.width) * size_t(picture.height))
            __builtin_trap();
    }
    return 0;
}
