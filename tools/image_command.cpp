// plombira-tool image: decode a picture to PNG, or describe its header.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "assets/images.h"
#include "commands.h"
#include "common/json.h"
#include "inspect_support.h"
#include "platform/platform.h"

namespace {

constexpr const char* kUsage =
    "image decode FILE OUT.png [--pixel-format 565|555] | image info FILE --json";

// The largest side of a surface the game creates: a picture the decoder accepts but no surface
// can hold never shows, so the inspectors refuse it as well.
constexpr int kMaxSurfaceSide = 16384;
constexpr const char* kTooLarge = "wider or taller than 16384 pixels, which no game surface holds";

bool fitsSurface(int32_t width, int32_t height) {
    return width <= kMaxSurfaceSide && height <= kMaxSurfaceSide;
}

// Raw 16-bit pictures are named with the extension "img"; everything else is a .HDR picture.
bool isRawPicture(const std::string& path) {
    size_t dot = path.find_last_of('.');
    return dot != std::string::npos && !strcasecmp(path.c_str() + dot + 1, "img");
}

// Why the PCX header after the prefix is not a 24-bit picture of three planes; empty when it is
// one (or too short to tell, which the decoder reports).
std::string pcxLayoutProblem(const std::string& bytes) {
    constexpr size_t kPrefix = 20;
    if (bytes.size() < kPrefix + 128) return "";
    const auto* h = reinterpret_cast<const unsigned char*>(bytes.data()) + kPrefix;
    if (h[0] != 10) return "not a PCX picture (the header does not start with 10)";
    if (h[3] != 8 || h[65] != 3)
        return "not a 24-bit PCX picture (" + std::to_string(h[3]) + " bits per pixel, " +
               std::to_string(h[65]) + " planes; only 8 bits and 3 planes are shown)";
    return "";
}

int decode(int argc, char** argv) {
    if (argc < 3) return inspect::usage(kUsage);
    const std::string file = argv[1], out = argv[2];
    int is565 = 1;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--pixel-format") && i + 1 < argc) {
            std::string v = argv[++i];
            if (v != "565" && v != "555") return inspect::usage(kUsage);
            is565 = v == "565";
        } else {
            return inspect::usage(kUsage);
        }
    }
    std::string bytes;
    if (!inspect::readHostFile(file, bytes)) return inspect::fail(file, "cannot open the file");
    int32_t width = 0, height = 0;
    std::vector<uint16_t> pixels;
    if (isRawPicture(file)) {
        // Raw pixels are stored as they are drawn; the layout only tells the PNG how to widen.
        if (!decodeRawPicture(bytes, width, height, pixels))
            return inspect::fail(file, "not a raw picture (needs a positive width and height)");
    } else {
        // The game reads only the sizes and decodes every picture as three 8-bit planes; a PCX
        // of another layout (palette, 1-bit, 4-plane) would decode to a garbage picture, so
        // the inspector refuses it instead of writing one.
        const std::string layout = pcxLayoutProblem(bytes);
        if (!layout.empty()) return inspect::fail(file, layout.c_str());
        DecodedPicture pic;
        if (!decodePicture(bytes, is565, pic))
            return inspect::fail(file,
                                 "not a picture (shorter than the 148-byte headers, or too large)");
        width = pic.header.width;
        height = pic.header.height;
        pixels = std::move(pic.pixels);
    }
    if (!fitsSurface(width, height)) return inspect::fail(file, kTooLarge);
    if (!platform::writePng(out, pixels.data(), width, height, width * 2, is565 != 0))
        return inspect::fail(out, "cannot write the PNG");
    return 0;
}

int info(int argc, char** argv) {
    if (argc != 3 || std::strcmp(argv[2], "--json")) return inspect::usage(kUsage);
    const std::string file = argv[1];
    std::string bytes;
    if (!inspect::readHostFile(file, bytes)) return inspect::fail(file, "cannot open the file");
    JsonWriter json;
    if (isRawPicture(file)) {
        int32_t width = 0, height = 0;
        std::vector<uint16_t> pixels;
        if (!decodeRawPicture(bytes, width, height, pixels))
            return inspect::fail(file, "not a raw picture (needs a positive width and height)");
        if (!fitsSurface(width, height)) return inspect::fail(file, kTooLarge);
        // Pixels past the end of a short file show black; say how many the file holds.
        const size_t held = std::min(pixels.size(), (bytes.size() - 8) / 2);
        json.beginObject()
            .field("width", width)
            .field("height", height)
            .field("pixelsInFile", static_cast<int64_t>(held))
            .endObject();
        std::printf("%s\n", json.str().c_str());
        return 0;
    }
    PictureHeader h;
    if (!readPictureHeader(bytes, h))
        return inspect::fail(file, "not a picture (shorter than the 148-byte headers)");
    if (!fitsSurface(h.width, h.height)) return inspect::fail(file, kTooLarge);
    json.beginObject()
        .field("width", h.width)
        .field("height", h.height)
        .field("bytesPerLine", h.bytesPerLine)
        .field("stride", h.stride)
        .endObject();
    std::printf("%s\n", json.str().c_str());
    return 0;
}

}  // namespace

int runImageCommand(int argc, char** argv) {
    if (argc >= 2 && !std::strcmp(argv[1], "decode")) return decode(argc - 1, argv + 1);
    if (argc >= 2 && !std::strcmp(argv[1], "info")) return info(argc - 1, argv + 1);
    return inspect::usage(kUsage);
}
