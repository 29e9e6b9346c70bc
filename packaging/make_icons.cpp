// Draws the desktop icons from the game's own art: the courier's standing frame, as the
// content build paints it, centred on a square and scaled by whole pixels to each icon size.
//
//   plombira-icons CONTENT_DIR OUT_DIR   ->  OUT_DIR/NxN/apps/plombira.png
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bake/picture.h"
#include "bake/pixel_art.h"

namespace {

const int kSizes[] = {16, 32, 48, 64, 128, 256};

void makeDirectories(const std::string& dir) {
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0755);
    }
}

// The smallest box holding every opaque pixel.
void opaqueBounds(const Picture& p, int& left, int& top, int& right, int& bottom) {
    left = p.width, top = p.height, right = -1, bottom = -1;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (!p.at(x, y).opaque()) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
}

// Nearest-neighbour: pixel art stays sharp, and the small sizes keep its outline.
Picture iconOfSize(const Picture& art, int size) {
    const int side = std::max(art.width, art.height);
    const int margin = side / 16 + 1;
    const int square = side + 2 * margin;
    Picture icon(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int sx = x * square / size - margin - (side - art.width) / 2;
            const int sy = y * square / size - margin - (side - art.height) / 2;
            Rgba c = art.at(sx, sy);
            c.a = c.opaque() ? 255 : 0;
            icon.set(x, y, c);
        }
    }
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: plombira-icons CONTENT_DIR OUT_DIR\n");
        return 2;
    }
    const std::string content = argv[1], out = argv[2];
    const PixelArt* art = loadPixelArt(content + "/art/player.pix");
    if (!art || !art->pictures.count("l1_idle0")) {
        std::fprintf(stderr, "plombira-icons: no l1_idle0 in %s/art/player.pix\n", content.c_str());
        return 1;
    }
    const Picture& frame = art->pictures.at("l1_idle0");
    int left, top, right, bottom;
    opaqueBounds(frame, left, top, right, bottom);
    if (right < left) {
        std::fprintf(stderr, "plombira-icons: the courier's frame is empty\n");
        return 1;
    }
    const Picture courier = frame.crop(left, top, right - left + 1, bottom - top + 1);
    for (int size : kSizes) {
        const std::string dir =
            out + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        makeDirectories(dir);
        if (!writePngFile(dir + "/plombira.png", iconOfSize(courier, size))) {
            std::fprintf(stderr, "plombira-icons: cannot write %s/plombira.png\n", dir.c_str());
            return 1;
        }
    }
    return 0;
}
