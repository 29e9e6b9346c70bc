#include "world/collision.h"

#include "world_fixture.h"

using namespace worldtest;

namespace {

class CollisionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetWorld();
        makeMap(60, 40);
    }

    // A record showing frame `frame` of set 1 with its box set by hand.
    ObjectRecord boxed(int32_t frame, int32_t left, int32_t top) {
        ObjectRecord r;
        r.spriteSet = 1;
        r.frame = frame;
        r.boxLeft = left;
        r.boxTop = top;
        r.boxRight = left + spriteSets[1].frameWidths[frame] - 1;
        r.boxBottom = top + spriteSets[1].frameHeights[frame] - 1;
        return r;
    }

    // Frame f of set 1: w x h pixels with the given mask bytes (w/4 x h/4).
    void frame(int32_t f, int32_t w, int32_t h, std::vector<uint8_t> mask) {
        SpriteSet& set = spriteSets[1];
        set.frameWidths[f] = w;
        set.frameHeights[f] = h;
        set.masks[f].maskWidth = w / 4;
        set.masks[f].maskHeight = h / 4;
        set.masks[f].maskBytes = std::move(mask);
    }
};

TEST_F(CollisionTest, PlacementMirrorsAboutTheAnchor) {
    makeSpriteSet(0, 1, 40, 20, -10, -20);
    struct Case {
        int32_t facing, cameraX, cameraY, clipLeft, left, right, top;
    } cases[] = {
        {1, 0, 0, 0, 70, 109, 30},
        {0, 0, 0, 0, 90, 129, 30},
        {0, 50, 10, 5, 45, 84, 20},
    };
    for (const Case& c : cases) {
        ObjectRecord r;
        r.x = 100.7;
        r.y = 50.9;
        r.facing = c.facing;
        camera.x = c.cameraX;
        camera.y = c.cameraY;
        view.clipLeft = c.clipLeft;
        placeObject(r);
        EXPECT_EQ(r.frame, 0);
        EXPECT_EQ(r.boxLeft, c.left) << c.facing;
        EXPECT_EQ(r.boxRight, c.right) << c.facing;
        EXPECT_EQ(r.boxTop, c.top) << c.facing;
        EXPECT_EQ(r.boxBottom, c.top + 19);
    }
}

// An unknown set has no frame sizes; a step beyond the table shows frame 0 of its set.
TEST_F(CollisionTest, PlacementOfAStepOutsideTheTablesShowsFrameZeroAtTheAnchor) {
    makeSpriteSet(0, 1, 40, 20, -10, -20);
    for (int32_t spriteSet : {-1, 0, 100}) {
        ObjectRecord r;
        r.x = 100;
        r.y = 50;
        r.spriteSet = spriteSet;
        r.step = spriteSet == 0 ? 5000 : 0;
        placeObject(r);
        EXPECT_EQ(r.frame, 0) << spriteSet;
        EXPECT_EQ(r.boxLeft, 100) << spriteSet;
        EXPECT_EQ(r.boxRight, spriteSet == 0 ? 139 : 99) << spriteSet;
    }
}

TEST_F(CollisionTest, BoxesSharingAnEdgeDoNotTouch) {
    frame(0, 16, 16, std::vector<uint8_t>(16, 1));
    ObjectRecord a = boxed(0, 35, 100);  // right edge column 50
    ObjectRecord b = boxed(0, 50, 100);
    EXPECT_EQ(objectsCollide(a, b, 1, 1), 0);
    b = boxed(0, 49, 100);
    EXPECT_EQ(objectsCollide(a, b, 1, 1), 1);
    b = boxed(0, 35, 115);  // shares the bottom row only
    EXPECT_EQ(objectsCollide(a, b, 1, 1), 0);
}

