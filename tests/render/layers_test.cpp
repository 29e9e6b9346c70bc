#include "render/layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "assets/asset_fixtures.h"
#include "assets/tiles.h"
#include "render/display.h"
#include "world/camera.h"

namespace {

constexpr uint16_t kBackground = 0x1111;

// Sheet pixel at (x, y): its own coordinates, so a screen pixel tells where it came from.
// (0, 0) is black, which is why the keyed test uses tiles elsewhere.
uint16_t sheetPixel(int x, int y) {
    return static_cast<uint16_t>((y << 9) | x);
}

class LayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetTileSet();
        resetTileMap();
        resetView();
        resetCamera();
        tileSet.image = createImageSurface(320, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 320; ++x) tileSet.image->row(y)[x] = sheetPixel(x, y);
        setSourceColourKey(tileSet.image, 0);
        tileSet.tilesPerRow = 20;
    }
    void TearDown() override {
        resetTileSet();
        resetTileMap();
        resetView();
        resetCamera();
    }
    // A map `w` x `h` tiles whose layer 0 holds `cell` everywhere.
    void makeMap(int w, int h, uint16_t cell) {
        tileMap.width = w;
        tileMap.height = h;
        tileMap.layers[0].assign(static_cast<size_t>(w) * h, cell);
        tileMap.pixelWidth = w * 16;
        tileMap.pixelHeight = h * 16;
        updateScrollLimits();
    }
    fixtures::BackBuffer back{kBackground};
};

TEST_F(LayerTest, CellValueAddressesTheSheetRowByRow) {
    makeMap(40, 30, 24);  // tile 23: column 3, row 1 of a 20-tile-wide sheet
    drawLayer(0, camera);
    EXPECT_EQ(back.at(0, 0), sheetPixel(48, 16));
    EXPECT_EQ(back.at(15, 15), sheetPixel(63, 31));
    EXPECT_EQ(back.at(639, 479), sheetPixel(63, 31));
    EXPECT_EQ(view.firstColumn, 0);
    makeMap(40, 30, 1);  // tile 0 is the top-left tile
    drawLayer(0, camera);
    EXPECT_EQ(back.at(17, 18), sheetPixel(1, 2));
}

TEST_F(LayerTest, ScrollOffsetCutsTheFirstTile) {
    makeMap(100, 100, 0);
    for (int i = 0; i < 100 * 100; ++i)
        tileMap.layers[0][i] = static_cast<uint16_t>(i % 100 % 20 + 1);
    camera.x = 20;
    camera.y = 35;
    drawLayer(0, camera);
    EXPECT_EQ(view.firstColumn, 1);
    EXPECT_EQ(view.firstRow, 2);
    // Map column 1 is tile 1 (sheet x 16..31); 4 columns of it are cut on the left.
    EXPECT_EQ(back.at(0, 0), sheetPixel(16 + 4, 3));
    EXPECT_EQ(back.at(12, 0), sheetPixel(32, 3));
    EXPECT_EQ(back.at(639, 479), sheetPixel(((659 / 16) % 20) * 16 + 659 % 16, 514 % 16));
    EXPECT_EQ(camera.previousX, 20);
    EXPECT_EQ(camera.previousY, 35);
}

TEST_F(LayerTest, CameraIsClampedIntoTheScrollLimits) {
    makeMap(50, 40, 1);  // 800 x 640: maxScrollX 160, maxScrollY 160
    camera.x = 500;
    camera.y = -7;
    drawLayer(0, camera);
    EXPECT_EQ(camera.x, 160);
    EXPECT_EQ(camera.y, 0);
    EXPECT_EQ(camera.previousX, 160);
    EXPECT_EQ(view.firstColumn, 10);
}

