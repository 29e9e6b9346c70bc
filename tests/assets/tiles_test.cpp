/*
 * Builds map and tile set files byte by byte and checks what the loaders make of them: whole, cut
 * short, missing or with impossible sizes. loadTileSet and loadTileMap take a file name and fill
 * the globals tileSet and tileMap, while readTileSetFile and readTileMapFile work on bytes and an
 * object the caller passes. A map's pixel size comes from the tile size in force when it is
 * loaded, so the set has to be loaded first. The globals outlive a test, hence the resets around
 * each one.
 */
#include "assets/tiles.h"

#include <gtest/gtest.h>

#include "assets/asset_fixtures.h"
#include "render/layers.h"
#include "world/camera.h"

using fixtures::put16;
using fixtures::put32;

namespace {

// Layout: 100 bytes of image name padded with zeros, width and height of 4 bytes each, then two
// tables of 20000 bytes, 40108 bytes in all.
std::string tileSetFile(const std::string& image, int32_t w, int32_t h) {
    std::string out = image;
    out.resize(100, '\0');
    put32(out, w);
    put32(out, h);
    std::string terrain(20000, '\0'), transparent(20000, '\0');
    // These markers land at file offsets 108, 20107 and 20109, so a table read from the wrong
    // place shows up.
    terrain[0] = 3;
    terrain[19999] = 9;
    transparent[1] = 1;
    return out + terrain + transparent;
}

class TileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetTileSet();
        resetTileMap();
        resetView();
        resetCamera();
    }
    // Resets again afterwards so that tests outside this fixture, such as CellTile, don't inherit
    // a loaded set.
    void TearDown() override { SetUp(); }
    fixtures::DataRoot root;
};

TEST_F(TileTest, TwoByOneMapIsTwentyEightBytes) {
    std::string map;
    put32(map, 2);
    put32(map, 1);
    // Layers follow one another whole: 8 bytes of sizes plus 5 layers x 2 cells x 2 bytes make 28.
    // Each cell has its own value, so swapped layers or cells would be noticed.
    for (uint16_t layer = 0; layer < 5; ++layer) {
        put16(map, 10 * layer + 1);
        put16(map, 10 * layer + 2);
    }
    ASSERT_EQ(map.size(), 28u);
    root.write("data/M.MAP", map);
    ASSERT_EQ(loadTileMap("M.MAP"), 1);
    EXPECT_EQ(tileMap.width, 2);
    EXPECT_EQ(tileMap.height, 1);
    for (int layer = 0; layer < 5; ++layer)
        EXPECT_EQ(tileMap.layers[layer],
                  (std::vector<uint16_t>{uint16_t(10 * layer + 1), uint16_t(10 * layer + 2)}));
    // No tile set loaded: 16 x 16.
    EXPECT_EQ(tileMap.pixelWidth, 32);
    EXPECT_EQ(tileMap.pixelHeight, 16);
}

TEST_F(TileTest, ShortMapIsZeroFilledAndLyingSizesAreRefused) {
    std::string map;
    put32(map, 3);
    put32(map, 2);
    put16(map, 5);
    put16(map, 6);
    TileMap m;
    ASSERT_EQ(readTileMapFile(m, map), 1);
    EXPECT_EQ(m.layers[0], (std::vector<uint16_t>{5, 6, 0, 0, 0, 0}));
    EXPECT_EQ(m.layers[4], (std::vector<uint16_t>(6, 0)));
    // Each file holds only the two sizes. A missing body alone would be zero-filled and accepted,
    // so the refusal comes from the sizes.
    for (auto [w, h] : {std::pair{-1, 4}, {4, -1}, {70000, 1}, {4096, 4096}}) {
        std::string bad;
        put32(bad, w);
        put32(bad, h);
        EXPECT_EQ(readTileMapFile(m, bad), 0) << w << "x" << h;
    }
    // Must come before the empty file is read, because that read succeeds and m is its target.
    EXPECT_EQ(m.width, 3) << "a refused map changes nothing";
    EXPECT_EQ(readTileMapFile(m, ""), 1) << "an empty file is a 0 x 0 map";
    EXPECT_EQ(loadTileMap("NONE.MAP"), 0);
}

TEST_F(TileTest, MapPixelSizeUsesTheTileSetLoadedBefore) {
    // The set asks for sheet.bmp and is served by SHEET.HDR. 330 / 16 is 20 with 10 pixels left
    // over.
    root.write("DATA/SHEET.HDR", fixtures::hdrFile(330, 16, 330, ""));  // 20 whole tiles across
    root.write("data/T.TIL", tileSetFile("sheet.bmp", 16, 8));
    ASSERT_EQ(loadTileSet("T.TIL"), 1);
    EXPECT_STREQ(tileSet.imageName, "sheet.bmp");
    EXPECT_EQ(tileSet.terrain[0], 3);
    EXPECT_EQ(tileSet.terrain[19999], 9);
    EXPECT_EQ(tileSet.transparent[1], 1);
    ASSERT_NE(tileSet.image, nullptr);
    EXPECT_TRUE(tileSet.image->hasColourKey);
    EXPECT_EQ(tileSet.tilesPerRow, 20) << "the partial column is not numbered";

    std::string map;
    put32(map, 50);
    put32(map, 70);
    root.write("data/M.MAP", map);
    ASSERT_EQ(loadTileMap("M.MAP"), 1);
    // 50 x 16 = 800 and 70 x 8 = 560; the unequal tile sides would expose swapped axes.
    EXPECT_EQ(tileMap.pixelWidth, 800);
    EXPECT_EQ(tileMap.pixelHeight, 560);

    // A missing sheet keeps tilesPerRow; the set still loads.
    root.write("data/U.TIL", tileSetFile("gone.bmp", 16, 16));
    ASSERT_EQ(loadTileSet("U.TIL"), 1);
    EXPECT_EQ(tileSet.image, nullptr);
    EXPECT_EQ(tileSet.tilesPerRow, 20);
}

