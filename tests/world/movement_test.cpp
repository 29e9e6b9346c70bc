#include "world/movement.h"

#include "world_fixture.h"

using namespace worldtest;

namespace {

// Ground along row 10 (its top pixel row is 160); record 0 is a floating stand-in unless a
// test puts the walker there.
class MovementTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetWorld();
        makeMap(20, 14);
        fillRow(10, 0, 19, TerrainSolid);
        addObject(kKindFlyingPatroller, 300, 20);
        objects.playerIndex = 0;
    }

    int32_t walker(double x, double y) { return addObject(kKindPatrolWalker, x, y); }
};

TEST_F(MovementTest, WalksOnFlatGroundAndStopsAtAWall) {
    int32_t w = walker(100, 159);
    rec(w).moveX = 2;
    moveAlongTerrain(w);
    EXPECT_EQ(rec(w).x, 102);
    EXPECT_EQ(rec(w).y, 159);
    EXPECT_EQ(rec(w).moveX, 0);
    EXPECT_EQ(rec(w).airborne, 0.0);

    setCell(7, 9, TerrainSolid);  // body height, one column to the right
    rec(w).moveX = 2;
    moveAlongTerrain(w);
    EXPECT_EQ(rec(w).x, 102);
    EXPECT_EQ(rec(w).moveX, 0);
    rec(w).moveX = -2;
    moveAlongTerrain(w);
    EXPECT_EQ(rec(w).x, 100);

    // A wall lower than the body strip (the feet's own row) does not stop it.
    setCell(7, 9, 0);
    setCell(7, 10, TerrainSolid);
    rec(w).moveX = 2;
    moveAlongTerrain(w);
    EXPECT_EQ(rec(w).x, 102);
}

TEST_F(MovementTest, SlopesCarryTheWalkerOnePixelPerPixel) {
    struct Case {
        int32_t feet, below, moveX;
        double dy;
    } cases[] = {
        {TerrainSlopeUp, 0, 2, -2},
        {TerrainSlopeDown, TerrainSlopeDown, 2, 2},
        {TerrainSlopeDown, 0, 2, 0},
        {TerrainSlopeDown, 0, -2, -2},
        {TerrainSlopeUp, TerrainSlopeUp, -2, 2},
        {TerrainSlopeUp, 0, -2, 0},
    };
    for (const Case& c : cases) {
        setCell(6, 9, c.feet);
        setCell(6, 10, c.below);
        int32_t w = walker(100, 150);  // feet cell (6, 9)
        rec(w).moveX = c.moveX;
        moveAlongTerrain(w);
        EXPECT_EQ(rec(w).x, 100 + c.moveX) << c.feet << "/" << c.below << " " << c.moveX;
        EXPECT_EQ(rec(w).y, 150 + c.dy) << c.feet << "/" << c.below << " " << c.moveX;
        EXPECT_EQ(rec(w).airborne, 0.0);
        objects.count -= 1;
    }
}

TEST_F(MovementTest, Classes2And3TakeNoStepButTheObjectStillFalls) {
    for (int32_t cls : {TerrainNoStep2, TerrainNoStep3}) {
        setCell(6, 9, cls);
        int32_t w = walker(100, 150);
        rec(w).moveX = 2;
        moveAlongTerrain(w);
        EXPECT_EQ(rec(w).x, 100) << cls;
        EXPECT_EQ(rec(w).moveX, 0);

        rec(w).airborne = 1.0;
        rec(w).verticalSpeed = -400;
        for (int pass = 0; pass < 3; ++pass) applyGravity(w);
        EXPECT_EQ(rec(w).airborne, 0.0) << cls;
        EXPECT_EQ(rec(w).y, 159);
        objects.count -= 1;
    }
}

TEST_F(MovementTest, WalkingOffALedgeIsSeenFromTheCellLeft) {
    fillRow(10, 7, 19, 0);  // ground ends after column 6
    int32_t w = walker(110, 159);
    rec(w).moveX = 4;
    moveAlongTerrain(w);
    // The ground check still uses the cell from before the step.
    EXPECT_EQ(rec(w).x, 114);
    EXPECT_EQ(rec(w).airborne, 0.0);
    moveAlongTerrain(w);
    EXPECT_EQ(rec(w).airborne, 1.0);
    EXPECT_EQ(rec(w).verticalSpeed, 0.0);
}

TEST_F(MovementTest, SolidFeetCellLiftsTheWalkerOntoIt) {
    int32_t w = walker(100, 163);  // sunk 4 pixels into row 10
    rec(w).moveX = 2;
    moveAlongTerrain(w);
    EXPECT_EQ(rec(w).x, 102);
    EXPECT_EQ(rec(w).y, 159);
}