TEST_F(LayerTest, MapNarrowerThanTheViewLeavesTheLeftUncovered) {
    makeMap(30, 30, 1);  // 480 pixels wide: maxScrollX = -160
    EXPECT_EQ(view.maxScrollX, -160);
    camera.x = 50;
    drawLayer(0, camera);
    EXPECT_EQ(camera.x, -160);
    EXPECT_EQ(back.at(159, 5), kBackground);
    EXPECT_EQ(back.at(160, 5), sheetPixel(0, 5));
    EXPECT_EQ(back.at(639, 5), sheetPixel(15, 5));
}

TEST_F(LayerTest, TransparencyFlagChoosesKeyedOrOpaque) {
    // Tile 40 (sheet row 2, x 0..15) starts with the black pixel of column 0 only at y = 0;
    // make its first column black throughout so both modes are visible.
    for (int y = 32; y < 48; ++y) tileSet.image->row(y)[0] = 0;
    makeMap(40, 30, 41);
    tileSet.transparent[40] = 1;
    drawLayer(0, camera);
    EXPECT_EQ(back.at(16, 3), kBackground) << "keyed: black shows what lies behind";
    EXPECT_EQ(back.at(17, 3), sheetPixel(1, 35));
    tileSet.transparent[40] = 0;
    drawLayer(0, camera);
    EXPECT_EQ(back.at(16, 3), 0) << "opaque: black covers";
}

TEST_F(LayerTest, EmptyCellsMissingLayersAndOffSheetTilesDrawNothing) {
    struct Case {
        uint16_t cell;
        int layer;
    } cases[] = {{0, 0}, {20001, 0}, {5000, 0}, {1, 1}, {1, 7}, {1, -1}};
    for (const Case& c : cases) {
        makeMap(40, 30, c.cell);
        drawLayer(c.layer, camera);
        for (uint16_t p : display.backBuffer->pixels) ASSERT_EQ(p, kBackground) << c.cell;
    }
    makeMap(40, 30, 1);
    releaseTileSet();
    drawLayer(0, camera);
    for (uint16_t p : display.backBuffer->pixels) ASSERT_EQ(p, kBackground);
}

TEST_F(LayerTest, TileInAPartialSheetRowShowsWhatTheViewCutsItTo) {
    // A 40-pixel-high sheet holds tile row 2 (y 32..47) only down to y 39.  The whole tile is
    // off the sheet, but a view 8 rows high cuts it to rows 32..39, which the sheet holds.
    releaseTileSet();
    tileSet.image = createImageSurface(320, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 320; ++x) tileSet.image->row(y)[x] = sheetPixel(x, y);
    setSourceColourKey(tileSet.image, 0);
    makeMap(40, 30, 41);  // tile 40: sheet column 0, row 2
    setClipRect(0, 0, 639, 7);
    drawLayer(0, camera);
    EXPECT_EQ(back.at(1, 0), sheetPixel(1, 32));
    EXPECT_EQ(back.at(639, 7), sheetPixel(15, 39));
    EXPECT_EQ(back.at(1, 8), kBackground);
    // Cut to 9 rows it would need y 40, which the sheet lacks: nothing is drawn.
    for (uint16_t& p : display.backBuffer->pixels) p = kBackground;
    setClipRect(0, 0, 639, 8);
    drawLayer(0, camera);
    for (uint16_t p : display.backBuffer->pixels) ASSERT_EQ(p, kBackground);
}

TEST_F(LayerTest, ClipRectangleBoundsTheLayer) {
    makeMap(100, 100, 1);
    setClipRect(100, 50, 299, 249);
    EXPECT_EQ(view.viewWidth, 200);
    EXPECT_EQ(view.maxScrollX, 1600 - 200);
    camera.x = 5;
    drawLayer(0, camera);
    EXPECT_EQ(back.at(99, 100), kBackground);
    EXPECT_EQ(back.at(100, 50), sheetPixel(5, 0));
    EXPECT_EQ(back.at(299, 249), sheetPixel((204) % 16, 199 % 16));
    EXPECT_EQ(back.at(300, 100), kBackground);
    EXPECT_EQ(back.at(150, 250), kBackground);

    // A view smaller than one tile cuts the same tile on both sides.
    for (uint16_t& p : display.backBuffer->pixels) p = kBackground;
    setClipRect(100, 50, 107, 53);
    makeMap(100, 100, 1);
    camera.x = 5;
    camera.y = 2;
    drawLayer(0, camera);
    EXPECT_EQ(back.at(100, 50), sheetPixel(5, 2));
    EXPECT_EQ(back.at(107, 53), sheetPixel(12, 5));
    EXPECT_EQ(back.at(108, 50), kBackground);
    EXPECT_EQ(back.at(100, 54), kBackground);
    EXPECT_EQ(back.at(99, 50), kBackground);
}

