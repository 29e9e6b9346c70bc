// Drawing one tile-map layer through the view at the camera position.
#include "render/layers.h"

#include <algorithm>
#include <cstring>

#include "assets/tiles.h"
#include "render/display.h"
#include "render/pixels.h"

View view;

namespace {

// Whole tiles of the common sizes are the bulk of every frame (four layers of 1271 tiles), so
// they are written straight into the locked back buffer with the tile width known to the
// compiler: each row becomes a few vector moves instead of a call.  Cut tiles at the view's
// edges and other tile sizes go through copyToBackBuffer.
template <int W>
void copyWholeTile(uint16_t* to, size_t toPitch, const uint16_t* from, size_t fromPitch, int h,
                   bool keyed, uint16_t key) {
    static_assert(W % 8 == 0);
    if (!keyed) {
        for (int r = 0; r < h; ++r, to += toPitch, from += fromPitch) std::memcpy(to, from, W * 2);
        return;
    }
    const Pixels8 keys = keyLanes(key);
    for (int r = 0; r < h; ++r, to += toPitch, from += fromPitch) {
        for (int i = 0; i < W; i += 8) copyKeyed8(to + i, from + i, keys);
    }
}

using WholeTileCopy = void (*)(uint16_t*, size_t, const uint16_t*, size_t, int, bool, uint16_t);

WholeTileCopy wholeTileCopyFor(int32_t tileWidth) {
    switch (tileWidth) {
        case 8:
            return copyWholeTile<8>;
        case 16:
            return copyWholeTile<16>;
        case 32:
            return copyWholeTile<32>;
        default:
            return nullptr;
    }
}

}  // namespace

void resetView() {
    view = View{};
}

void updateScrollLimits() {
    view.maxScrollX = tileMap.pixelWidth - view.viewWidth;
    view.maxScrollY = tileMap.pixelHeight - view.viewHeight;
}

void setClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    view.clipLeft = left;
    view.clipTop = top;
    view.clipRight = right;
    view.clipBottom = bottom;
    view.viewWidth = right - left + 1;
    view.viewHeight = bottom - top + 1;
    updateScrollLimits();
}

void drawLayer(int layer, Camera& camera) {
    // The clamp happens first and sticks: the camera keeps the clamped value.  When the map is
    // smaller than the view the upper limit is negative and wins.
    camera.x = std::min(std::max(camera.x, 0), view.maxScrollX);
    camera.y = std::min(std::max(camera.y, 0), view.maxScrollY);
    const int32_t tw = tileSet.tileWidth, th = tileSet.tileHeight;
    const Surface* sheet = tileSet.image;
    const bool drawable = layer >= 0 && layer < kMapLayers && tw > 0 && th > 0 && sheet &&
                          tileSet.tilesPerRow > 0 && !tileMap.layers[layer].empty();
    if (tw > 0 && th > 0) {
        view.firstColumn = camera.x / tw;
        view.firstRow = camera.y / th;
    }
    if (drawable) {
        const std::vector<uint16_t>& cells = tileMap.layers[layer];
        const int32_t x0 = view.clipLeft - camera.x % tw;
        const int32_t y0 = view.clipTop - camera.y % th;
        const int32_t cols = view.viewWidth / tw + (view.viewWidth % tw ? 1 : 0);
        const int32_t rows = view.viewHeight / th + (view.viewHeight % th ? 1 : 0);
        const int32_t perRow = tileSet.tilesPerRow;
        // The fast path writes through the lock, so it needs the whole view inside the
        // back buffer.
        const Surface* back = display.backBuffer;
        WholeTileCopy whole = wholeTileCopyFor(tw);
        if (!back || back->pixels.empty() || view.clipLeft < 0 || view.clipTop < 0 ||
            view.clipRight >= back->width || view.clipBottom >= back->height || !lockBackBuffer())
            whole = nullptr;
        uint16_t* const pixels = whole ? display.lockedPixels : nullptr;
        const size_t pitch = whole ? static_cast<size_t>(display.lockedPitch) / 2 : 0;
        const size_t sheetPitch = static_cast<size_t>(sheet->pitch) / 2;
        for (int32_t r = 0; r <= rows; ++r) {
            const int32_t ty = view.firstRow + r;
            if (ty < 0 || ty >= tileMap.height) continue;
            const int32_t dy0 = y0 + r * th;
            if (dy0 + th <= view.clipTop || dy0 > view.clipBottom) continue;
            const uint16_t* rowCells = cells.data() + static_cast<size_t>(ty) * tileMap.width;
            for (int32_t c = 0; c <= cols; ++c) {
                const int32_t tx = view.firstColumn + c;
                if (tx < 0 || tx >= tileMap.width) continue;
                const int32_t t = cellTile(rowCells[tx]);
                if (t < 0) continue;
                int32_t dx = x0 + c * tw, dy = dy0;
                if (dx + tw <= view.clipLeft || dx > view.clipRight) continue;
                ScreenRect src{(t % perRow) * tw, (t / perRow) * th, 0, 0};
                src.right = src.left + tw;
                src.bottom = src.top + th;
                const bool keyed = tileSet.transparent[t] && sheet->hasColourKey;
                if (whole && dx >= view.clipLeft && dy >= view.clipTop &&
                    dx + tw - 1 <= view.clipRight && dy + th - 1 <= view.clipBottom) {
                    // A tile number past the end of the sheet has nothing to show.
                    if (src.bottom > sheet->height || src.right > sheet->width) continue;
                    whole(
                        pixels + static_cast<size_t>(dy) * pitch + dx, pitch,
                        sheet->pixels.data() + static_cast<size_t>(src.top) * sheetPitch + src.left,
                        sheetPitch, th, keyed, sheet->colourKey);
                    continue;
                }
                if (dx < view.clipLeft) {
                    src.left += view.clipLeft - dx;
                    dx = view.clipLeft;
                }
                if (dy < view.clipTop) {
                    src.top += view.clipTop - dy;
                    dy = view.clipTop;
                }
                if (dx + (src.right - src.left) - 1 > view.clipRight)
                    src.right = src.left + view.clipRight - dx + 1;
                if (dy + (src.bottom - src.top) - 1 > view.clipBottom)
                    src.bottom = src.top + view.clipBottom - dy + 1;
                // Only the part the view keeps has to lie on the sheet: a tile of a partial
                // bottom row of tiles still shows the rows the sheet holds when cut.
                if (src.bottom > sheet->height || src.right > sheet->width) continue;
                if (whole) unlockBackBuffer();
                copyToBackBuffer(dx, dy, sheet, src, tileSet.transparent[t] ? 1 : 0);
                if (whole) lockBackBuffer();
            }
        }
        if (whole) unlockBackBuffer();
    }
    camera.previousX = camera.x;
    camera.previousY = camera.y;
}