TEST_F(TileTest, ZeroTileSizeRefusesTheSetAndShortFilesZeroFill) {
    root.write("DATA/SHEET.HDR", fixtures::hdrFile(32, 16, 32, ""));
    root.write("data/T.TIL", tileSetFile("sheet.bmp", 32, 32));
    ASSERT_EQ(loadTileSet("T.TIL"), 1);
    for (auto [w, h] : {std::pair{0, 16}, {16, 0}, {-16, 16}}) {
        // The different image name would reveal a refused set that had overwritten part of the
        // loaded one.
        root.write("data/Z.TIL", tileSetFile("other.bmp", w, h));
        EXPECT_EQ(loadTileSet("Z.TIL"), 0) << w << "x" << h;
        EXPECT_EQ(tileSet.tileWidth, 32);
        EXPECT_STREQ(tileSet.imageName, "sheet.bmp");
        EXPECT_NE(tileSet.image, nullptr);
    }
    // 109 bytes keep the sizes and just the first terrain byte. tileSet still has 9 in its last
    // terrain entry from the earlier load, so reading 0 there proves old contents are cleared.
    std::string shortFile = tileSetFile("sheet.bmp", 8, 8).substr(0, 109);
    ASSERT_EQ(readTileSetFile(tileSet, shortFile), 1);
    EXPECT_EQ(tileSet.terrain[0], 3);
    EXPECT_EQ(tileSet.terrain[19999], 0);
    EXPECT_EQ(tileSet.transparent[1], 0);
    EXPECT_EQ(readTileSetFile(tileSet, shortFile.substr(0, 107)), 0);
}

TEST_F(TileTest, RefusedTileSetsAndMapsAreNamedInTheLog) {
    platform::Options options = platform::options();
    options.verbose = true;
    platform::configure(options);
    root.write("data/Zero.til", tileSetFile("x.bmp", 0, 16));
    std::string map;
    put32(map, 70000);
    put32(map, 1);
    root.write("data/Wide.map", map);
    testing::internal::CaptureStderr();
    EXPECT_EQ(loadTileSet("ZERO.TIL"), 0);
    EXPECT_EQ(loadTileMap("WIDE.MAP"), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    // The log gives the name as spelled on disk, not the upper-case name that was asked for.
    EXPECT_NE(log.find(root.path() + "/data/Zero.til: tile size 0x16 refused"), std::string::npos)
        << log;
    EXPECT_NE(log.find(root.path() + "/data/Wide.map: size 70000x1 refused"), std::string::npos)
        << log;
    options.verbose = false;
    platform::configure(options);
}

TEST_F(TileTest, EveryTruncationLoadsWhatTheFileHolds) {
    std::string map;
    put32(map, 3);
    put32(map, 2);
    for (int i = 0; i < 30; ++i) put16(map, static_cast<uint16_t>(i + 1));
    for (size_t n = 0; n <= map.size(); ++n) {
        root.write("data/M.MAP", map.substr(0, n));
        ASSERT_EQ(loadTileMap("M.MAP"), 1) << n;
        // Both sizes need all 8 bytes; with fewer the map is 0 x 0, even when the width is
        // complete.
        const size_t cells = n >= 8 ? 6 : 0;
        size_t filled = 0;
        for (const std::vector<uint16_t>& layer : tileMap.layers) {
            ASSERT_EQ(layer.size(), cells) << n;
            for (uint16_t c : layer) filled += c != 0;
        }
        // No cell value is zero, so nonzero cells count those read. Half a cell is dropped: 11
        // bytes give (11 - 8) / 2 = 1.
        EXPECT_EQ(filled, n >= 8 ? (n - 8) / 2 : 0) << n;
    }
    // The tile set's fields all sit in its first 108 bytes; the tables after them are plain
    // byte copies, checked at a few cuts.
    const std::string set = tileSetFile("sheet.bmp", 16, 16);
    // The cuts fall on and beside the field ends: name at 100, width at 104, height at 108, tables
    // at 20108 and 40108.
    for (size_t n : {0, 1, 99, 100, 104, 107, 108, 109, 20107, 20108, 20109, 40107, 40108}) {
        TileSet t;
        EXPECT_EQ(readTileSetFile(t, set.substr(0, n)), n >= 108 ? 1 : 0) << n;
    }
}

// A cell stores its tile number plus one, 0 meaning empty. Cells past the 20000 table entries
// count as empty too, and both kinds have terrain 0.
TEST(CellTile, EmptyCellsAndTilesBeyondTheTables) {
    EXPECT_EQ(cellTile(0), -1);
    EXPECT_EQ(cellTile(1), 0);
    EXPECT_EQ(cellTile(20000), 19999);
    EXPECT_EQ(cellTile(20001), -1);
    EXPECT_EQ(cellTile(65535), -1);
    EXPECT_EQ(cellTerrain(0), 0);
    EXPECT_EQ(cellTerrain(40000), 0);
}

}  // namespace
