#include "world/weather.h"

#include "render/display.h"
#include "world_fixture.h"

using namespace worldtest;

namespace {

// Sprite set 0 is a run-length set whose only frame is one white pixel, so a drawn object
// shows as one pixel of the back buffer at its box corner.
class WeatherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        resetWorld();
        makeMap(100, 30);  // wide enough for the camera to scroll
        display.backBuffer = createImageSurface(640, 480);
        SpriteSet& set = spriteSets[0];
        set.loaded = 1;
        set.setKind = kSetKindRunLength;
        set.frameCount = 1;
        set.frameWidths[0] = 1;
        set.frameHeights[0] = 1;
        // 1 row, 1 segment: skip 0, 2 bytes, pixel 0xFFFF.
        set.frameData = {1, 0, 1, 0, 0, 2, 0, 0xFF, 0xFF};
        set.dataSize = static_cast<int32_t>(set.frameData.size());
        addObject(kKindFlyingPatroller, 0, 0);
        objects.playerIndex = 0;
        rec(0).boxLeft = 10;
        rec(0).boxTop = 20;
    }
    void TearDown() override { releaseSurface(display.backBuffer); }

    bool playerDrawn() {
        fillBackBuffer(0);
        drawObjectsAndWeather();
        return display.backBuffer->row(20)[10] == 0xFFFF;
    }
};

TEST_F(WeatherTest, InvulnerablePlayerShowsInEveryOtherFrame) {
    EXPECT_TRUE(playerDrawn());
    progress.invulnerableTimer = 5;
    std::vector<bool> shown;
    for (int frame = 0; frame < 4; ++frame) shown.push_back(playerDrawn());
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false}));
    progress.invulnerableTimer = 0;
    for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(playerDrawn());

    // Blinking is the player's alone.
    addObject(kKindFlyingPatroller, 0, 0);
    rec(1).boxLeft = 10;
    rec(1).boxTop = 20;
    objects.playerIndex = 1;
    rec(0).boxLeft = 30;  // the old player record elsewhere
    progress.invulnerableTimer = 5;
    progress.blinkPhase = 1;
    EXPECT_FALSE(playerDrawn());
    EXPECT_EQ(display.backBuffer->row(20)[30], 0xFFFF);
}

TEST_F(WeatherTest, SetUpSpreadsParticlesOffScreen) {
    setupSnow();
    for (const WeatherParticle& f : weather.particles) {
        EXPECT_GE(f.x, 0);
        EXPECT_LT(f.x, 640);
        EXPECT_GE(f.y, -480);
        EXPECT_LE(f.y, -1);
        EXPECT_TRUE(f.speed == 1.0 || f.speed == 1.5 || f.speed == 2.0) << f.speed;
    }
    const WeatherParticle untouched = weather.particles[kRisingParticles];
    setupRising();
    for (int32_t i = 0; i < kRisingParticles; ++i) {
        const WeatherParticle& p = weather.particles[i];
        EXPECT_GE(p.y, 480);
        EXPECT_LE(p.y, 959);
        EXPECT_TRUE(p.action == 0 || p.action == 1);
        EXPECT_TRUE(p.step == 0 || p.step == 1);
        EXPECT_EQ(p.stepTimer, 0);
    }
    EXPECT_EQ(weather.particles[kRisingParticles].y, untouched.y);
}

TEST_F(WeatherTest, ParticlesRespawnOnTheFrameTheyLeaveTheScreen) {
    progress.stage = 3;
    setupSnow();
    weather.particles[0].y = 478;
    weather.particles[0].speed = 1.0;
    drawObjectsAndWeather();
    EXPECT_EQ(weather.particles[0].y, 479);
    drawObjectsAndWeather();
    EXPECT_LT(weather.particles[0].y, 0);  // reached 480: back above the screen

    progress.stage = 6;
    setupRising();
    weather.particles[0].y = 1.5;
    weather.particles[0].speed = 1.0;
    weather.particles[0].step = 0;
    drawObjectsAndWeather();
    EXPECT_EQ(weather.particles[0].y, 0.5);
    drawObjectsAndWeather();
    EXPECT_GE(weather.particles[0].y, 480);
    EXPECT_EQ(weather.particles[1].stepTimer, 2);
}

TEST_F(WeatherTest, RisingParticlesToggleTheirStepEveryFiveFrames) {
    progress.stage = 6;
    setupRising();
    weather.particles[0].y = 900;
    const int32_t first = weather.particles[0].step;
    std::vector<int32_t> steps;
    for (int frame = 0; frame < 10; ++frame) {
        drawObjectsAndWeather();
        steps.push_back(weather.particles[0].step);
    }
    const int32_t other = 1 - first;
    EXPECT_EQ(steps, (std::vector<int32_t>{first, first, first, first, other, other, other, other,
                                           other, first}));
}

TEST_F(WeatherTest, OtherStagesDrawNoParticles) {
    setupSnow();
    const WeatherParticle before = weather.particles[5];
    for (int32_t stage : {1, 2, 4, 5, 7}) {
        progress.stage = stage;
        drawObjectsAndWeather();
    }
    EXPECT_EQ(weather.particles[5].y, before.y);
}

TEST_F(WeatherTest, ParticlesDriftAgainstTheCamerasMovementInThePass) {
    progress.stage = 3;
    setupSnow();
    WeatherParticle& f = weather.particles[0];
    f.x = 639;
    f.y = 100;
    f.speed = 1.5;
    camera.x = 100;
    recordWeatherDrift();
    camera.x = 96;  // the view scrolled left: the snow moves right on screen, wrapping
    drawObjectsAndWeather();
    EXPECT_EQ(f.x, 639 + 3 - 640);

    recordWeatherDrift();
    camera.x = 104;
    drawObjectsAndWeather();
    EXPECT_EQ(f.x, 2 - 3 + 640);

    // A frame drawn while nothing updates (a banner is up) does not drift again.
    drawObjectsAndWeather();
    EXPECT_EQ(f.x, 639);

    // A camera left left of the map is drawn at 0: that is no movement.
    camera.x = -50;
    recordWeatherDrift();
    camera.x = 0;  // what the layer drawing makes of it
    drawObjectsAndWeather();
    EXPECT_EQ(f.x, 639);
}

}  // namespace
