// The little stage the enemy behaviour tests share: ground along row 15 of a 60 x 40 map,
// record 0 a stand-in player far to the right unless a test brings it close, sprite set 0
// with 8 actions of 4 steps of 16 x 16 frames and set 1 with the effects.
#pragma once

#include "world/update.h"
#include "world_fixture.h"

namespace worldtest {

// A floating kind without a behaviour of its own, standing in for the player.
constexpr int32_t kKindInert = 199;
constexpr int32_t kGroundRow = 15;
constexpr double kGroundY = kGroundRow * kTile - 1;  // 239: standing on the ground row

class EnemyStageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetWorld();
        makeMap(60, 40);
        fillRow(kGroundRow, 0, 59, TerrainSolid);
        makeSpriteSet(0, 8, 16, 16);
        makeSpriteSet(1, 2, 4, 4);
        addObject(kKindInert, 900, 100);
        objects.playerIndex = 0;
        progress.stage = 1;
    }

    int32_t enemy(int32_t kind, double x, double y = kGroundY, int32_t action = 0) {
        return addObject(kind, x, y, 0, action);
    }

    void passes(int32_t n) {
        for (int32_t k = 0; k < n; ++k) updateObjects();
    }

    int32_t countKind(int32_t kind) {
        int32_t n = 0;
        for (int32_t i = 0; i < objects.count; ++i) n += rec(i).kind == kind;
        return n;
    }
};

}  // namespace worldtest
