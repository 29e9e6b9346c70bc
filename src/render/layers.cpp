// Drawing one tile-map layer through the view at the camera position.
#include "render/layers.h"

#include <algorithm>
#include <cstring>

#include "assets/tiles.h"
#include "render/display.h"
#include "render/pixels.h"

View view;

namespace {

// What drawing whole tiles needs of the tile set, read once per layer.
struct TileSheet {
    const uint16_t* sheet;  // the image's pixels
    size_t pitch;           // in pixels
    int32_t width, height;
    int32_t tileWidth, tileHeight, perRow;
    // Tile numbers stay below 2^16 (cellTile), so multiplying by this rounded-up inverse and
    // keeping the high 32 bits divides by perRow exactly: a division per tile cost more than
    // the rest of finding the tile.
    uint64_t perRowInverse;
    bool keyed;  // the sheet has a colour key: transparent tiles skip it
    uint16_t key;
    const uint16_t* ordered;  // tileSet.order's pixels when they fit this sheet, else nullptr
    size_t rowStep;           // pixels from one row of a tile to the next where it is read

    // The first pixel of rows [first, first + count) of tile t, or nullptr when those rows
    // do not lie on the sheet.
    const uint16_t* tileRows(int32_t t, int32_t first, int32_t count) const {
        const auto row = static_cast<int64_t>((static_cast<uint64_t>(t) * perRowInverse) >> 32);
        const int64_t left = (t - row * perRow) * tileWidth, top = row * tileHeight + first;
        if (top + count > height || left + tileWidth > width) return nullptr;
        if (ordered) return ordered + (static_cast<size_t>(t) * tileHeight + first) * tileWidth;
        return sheet + static_cast<size_t>(top) * pitch + static_cast<size_t>(left);
    }
};
static_assert(kTileTableSize <= 65536, "TileSheet::tileRows divides exactly below 2^16 only");

TileSheet tileSheetOf(const Surface* sheet) {
    const int32_t tw = tileSet.tileWidth, th = tileSet.tileHeight, perRow = tileSet.tilesPerRow;
    const TileOrder& order = tileSet.order;
    const bool ordered = order.imageSerial == sheet->serial && order.tileWidth == tw &&
                         order.tileHeight == th && order.tilesPerRow == perRow &&
                         !order.pixels.empty();
    const size_t pitch = static_cast<size_t>(sheet->pitch) / 2;
    return TileSheet{sheet->pixels.data(),
                     pitch,
                     sheet->width,
                     sheet->height,
                     tw,
                     th,
                     perRow,
                     ((uint64_t{1} << 32) / static_cast<uint32_t>(perRow)) + 1,
                     sheet->hasColourKey,
                     sheet->colourKey,
                     ordered ? order.pixels.data() : nullptr,
                     ordered ? static_cast<size_t>(tw) : pitch};
}

// Tiles of the common widths that the view shows whole from left to right are the bulk of
// every frame (four layers of 1271 tiles), so a run of them along one row of the map is
// written straight into the locked back buffer with the tile width known to the compiler:
// each tile row becomes a vector move or two, and no call or clipping is left per tile.  The
// run shows rows [first, first + h) of its tiles (a row of tiles cut by the view's top or
// bottom edge shows fewer).  Tiles cut at the left or right edge and other tile widths go
// through copyToBackBuffer.  `V` is the vector the rows are moved in.  The sheet comes by
// value: the rows are written through memcpy, which may alias anything, and its fields would
// otherwise be read again on every row.
template <int W, typename V>
[[gnu::always_inline]] inline void copyTileRun(uint16_t* to, size_t pitch, const uint16_t* cells,
                                               int32_t count, const TileSheet sheet, int32_t first,
                                               int32_t h) {
    constexpr int kLanes = sizeof(V) / sizeof(uint16_t);
    static_assert(W % kLanes == 0);
    const V keys = V{} + sheet.key;
    for (int32_t k = 0; k < count; ++k, to += W) {
        const int32_t t = cellTile(cells[k]);
        if (t < 0) continue;
        // Only the rows the view keeps have to lie on the sheet: a tile of a partial bottom
        // row of tiles still shows the rows the sheet holds when cut.
        const uint16_t* from = sheet.tileRows(t, first, h);
        if (!from) continue;
        uint16_t* row = to;
        V source, dest;
        if (tileSet.transparent[t] && sheet.keyed) {
            for (int r = 0; r < h; ++r, row += pitch, from += sheet.rowStep) {
                for (int i = 0; i < W; i += kLanes) {
                    std::memcpy(&source, from + i, sizeof source);
                    std::memcpy(&dest, row + i, sizeof dest);
                    const V isKey = reinterpret_cast<V>(source == keys);
                    dest = (dest & isKey) | (source & ~isKey);
                    std::memcpy(row + i, &dest, sizeof dest);
                }
            }
        } else {
            for (int r = 0; r < h; ++r, row += pitch, from += sheet.rowStep) {
                for (int i = 0; i < W; i += kLanes) {
                    std::memcpy(&source, from + i, sizeof source);
                    std::memcpy(row + i, &source, sizeof source);
                }
            }
        }
    }
}

using WholeTilesCopy = void (*)(uint16_t*, size_t, const uint16_t*, int32_t, TileSheet, int32_t,
                                int32_t);

template <int W>
void copyWholeTiles(uint16_t* to, size_t pitch, const uint16_t* cells, int32_t count,
                    TileSheet sheet, int32_t first, int32_t h) {
    copyTileRun<W, Pixels8>(to, pitch, cells, count, sheet, first, h);
}

#if defined(__x86_64__)
// Sixteen pixels per vector where the processor has AVX2 (a run-time choice: the shipped
// build targets the x86-64 baseline, which has SSE2 only).  A row of a 16-pixel tile is then
// one move, which is most of what drawing a layer does.
using Pixels16 = uint16_t __attribute__((vector_size(32)));

template <int W>
[[gnu::target("avx2")]] void copyWholeTilesWide(uint16_t* to, size_t pitch, const uint16_t* cells,
                                                int32_t count, TileSheet sheet, int32_t first,
                                                int32_t h) {
    copyTileRun<W, Pixels16>(to, pitch, cells, count, sheet, first, h);
}

bool wideCopiesAvailable() {
    static const bool avx2 = [] {
        __builtin_cpu_init();  // this may run before the constructors that would do it
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
}
#else
bool wideCopiesAvailable() {
    return false;
}
#endif

bool wideCopiesOn = wideCopiesAvailable();

// The copy for whole tiles W pixels wide, sixteen pixels at a time when that is on.
template <int W>
WholeTilesCopy wholeTilesCopy() {
#if defined(__x86_64__)
    if (wideCopiesOn) return copyWholeTilesWide<W>;
#endif
    return copyWholeTiles<W>;
}

WholeTilesCopy wholeTilesCopyFor(int32_t tileWidth) {
    switch (tileWidth) {
        case 8:
            return copyWholeTiles<8>;
        case 16:
            return wholeTilesCopy<16>();
        case 32:
            return wholeTilesCopy<32>();
        default:
            return nullptr;
    }
}

// Tile t drawn with its top-left corner at (dx, dy), cut to the view, by copyToBackBuffer.
void drawCutTile(int32_t t, int32_t dx, int32_t dy, const Surface* sheet) {
    const int32_t tw = tileSet.tileWidth, th = tileSet.tileHeight, perRow = tileSet.tilesPerRow;
    ScreenRect src{(t % perRow) * tw, (t / perRow) * th, 0, 0};
    src.right = src.left + tw;
    src.bottom = src.top + th;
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
    // Only the part the view keeps has to lie on the sheet: a tile of a partial bottom row of
    // tiles still shows the rows the sheet holds when cut.
    if (src.bottom > sheet->height || src.right > sheet->width) return;
    copyToBackBuffer(dx, dy, sheet, src, tileSet.transparent[t] ? 1 : 0);
}

}  // namespace

bool useWideTileCopies(bool wanted) {
    wideCopiesOn = wanted && wideCopiesAvailable();
    return wideCopiesOn;
}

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
        // The fast path writes through the lock, so it needs the whole view inside the
        // back buffer.
        const Surface* back = display.backBuffer;
        WholeTilesCopy whole = wholeTilesCopyFor(tw);
        if (!back || back->pixels.empty() || view.clipLeft < 0 || view.clipTop < 0 ||
            view.clipRight >= back->width || view.clipBottom >= back->height || !lockBackBuffer())
            whole = nullptr;
        // The columns the view shows whole from left to right, [wholeFirst, wholeLast]: the
        // same in every row.
        int32_t wholeFirst = cols + 1, wholeLast = -1;
        for (int32_t c = 0; whole && c <= cols; ++c) {
            const int32_t tx = view.firstColumn + c, dx = x0 + c * tw;
            if (tx < 0 || tx >= tileMap.width || dx < view.clipLeft || dx + tw - 1 > view.clipRight)
                continue;
            wholeFirst = std::min(wholeFirst, c);
            wholeLast = c;
        }
        const TileSheet wholeSheet = tileSheetOf(sheet);
        const size_t pitch = whole ? static_cast<size_t>(display.lockedPitch) / 2 : 0;
        for (int32_t r = 0; r <= rows; ++r) {
            const int32_t ty = view.firstRow + r;
            if (ty < 0 || ty >= tileMap.height) continue;
            const int32_t dy = y0 + r * th;
            if (dy + th <= view.clipTop || dy > view.clipBottom) continue;
            const uint16_t* rowCells = cells.data() + static_cast<size_t>(ty) * tileMap.width;
            // The tile rows the view keeps of this row of tiles.
            const int32_t firstShown = std::max(view.clipTop - dy, 0);
            const int32_t shown = std::min(dy + th - 1, view.clipBottom) - (dy + firstShown) + 1;
            for (int32_t c = 0; c <= cols; ++c) {
                if (whole && c == wholeFirst) {
                    whole(display.lockedPixels + static_cast<size_t>(dy + firstShown) * pitch + x0 +
                              c * tw,
                          pitch, rowCells + view.firstColumn + c, wholeLast - wholeFirst + 1,
                          wholeSheet, firstShown, shown);
                    c = wholeLast;
                    continue;
                }
                const int32_t tx = view.firstColumn + c;
                if (tx < 0 || tx >= tileMap.width) continue;
                const int32_t t = cellTile(rowCells[tx]);
                if (t < 0) continue;
                const int32_t dx = x0 + c * tw;
                if (dx + tw <= view.clipLeft || dx > view.clipRight) continue;
                if (whole) unlockBackBuffer();
                drawCutTile(t, dx, dy, sheet);
                if (whole) lockBackBuffer();
            }
        }
        if (whole) unlockBackBuffer();
    }
    camera.previousX = camera.x;
    camera.previousY = camera.y;
}