TEST_F(MovementTest, HeadBumpBelongsToRecordZero) {
    // Record 0 standing under a solid cell two rows above its feet still walks.
    objects.records[0] = ObjectRecord{};
    spawnObject(objects, kKindPatrolWalker, 100, 159, 0, 0, 0, 0);
    std::swap(objects.records[0], objects.records[1]);
    objects.count = 1;
    setCell(6, 8, TerrainSolid);
    rec(0).moveX = 2;
    moveAlongTerrain(0);
    EXPECT_EQ(rec(0).x, 102);
    EXPECT_EQ(rec(0).airborne, 0.0);

    // In the air, even without a step of its own, the bump turns its rise into a fall.
    setCell(6, 6, TerrainSolid);
    rec(0).x = 100;
    rec(0).y = 130;  // feet cell row 8, two rows up is row 6
    setCell(6, 8, 0);
    rec(0).airborne = 1.0;
    rec(0).verticalSpeed = 800;
    moveAlongTerrain(0);
    EXPECT_EQ(rec(0).verticalSpeed, -300.0);

    // Any other record rises on.
    int32_t w = walker(100, 130);
    rec(w).airborne = 1.0;
    rec(w).verticalSpeed = 800;
    rec(w).moveX = 2;
    moveAlongTerrain(w);
    EXPECT_EQ(rec(w).verticalSpeed, 800.0);
}

TEST_F(MovementTest, JumpArcUnderDefaultGravity) {
    int32_t w = walker(100, 100);
    rec(w).airborne = 1.0;
    rec(w).verticalSpeed = 1000;
    double y = 100;
    for (int pass = 1; pass <= 11; ++pass) {
        applyGravity(w);
        EXPECT_DOUBLE_EQ(y - rec(w).y, 11 - pass) << "pass " << pass;
        y = rec(w).y;
    }
    EXPECT_EQ(rec(w).y, 45);  // the top, reached after 10 passes
    applyGravity(w);
    EXPECT_GT(rec(w).y, 45);
}

TEST_F(MovementTest, FallsAtMostOneTileHeightPerPass) {
    int32_t w = walker(100, 20);
    rec(w).airborne = 1.0;
    rec(w).verticalSpeed = -1700;
    applyGravity(w);
    EXPECT_EQ(rec(w).verticalSpeed, -1600.0);
    EXPECT_EQ(rec(w).y, 37);
    applyGravity(w);
    EXPECT_EQ(rec(w).y, 53);
}

TEST_F(MovementTest, LandsOnSolidCellsAndBothSlopes) {
    struct Case {
        int32_t cls;
        bool stacked;  // the same slope in the row above the landing row
        double y0;
        bool landed;
        double y;
    } cases[] = {
        {TerrainSolid, false, 155, true, 159},
        {TerrainSlopeDown, false, 158, true, 163},  // surface 160 + 100 mod 16 = 164
        {TerrainSlopeUp, false, 160, true, 171},    // surface 160 + 16 - 4 = 172
        {TerrainSlopeUp, false, 158, false, 164},   // 164 + 7 is still above 172
        {TerrainSlopeDown, true, 158, true, 147},   // surface of the upper cell: 148
    };
    for (const Case& c : cases) {
        fillRow(10, 0, 19, c.cls);
        setCell(6, 9, c.stacked ? c.cls : 0);
        int32_t w = walker(100, c.y0);
        rec(w).airborne = 1.0;
        rec(w).verticalSpeed = -600;
        rec(w).moveX = 3;
        applyGravity(w);
        EXPECT_EQ(rec(w).airborne, c.landed ? 0.0 : 1.0) << c.cls << " from " << c.y0;
        EXPECT_EQ(rec(w).y, c.y) << c.cls << " from " << c.y0;
        EXPECT_EQ(rec(w).moveX, c.landed ? 0 : 3);
        objects.count -= 1;
    }
}

TEST_F(MovementTest, LandingResetsThePlayersJumpCounter) {
    int32_t w = walker(100, 150);
    for (int32_t player : {0, w}) {
        objects.playerIndex = player;
        playerState.jumpCount = 1;
        rec(w).y = 150;
        rec(w).airborne = 1.0;
        rec(w).verticalSpeed = -1000;
        applyGravity(w);
        EXPECT_EQ(rec(w).airborne, 0.0);
        EXPECT_EQ(playerState.jumpCount, player == w ? 0 : 1);
    }
}

TEST_F(MovementTest, CeilingCancelsTheRiseOfWalkersOnly) {
    setCell(6, 7, TerrainCeiling);
    struct Case {
        int32_t kind;
        double y;
    } cases[] = {{kKindPatrolWalker, 164}, {kKindDebris, 155}};
    for (const Case& c : cases) {
        int32_t w = addObject(c.kind, 100, 165);
        rec(w).airborne = 1.0;
        rec(w).verticalSpeed = 1000;
        applyGravity(w);
        EXPECT_EQ(rec(w).y, c.y) << c.kind;
        objects.count -= 1;
    }
}

}  // namespace
