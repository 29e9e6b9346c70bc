// .HDR pictures (a 20-byte prefix we skip, then a 24-bit PCX picture), raw 16-bit pictures and
// the ten image slots.
#include "assets/images.h"

#include <cstring>

#include "assets/byte_reader.h"
#include "common/colour.h"
#include "platform/platform.h"

ImageSlots imageSlots;

namespace {

constexpr size_t kPrefixSize = 20;
constexpr size_t kPcxHeaderSize = 128;
constexpr size_t kPcxDataStart = kPrefixSize + kPcxHeaderSize;
// The longest base name a picture may have; longer names are refused rather than cut.
constexpr size_t kMaxBaseName = 69;
// A picture larger than this is a lying header, not art: refuse it instead of allocating.
constexpr int64_t kMaxPicturePixels = int64_t{8192} * 8192;
// Run-length data at its worst doubles the three colour planes; the palette follows.
constexpr size_t kMaxPictureFileBytes =
    kPcxDataStart + 2 * 3 * static_cast<size_t>(kMaxPicturePixels) + 769;
constexpr size_t kMaxRawPictureFileBytes = 8 + 2 * static_cast<size_t>(kMaxPicturePixels);

Surface* surfaceFrom(int32_t width, int32_t height, const std::vector<uint16_t>& pixels) {
    Surface* s = createImageSurface(width, height);
    if (!s) return nullptr;
    for (int32_t y = 0; y < height && y < s->height; ++y)
        std::memcpy(s->row(y), pixels.data() + static_cast<size_t>(y) * width,
                    2 * static_cast<size_t>(width < s->width ? width : s->width));
    return s;
}

}  // namespace

int readPictureHeader(const std::string& bytes, PictureHeader& header) {
    if (bytes.size() < kPcxDataStart) return 0;
    const uint8_t* h = reinterpret_cast<const uint8_t*>(bytes.data()) + kPrefixSize;
    header.width = readLe16(h + 8) + 1;
    header.height = readLe16(h + 10) + 1;
    header.bytesPerLine = readLe16(h + 66);
    // Odd widths carry one pad byte per plane unless the file says its lines are exactly
    // that wide.
    header.stride = (header.width == header.bytesPerLine || header.width % 2 == 0)
                        ? header.width
                        : header.width + 1;
    return 1;
}

int decodePicture(const std::string& bytes, int is565, DecodedPicture& out) {
    PictureHeader& hd = out.header;
    if (!readPictureHeader(bytes, hd)) return 0;
    if (int64_t{hd.width} * hd.height > kMaxPicturePixels) return 0;
    out.pixels.assign(static_cast<size_t>(hd.width) * hd.height, 0);

    const size_t rowBytes = 3 * static_cast<size_t>(hd.stride);
    std::vector<uint8_t> rowBuffer(rowBytes);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data()) + kPcxDataStart;
    const uint8_t* end = reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size();
    size_t fill = 0;
    int32_t row = 0;

    auto finishRow = [&] {
        uint16_t* dst = out.pixels.data() + static_cast<size_t>(row) * hd.width;
        const uint8_t* red = rowBuffer.data();
        const uint8_t* green = red + hd.stride;
        const uint8_t* blue = green + hd.stride;
        for (int32_t x = 0; x < hd.width; ++x)
            dst[x] = packPixel(red[x], green[x], blue[x], is565 != 0);
        ++row;
        fill = 0;
    };

    while (p < end && row < hd.height) {
        uint8_t b = *p++;
        size_t count = 1;
        if (b > 0xC0) {
            if (p == end) break;  // a run without its value byte
            count = b - 0xC0;
            b = *p++;
        }
        // A run that crosses the end of a row carries on into the next one; it never writes
        // past the row buffer.
        while (count && row < hd.height) {
            size_t n = rowBytes - fill < count ? rowBytes - fill : count;
            std::memset(rowBuffer.data() + fill, b, n);
            fill += n;
            count -= n;
            if (fill == rowBytes) finishRow();
        }
    }
    return 1;
}

int decodeRawPicture(const std::string& bytes, int32_t& width, int32_t& height,
                     std::vector<uint16_t>& pixels) {
    ByteReader in(bytes);
    if (!in.readInt32(width) || !in.readInt32(height)) return 0;
    if (width <= 0 || height <= 0 || int64_t{width} * height > kMaxPicturePixels) return 0;
    pixels.assign(static_cast<size_t>(width) * height, 0);
    // A short file leaves the pixels it does not hold black.
    size_t n = in.remaining() / 2;
    if (n > pixels.size()) n = pixels.size();
    for (size_t i = 0; i < n; ++i) pixels[i] = readLe16(in.data + in.pos + 2 * i);
    return 1;
}

Surface* loadImage(const char* name, int32_t* width, int32_t* height) {
    if (!name) return nullptr;
    std::string base(name);
    base = base.substr(0, base.find('.'));
    if (base.size() > kMaxBaseName) {
        platform::logVerboseOnce(std::string("picture name too long: ") + name);
        return nullptr;
    }
    std::string path = "DATA//" + base + ".HDR", bytes;
    if (!platform::readGameFile(path, bytes, kMaxPictureFileBytes)) return nullptr;
    PictureHeader header;
    if (readPictureHeader(bytes, header) &&
        !pixelBudgetAllows(4 * static_cast<size_t>(header.width) * header.height, path))
        return nullptr;  // the decode and its surface side by side
    DecodedPicture pic;
    if (!decodePicture(bytes, displayPixelsAre565(), pic)) {
        platform::logVerboseOnce(path + ": not a picture");
        return nullptr;
    }
    Surface* s = surfaceFrom(pic.header.width, pic.header.height, pic.pixels);
    if (s) {
        if (width) *width = pic.header.width;
        if (height) *height = pic.header.height;
    }
    return s;
}

Surface* loadRawImage(const char* path, int32_t* width, int32_t* height) {
    if (!path) return nullptr;
    std::string bytes;
    if (!platform::readGameFile(path, bytes, kMaxRawPictureFileBytes)) return nullptr;
    int32_t w = 0, h = 0;
    ByteReader size(bytes);
    if (size.readInt32(w) && size.readInt32(h) && w > 0 && h > 0 &&
        int64_t{w} * h <= kMaxPicturePixels &&
        !pixelBudgetAllows(4 * static_cast<size_t>(w) * static_cast<size_t>(h), path))
        return nullptr;
    std::vector<uint16_t> pixels;
    if (!decodeRawPicture(bytes, w, h, pixels)) {
        platform::logVerboseOnce(std::string(path) + ": not a raw picture");
        return nullptr;
    }
    Surface* s = surfaceFrom(w, h, pixels);
    if (s) {
        if (width) *width = w;
        if (height) *height = h;
    }
    return s;
}

int loadImageIntoSlot(int slot, const char* name) {
    if (slot < 0 || slot >= kImageSlotCount) return 0;
    releaseSurface(imageSlots.slots[slot]);
    imageSlots.slots[slot] = loadImage(name);
    return imageSlots.slots[slot] != nullptr;
}

void releaseImageSlots() {
    for (Surface*& s : imageSlots.slots)
        if (s) releaseSurface(s);
}

void resetImageSlots() {
    releaseImageSlots();
}
