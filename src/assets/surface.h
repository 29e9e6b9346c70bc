// The 16-bit software surfaces every picture, sprite sheet, tile sheet and the display itself
// are made of, and the operations that need no display: create, release, colour keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A rectangle of 16-bit pixels in the display's layout (5-6-5 or 5-5-5), optionally carrying
// a source colour key (one pixel value that keyed copies skip).  Handles are `Surface*`;
// the owner releases them with `releaseSurface`, which empties the handle.
struct Surface {
    int width = 0;
    int height = 0;
    int pitch = 0;  // bytes from one row to the next
    std::vector<uint16_t> pixels;
    bool hasColourKey = false;
    uint16_t colourKey = 0;
    // A number of its own for every surface created, never used again (an address is, once
    // the surface is released): copies made from a surface's pixels name it by this.
    uint64_t serial = 0;

    uint16_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * (pitch / 2); }
    const uint16_t* row(int y) const {
        return pixels.data() + static_cast<size_t>(y) * (pitch / 2);
    }
};

struct ScreenRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A colour 0x00BBGGRR (red in the low byte), or -1 for "none".
constexpr int32_t kNoColour = -1;

// All surfaces together, with the pictures being decoded for them, stay within this: a few
// small files naming one huge picture many times must not take the machine's memory.
constexpr size_t kPixelBudgetBytes = size_t{512} << 20;
// A blank (black) surface, or nullptr when the size is not positive, too large to be art, or
// would pass the pixel budget (said once with --verbose).
Surface* createImageSurface(int width, int height);
void releaseSurface(Surface*& surface);
// Bytes of pixels held by live surfaces.
size_t surfacePixelBytes();
// Whether `bytes` more (a decode on top of its surface, say) fit the budget; logs with
// --verbose when they do not, naming `what`.
bool pixelBudgetAllows(size_t bytes, const std::string& what);
// The budget in force: kPixelBudgetBytes unless lowered (the tests' small worlds do).
void setPixelBudget(size_t bytes);

// Pixels kept beside the surfaces (a tile set's ordered copy of its sheet), counted in the same
// budget for as long as they are held.  Move-only, so the count follows the pixels.
class CountedPixels {
  public:
    CountedPixels() = default;
    CountedPixels(const CountedPixels&) = delete;
    CountedPixels& operator=(const CountedPixels&) = delete;
    CountedPixels(CountedPixels&& other) noexcept;
    CountedPixels& operator=(CountedPixels&& other) noexcept;
    ~CountedPixels() { release(); }
    // `count` black pixels; false (and empty) when they would pass the budget or cannot be had.
    bool allocate(size_t count, const std::string& what);
    void release();
    bool empty() const { return pixels_.empty(); }
    uint16_t* data() { return pixels_.data(); }
    const uint16_t* data() const { return pixels_.data(); }

  private:
    std::vector<uint16_t> pixels_;
};
// A surface with pixels to read and write.
inline bool validSurface(const Surface* s) {
    return s && s->width > 0 && s->height > 0 && !s->pixels.empty();
}
// The pixel value a colour 0x00BBGGRR is stored as in the display's layout, or -1 when the
// surface cannot be written; `kNoColour` reads the surface's first pixel instead.
int32_t matchColour(Surface* surface, int32_t colour);
int setSourceColourKey(Surface* surface, int32_t colour);
// The pixel value of a colour 0x00BBGGRR in the display's layout.
uint16_t storeColour(int32_t colour);
// The layout asset loaders decode into: the one the display reports.
int32_t displayPixelsAre565();
