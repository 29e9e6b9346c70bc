#include "bake/pcx.h"

#include <cstring>
#include <vector>

#include "bake/binary.h"

void encodePcxRun(const uint8_t* bytes, size_t count, std::string& out) {
    size_t i = 0;
    while (i < count) {
        uint8_t b = bytes[i];
        size_t n = 1;
        while (i + n < count && n < 63 && bytes[i + n] == b) ++n;
        if (n > 1 || b >= 0xC0) {
            out += char(0xC0 + n);
            out += char(b);
        } else {
            out += char(b);
        }
        i += n;
    }
}

std::string encodeHdr(const Picture& picture) {
    int w = picture.width, h = picture.height;
    // The decoder pads odd rows to an even plane stride unless BytesPerLine equals the width,
    // so the planes are written padded to the even stride with BytesPerLine saying so.
    int stride = (w % 2 == 0) ? w : w + 1;
    std::string out(20, '\0');
    std::memcpy(&out[0], "plombira HDR 24 bit", 19);
    std::string header(128, '\0');
    header[0] = 10;  // PCX signature
    header[1] = 5;   // version 3.0 with 24-bit colour
    header[2] = 1;   // run-length encoding
    header[3] = 8;   // bits per plane
    putU16(header, 8, uint16_t(w - 1));
    putU16(header, 10, uint16_t(h - 1));
    putU16(header, 12, 72);
    putU16(header, 14, 72);
    header[65] = 3;  // planes
    putU16(header, 66, uint16_t(stride));
    putU16(header, 68, 1);
    out += header;
    std::vector<uint8_t> row(size_t(stride) * 3);
    for (int y = 0; y < h; ++y) {
        std::fill(row.begin(), row.end(), 0);
        for (int x = 0; x < w; ++x) {
            Rgba c = picture.at(x, y);
            if (keysToBlack(c)) continue;
            row[size_t(x)] = c.r;
            row[size_t(stride + x)] = c.g;
            row[size_t(2 * stride + x)] = c.b;
        }
        encodePcxRun(row.data(), row.size(), out);
    }
    return out;
}

std::string encodeRawImage(const Picture& picture) {
    std::string out;
    appendI32(out, picture.width);
    appendI32(out, picture.height);
    for (const Rgba& c : picture.pixels) appendU16(out, keysToBlack(c) ? 0 : pixel565(c));
    return out;
}