TEST_F(CollisionTest, BoxOffsetsAreDividedTowardZero) {
    frame(0, 16, 4, {0, 1, 0, 0});
    frame(1, 16, 4, {1, 0, 0, 0});
    // a.boxLeft - b.boxLeft = -5 shifts b by one cell, where a's opaque cell is.
    ObjectRecord a = boxed(0, 100, 100);
    ObjectRecord b = boxed(1, 105, 100);
    EXPECT_EQ(objectsCollide(a, b, 1, 1), 1);
    b = boxed(1, 109, 100);  // -9 is two cells: no match
    EXPECT_EQ(objectsCollide(a, b, 1, 1), 0);
}

TEST_F(CollisionTest, ARemovedRecordCollidesWithNothing) {
    frame(0, 16, 16, std::vector<uint8_t>(16, 1));
    ObjectRecord a = boxed(0, 100, 100);
    ObjectRecord b = boxed(0, 100, 100);
    EXPECT_EQ(objectsCollide(a, b, 1, 1), 1);
    b.removeFlag = 1;
    EXPECT_EQ(objectsCollide(a, b, 1, 1), 0);
    EXPECT_EQ(objectsCollide(b, a, 1, 1), 0);
}

TEST_F(CollisionTest, MirroringReversesMaskRows) {
    frame(0, 12, 4, {1, 0, 0});
    frame(1, 12, 4, {0, 0, 1});
    ObjectRecord a = boxed(0, 100, 100);
    ObjectRecord b = boxed(1, 100, 100);
    EXPECT_EQ(objectsCollide(a, b, 1, 1), 0);
    a.facing = 1;  // 1 0 0 laid as 0 0 1
    EXPECT_EQ(objectsCollide(a, b, 1, 1), 1);
    b.facing = 1;
    EXPECT_EQ(objectsCollide(a, b, 1, 1), 0);
}

TEST_F(CollisionTest, KeysZeroMatchTransparentCellsNotCoveredByA) {
    frame(0, 8, 4, {1, 1});
    frame(1, 8, 4, {0, 0});
    frame(2, 8, 4, {1, 0});
    ObjectRecord a = boxed(0, 100, 100);
    // b's transparent cells all lie under a's opaque ones.
    EXPECT_EQ(objectsCollide(a, boxed(1, 100, 100), 0, 0), 0);
    // One transparent cell of a leaves a grid cell at 0 under b's transparent cell.
    ObjectRecord a2 = boxed(2, 100, 100);
    EXPECT_EQ(objectsCollide(a2, boxed(1, 100, 100), 0, 0), 1);
}

// Rows are 160 bytes apart: a column beyond 159 runs on into the next row, the same way for
// both masks, so wide frames still meet where they overlap.
TEST_F(CollisionTest, ColumnsBeyondARowRunOnConsistently) {
    std::vector<uint8_t> lastColumn(150, 0);
    lastColumn[149] = 1;
    frame(0, 600, 4, lastColumn);  // its opaque cell lands on grid column 85 + 149 = 234
    frame(1, 4, 4, {1});
    ObjectRecord a = boxed(0, 0, 100);
    EXPECT_EQ(objectsCollide(a, boxed(1, 596, 100), 1, 1), 1);
    EXPECT_EQ(objectsCollide(a, boxed(1, 592, 100), 1, 1), 0);
}

TEST_F(CollisionTest, MaskCellsOutsideTheGridAreNeitherWrittenNorMatched) {
    // A 4 x 2000 frame: its mask origin is row (480 - 1000) / 4 = -130, so its first 130
    // rows fall above the grid.
    frame(0, 4, 2000, std::vector<uint8_t>(500, 1));
    frame(1, 4, 4, {1});
    ObjectRecord a = boxed(0, 100, 0);
    EXPECT_EQ(objectsCollide(a, boxed(1, 100, 4), 1, 1), 0);        // grid row -129
    EXPECT_EQ(objectsCollide(a, boxed(1, 100, 4 * 130), 1, 1), 1);  // grid row 0
    // A mask whose bytes are fewer than its size says is treated as absent.
    spriteSets[1].masks[1].maskBytes.clear();
    EXPECT_EQ(objectsCollide(a, boxed(1, 100, 4 * 130), 1, 1), 0);
}

}  // namespace
