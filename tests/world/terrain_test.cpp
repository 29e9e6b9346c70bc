#include "world/terrain.h"

#include "world_fixture.h"

using namespace worldtest;

namespace {

class TerrainTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetWorld();
        makeMap(8, 10);
    }
};

TEST_F(TerrainTest, CellValuesMapThroughTheTileSetTable) {
    tileSet.terrain[0] = 7;  // tile 0 is cell value 1
    tileMap.layers[terrainLayer][0] = 1;
    tileMap.layers[terrainLayer][1] = 0;
    tileSet.terrain[kTileTableSize - 1] = 9;  // not reachable from value 0
    EXPECT_EQ(terrainAt(0, 0), 7);
    EXPECT_EQ(terrainAt(1, 0), 0);
    setCell(3, 4, TerrainSlopeUp);
    EXPECT_EQ(terrainAt(3, 4), TerrainSlopeUp);
}

TEST_F(TerrainTest, CellsOutsideTheGridAndMissingLayersAreEmpty) {
    for (int32_t c = 0; c < 8; ++c) fillRow(9, 0, 7, TerrainSolid);
    fillRow(0, 0, 7, TerrainSolid);
    struct Case {
        int32_t column, row;
    } cases[] = {{0, 10}, {0, 50}, {-1, 0}, {8, 0}, {0, -1}, {-5, -5}};
    for (const Case& c : cases) {
        EXPECT_EQ(terrainAt(c.column, c.row), 0) << c.column << "," << c.row;
    }
    EXPECT_EQ(terrainAt(0, 9), TerrainSolid);

    terrainLayer = 3;  // a layer the map does not have
    EXPECT_EQ(terrainAt(0, 9), 0);
    terrainLayer = 7;  // not a layer at all
    EXPECT_EQ(terrainAt(0, 9), 0);
}

TEST_F(TerrainTest, ColumnBlockedClosesOnSolidCellsAndACeilingOnTop) {
    struct Case {
        int32_t top, bottom;  // classes of rows 5 and 6 of column 2
        int32_t first, last;
        int32_t blocked;
    } cases[] = {
        {TerrainCeiling, 0, 5, 6, 1},  // ceiling as the top cell closes the strip
        {0, TerrainCeiling, 5, 6, 0},  // ceiling lower down does not
        {0, TerrainSolid, 5, 6, 1},
        {TerrainSolid, TerrainSolid, 7, 6, 0},  // an empty range is open
        {TerrainSlopeDown, TerrainSlopeUp, 5, 6, 0},
        {TerrainSolid, 0, 5, 10, 0},  // reaching the map's row count is open
    };
    for (const Case& c : cases) {
        setCell(2, 5, c.top);
        setCell(2, 6, c.bottom);
        EXPECT_EQ(columnBlocked(2, c.first, c.last), c.blocked)
            << c.top << "/" << c.bottom << " rows " << c.first << ".." << c.last;
    }
}

}  // namespace