// The same layer drawn tile by tile: every cell's tile placed at its map position less the
// camera, cut to the clip rectangle and copied with copyToBackBuffer when the part kept lies
// on the sheet.
void drawLayerTileByTile(int layer, const Camera& at) {
    const int tw = tileSet.tileWidth, th = tileSet.tileHeight, perRow = tileSet.tilesPerRow;
    const Surface* sheet = tileSet.image;
    for (int ty = 0; ty < tileMap.height; ++ty)
        for (int tx = 0; tx < tileMap.width; ++tx) {
            const int t = cellTile(tileMap.layers[layer][ty * tileMap.width + tx]);
            if (t < 0) continue;
            const int x = view.clipLeft + tx * tw - at.x, y = view.clipTop + ty * th - at.y;
            const int left = std::max(x, view.clipLeft), top = std::max(y, view.clipTop);
            const int right = std::min(x + tw - 1, view.clipRight);
            const int bottom = std::min(y + th - 1, view.clipBottom);
            if (left > right || top > bottom) continue;
            const ScreenRect src{(t % perRow) * tw + left - x, (t / perRow) * th + top - y,
                                 (t % perRow) * tw + right - x + 1,
                                 (t / perRow) * th + bottom - y + 1};
            if (src.right > sheet->width || src.bottom > sheet->height) continue;
            copyToBackBuffer(left, top, sheet, src, tileSet.transparent[t]);
        }
}

// Whole tiles go straight to the back buffer in runs along each row of the map, read from the
// tile order or from the sheet, eight or sixteen pixels at a time; each way must give the
// plain tile-by-tile copy, pixel for pixel, for every tile width (the ones with a run path and
// ones without), cameras that cut tiles on every side, clip rectangles off the origin and of
// odd widths, keyed and opaque tiles, empty cells, tiles past the sheet and a partial sheet
// row.
TEST_F(LayerTest, WholeTileRunsMatchTheTileByTileCopy) {
    uint32_t seed = 7;
    auto next = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    struct Size {
        int tw, th;
    } sizes[] = {{8, 8}, {16, 16}, {32, 32}, {16, 12}, {12, 16}};
    struct Clip {
        int left, top, right, bottom;
    } clips[] = {{0, 0, 639, 479}, {3, 5, 629, 471}, {101, 37, 298, 250}};
    const bool wideAvailable = useWideTileCopies(true);
    for (const Size& size : sizes)
        for (const Clip& clip : clips) {
            releaseTileSet();
            tileSet.tileWidth = size.tw;
            tileSet.tileHeight = size.th;
            // 160 pixels wide (not a multiple of 12) with a partial bottom row of tiles.
            tileSet.image = createImageSurface(160, 5 * size.th + size.th / 2);
            for (uint16_t& p : tileSet.image->pixels)
                p = next(3) == 0 ? 0 : static_cast<uint16_t>(next(65535) + 1);
            setSourceColourKey(tileSet.image, 0);
            tileSet.tilesPerRow = 160 / size.tw;
            const int tiles = tileSet.tilesPerRow * 6;
            for (int t = 0; t < tiles + 8; ++t) tileSet.transparent[t] = next(2);
            makeMap(100, 80, 0);  // larger than the view for every tile size
            tileMap.pixelWidth = 100 * size.tw;
            tileMap.pixelHeight = 80 * size.th;
            for (uint16_t& cell : tileMap.layers[0])
                cell = next(12) == 0 ? 0 : static_cast<uint16_t>(next(tiles + 8) + 1);
            setClipRect(clip.left, clip.top, clip.right, clip.bottom);
            for (int pass = 0; pass < 4; ++pass) {
                camera.x = static_cast<int>(next(view.maxScrollX + 1));
                camera.y = static_cast<int>(next(view.maxScrollY + 1));
                for (uint16_t& p : display.backBuffer->pixels) p = kBackground;
                drawLayerTileByTile(0, camera);
                const std::vector<uint16_t> expected = display.backBuffer->pixels;
                // From the sheet, then from the tile order; each plain and wide.
                for (int way = 0; way < 4; ++way) {
                    if (way == 2) orderTiles();
                    const bool wide = useWideTileCopies(way % 2 == 1);
                    if (way % 2 == 1 && !wide) continue;  // no AVX2 here
                    for (uint16_t& p : display.backBuffer->pixels) p = kBackground;
                    drawLayer(0, camera);
                    for (int y = 0; y < 480; ++y)
                        for (int x = 0; x < 640; ++x)
                            ASSERT_EQ(back.at(x, y), expected[y * 640 + x])
                                << size.tw << "x" << size.th << " tiles, clip from " << clip.left
                                << "," << clip.top << ", camera " << camera.x << "," << camera.y
                                << ", way " << way << ", pixel " << x << "," << y;
                }
                releaseTileSet();  // the order goes; the sheet is made again below
                tileSet.image = createImageSurface(160, 5 * size.th + size.th / 2);
                for (uint16_t& p : tileSet.image->pixels)
                    p = next(3) == 0 ? 0 : static_cast<uint16_t>(next(65535) + 1);
                setSourceColourKey(tileSet.image, 0);
            }
        }
    useWideTileCopies(wideAvailable);
}

