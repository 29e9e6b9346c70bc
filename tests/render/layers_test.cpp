#include "render/layers.h"

#include <gtest/gtest.h>

#include "assets/asset_fixtures.h"
#include "assets/tiles.h"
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

}  // namespace
