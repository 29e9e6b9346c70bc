/*
 * Creates and frees 16-bit surfaces and keeps one running total of the pixel bytes held by them
 * and by CountedPixels buffers. An allocation first asks pixelBudgetAllows, which reserves
 * nothing, and adds its bytes to the total only once the memory is held; each release subtracts
 * them again. The colour functions turn a 0x00BBGGRR value into a stored pixel and set the key of
 * a surface.
 */
#include "assets/surface.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <string>

#include "common/colour.h"
#include "platform/platform.h"

namespace {

// Larger than any picture the game has; a request beyond it is a corrupt file, and refusing
// it keeps a bad header from asking for gigabytes.
constexpr int kMaxSurfaceSide = 16384;
// 2^26 pixels is 8192 x 8192, so 16384 x 4096 passes but two sides of 16384 do not.
constexpr int64_t kMaxSurfacePixels = int64_t{1} << 26;

size_t gPixelBytes = 0;
size_t gPixelBudget = kPixelBudgetBytes;

size_t pixelBytesOf(const Surface& s) {
    return s.pixels.size() * sizeof(uint16_t);
}

}  // namespace

size_t surfacePixelBytes() {
    return gPixelBytes;
}

// Lowering the budget below what is in use frees nothing; requests are refused until enough has
// been released.
void setPixelBudget(size_t bytes) {
    gPixelBudget = bytes;
}

bool pixelBudgetAllows(size_t bytes, const std::string& what) {
    // Testing bytes first keeps the unsigned subtraction from wrapping. With a budget of 100 and
    // 60 in use, 40 passes and 41 is refused.
    if (bytes <= gPixelBudget && gPixelBytes <= gPixelBudget - bytes) return true;
    platform::logVerboseOnce(what + " refused: " + std::to_string(bytes) +
                             " bytes of pixels on top of " + std::to_string(gPixelBytes) +
                             " in use would pass the budget of " + std::to_string(gPixelBudget));
    return false;
}

CountedPixels::CountedPixels(CountedPixels&& other) noexcept : pixels_(std::move(other.pixels_)) {
    // The total stays as it is, since the bytes only change owner; the emptied source subtracts
    // nothing when destroyed.
    other.pixels_.clear();
}

CountedPixels& CountedPixels::operator=(CountedPixels&& other) noexcept {
    if (this != &other) {
        release();
        pixels_ = std::move(other.pixels_);
        other.pixels_.clear();
    }
    return *this;
}

bool CountedPixels::allocate(size_t count, const std::string& what) {
    // The old pixels go first so they don't count against the new request, which means a failed
    // call loses them too.
    release();
    if (count > SIZE_MAX / sizeof(uint16_t) || !pixelBudgetAllows(count * sizeof(uint16_t), what))
        return false;
    try {
        pixels_.assign(count, 0);
    } catch (const std::bad_alloc&) {
        pixels_ = {};
        return false;
    }
    gPixelBytes += count * sizeof(uint16_t);
    return true;
}

void CountedPixels::release() {
    gPixelBytes -= std::min(gPixelBytes, pixels_.size() * sizeof(uint16_t));
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<uint16_t>().swap(pixels_);
}

int32_t displayPixelsAre565() {
    return platform::displayIs565() ? 1 : 0;
}

uint16_t storeColour(int32_t colour) {
    return packPixel(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF,
                     platform::displayIs565());
}

Surface* createImageSurface(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide ||
        int64_t{width} * height > kMaxSurfacePixels) {
        return nullptr;
    }
    // Width 5 needs 10 bytes and is padded to 16, so the budget is asked for the padded rows that
    // are really allocated.
    const size_t pitch = static_cast<size_t>(((width * 2) + 7) & ~7);
    if (!pixelBudgetAllows(pitch * static_cast<size_t>(height),
                           "surface " + std::to_string(width) + "x" + std::to_string(height)))
        return nullptr;
    Surface* s = new (std::nothrow) Surface;
    if (!s) return nullptr;
    static std::atomic<uint64_t> lastSerial{0};
    s->serial = ++lastSerial;
    s->width = width;
    s->height = height;
    // Rows start on 8-byte boundaries: the pitch is not always twice the width, which keeps
    // every caller honest about it.
    s->pitch = ((width * 2) + 7) & ~7;
    try {
        s->pixels.assign(static_cast<size_t>(s->pitch / 2) * height, 0);
    } catch (const std::bad_alloc&) {
        delete s;
        return nullptr;
    }
    gPixelBytes += pixelBytesOf(*s);
    return s;
}

void releaseSurface(Surface*& surface) {
    // The size must be read before the delete; the min keeps the unsigned total from wrapping
    // below zero.
    if (surface) gPixelBytes -= std::min(gPixelBytes, pixelBytesOf(*surface));
    delete surface;
    surface = nullptr;
}

int32_t matchColour(Surface* surface, int32_t colour) {
    if (!validSurface(surface)) return -1;
    uint16_t remembered = surface->pixels[0];
    // The colour passes through the first pixel and is read back, then the old pixel is restored.
    // Results are 0 to 65535, so -1 stays distinct as failure.
    if (colour != kNoColour) surface->pixels[0] = storeColour(colour);
    int32_t value = surface->pixels[0] & 0xFFFF;
    if (colour != kNoColour) surface->pixels[0] = remembered;
    return value;
}

// With kNoColour the key becomes the value of the top-left pixel.
int setSourceColourKey(Surface* surface, int32_t colour) {
    if (!surface) return 1;
    int32_t key = matchColour(surface, colour);
    // A surface that cannot be read gets the failure value as its key, cut to 16 bits.
    surface->colourKey = static_cast<uint16_t>(key);
    surface->hasColourKey = true;
    return 0;
}