// The order is a copy of one image's pixels: a sheet made since, even at the same address and
// of the same size, is drawn from its own pixels.
TEST_F(LayerTest, AnOrderOfAnotherImageIsNotUsed) {
    makeMap(40, 30, 1);
    orderTiles();
    Surface* ordered = tileSet.image;
    tileSet.image = createImageSurface(320, 64);
    for (uint16_t& p : tileSet.image->pixels) p = 0x2222;
    releaseSurface(ordered);
    drawLayer(0, camera);
    EXPECT_EQ(back.at(0, 0), 0x2222);
    EXPECT_EQ(back.at(639, 479), 0x2222);
    // The order of the image drawn: the same pixels as the sheet.
    orderTiles();
    drawLayer(0, camera);
    EXPECT_EQ(back.at(5, 5), 0x2222);
}

// The ordered copy counts in the pixel budget with the surfaces while it is held: a sheet
// whose copy would pass the budget is drawn from the sheet alone.
TEST_F(LayerTest, TheOrderedCopyCountsInThePixelBudget) {
    const size_t sheet = surfacePixelBytes();
    orderTiles();  // 20 x 4 tiles of 16 x 16
    EXPECT_EQ(surfacePixelBytes(), sheet + 80 * 256 * 2);
    orderTiles();  // made again: the old copy's share is given back first
    EXPECT_EQ(surfacePixelBytes(), sheet + 80 * 256 * 2);
    resetTileSet();
    EXPECT_EQ(surfacePixelBytes(), sheet - size_t{320} * 64 * 2);

    tileSet.image = createImageSurface(320, 64);
    for (uint16_t& p : tileSet.image->pixels) p = 0x3333;
    tileSet.tilesPerRow = 20;
    setPixelBudget(surfacePixelBytes() + 1000);
    orderTiles();
    setPixelBudget(kPixelBudgetBytes);
    EXPECT_TRUE(tileSet.order.pixels.empty());
    makeMap(40, 30, 1);
    drawLayer(0, camera);
    EXPECT_EQ(back.at(100, 100), 0x3333);
}

}  // namespace
