#include "world/camera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Camera, FollowsThePlayerOutOfTheDeadZone) {
    struct Case {
        double px, py;
        Camera before;
        int32_t maxX, maxY;
        int32_t x, y;
    } cases[] = {
        {700.6, 300, {200, 0, 0, 0}, 5000, 5000, 260, 0},  // right edge: 700 - 440
        {150.9, 300, {0, 0, 0, 0}, 5000, 5000, 0, 0},      // left edge: -50 clamps to 0
        {350.0, 300, {0, 0, 0, 0}, 5000, 5000, 0, 0},      // inside the zone
        {5000.0, 300, {0, 0, 0, 0}, 1000, 5000, 1000, 0},  // right clamp to maxScrollX
        {300, 150.0, {0, 100, 0, 0}, 5000, 5000, 0, 0},    // top: -50 clamps to 0
        {300, 304.0, {0, 108, 0, 0}, 5000, 5000, 0, 104},  // look-down pulled back to y - 200
        {300, 900.5, {0, 0, 0, 0}, 5000, 300, 0, 300},     // bottom clamp to maxScrollY
        {300, 900.5, {0, 0, 0, 0}, 5000, 5000, 0, 520},    // bottom: 900 - 380
        // Positions from a project file can be anything; they must still land in range.
        {1e300, 300, {0, 0, 0, 0}, 1000, 5000, 1000, 0},
        {-1e300, 300, {500, 0, 0, 0}, 1000, 5000, 0, 0},
        {std::nan(""), std::nan(""), {7, 8, 0, 0}, 1000, 5000, 7, 8},
    };
    for (const Case& c : cases) {
        Camera cam = c.before;
        followPoint(cam, c.px, c.py, 1, DeadZone{}, c.maxX, c.maxY);
        EXPECT_EQ(cam.x, c.x) << c.px << "," << c.py;
        EXPECT_EQ(cam.y, c.y) << c.px << "," << c.py;
        EXPECT_EQ(cam.previousX, c.before.x);
    }
}

TEST(Camera, ScriptControlOnlyRecordsThePreviousX) {
    Camera cam{123, 45, 0, 9};
    followPoint(cam, 5000, 5000, 0, DeadZone{}, 10000, 10000);
    EXPECT_EQ(cam.x, 123);
    EXPECT_EQ(cam.y, 45);
    EXPECT_EQ(cam.previousX, 123);
    EXPECT_EQ(cam.previousY, 9);
}

}  // namespace
