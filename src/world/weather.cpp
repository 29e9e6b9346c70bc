#include "world/weather.h"

#include <algorithm>

#include "common/random.h"
#include "render/layers.h"
#include "render/sprites.h"
#include "world/camera.h"
#include "world/numeric.h"
#include "world/objects.h"
#include "world/progress.h"

WeatherParticles weather;

void resetWeather() {
    weather = WeatherParticles{};
}

namespace {

constexpr int32_t kScreenWidth = 640;
constexpr int32_t kScreenHeight = 480;
constexpr int32_t kSnowStage = 3;
constexpr int32_t kRisingStage = 6;
constexpr int32_t kSnowSpriteSet = 1;
constexpr int32_t kSnowAction = 3;
constexpr int32_t kRisingSpriteSet = 4;
constexpr int32_t kRisingStepFrames = 5;

// 1.0, 1.5 or 2.0 pixels per drawn frame.
double randomSpeed() {
    return (randomBelow(3) + 2) * 0.5;
}

// Starts above the screen, spread over the 480 rows above it, so snow enters gradually.
void respawnSnow(WeatherParticle& flake) {
    flake.x = randomBelow(kScreenWidth);
    flake.y = randomBelow(kScreenHeight) - kScreenHeight;
    flake.speed = randomSpeed();
}

// Starts below the screen.
void respawnRising(WeatherParticle& particle) {
    particle.x = randomBelow(kScreenWidth);
    particle.y = randomBelow(kScreenHeight) + kScreenHeight;
    particle.speed = randomSpeed();
    particle.action = randomBelow(2);
    particle.step = randomBelow(2);
    particle.stepTimer = 0;
}

// Against the camera's movement since the pass began: the weather hangs in the scene rather
// than sticking to the glass while the view scrolls.
void drift(WeatherParticle& particle) {
    if (camera.x < weather.driftReferenceX) {
        particle.x += 2 * particle.speed;
        if (particle.x >= kScreenWidth) particle.x -= kScreenWidth;
    } else if (camera.x > weather.driftReferenceX) {
        particle.x -= 2 * particle.speed;
        if (particle.x < 0) particle.x += kScreenWidth;
    }
}

void snowStep() {
    for (int32_t i = 0; i < kSnowFlakes; ++i) {
        WeatherParticle& flake = weather.particles[i];
        drawSprite(truncToInt32(flake.x), truncToInt32(flake.y), kSnowSpriteSet, kSnowAction, 0);
        flake.y += flake.speed;
        if (flake.y >= kScreenHeight) respawnSnow(flake);
        drift(flake);
    }
}

void risingStep() {
    for (int32_t i = 0; i < kRisingParticles; ++i) {
        WeatherParticle& particle = weather.particles[i];
        drawSprite(truncToInt32(particle.x), truncToInt32(particle.y), kRisingSpriteSet,
                   particle.action, particle.step);
        particle.stepTimer += 1;
        if (particle.stepTimer >= kRisingStepFrames) {
            particle.stepTimer = 0;
            particle.step = particle.step == 0 ? 1 : 0;
        }
        particle.y -= particle.speed;
        if (particle.y < 0) respawnRising(particle);
        drift(particle);
    }
}

void drawRecord(const ObjectRecord& record) {
    drawFrame(record.spriteSet, record.boxLeft, record.boxTop, record.frame,
              record.facing != 0 ? 1 : 0);
}

}  // namespace

void setupSnow() {
    for (int32_t i = 0; i < kSnowFlakes; ++i) respawnSnow(weather.particles[i]);
}

void setupRising() {
    for (int32_t i = 0; i < kRisingParticles; ++i) respawnRising(weather.particles[i]);
}

void recordWeatherDrift() {
    // Clamped as the layer drawing will clamp it, so a camera the script left beyond the map
    // does not read as movement when the frame is drawn.
    weather.driftReferenceX = std::min(std::max(camera.x, 0), view.maxScrollX);
}

void drawObjectsAndWeather() {
    for (int32_t i = 0; i < objects.count && i < kObjectCapacity; ++i) {
        const ObjectRecord& record = objects.records[i];
        if (i == objects.playerIndex && progress.invulnerableTimer != 0) {
            // The invulnerable player shows in every other drawn frame.
            if (progress.blinkPhase == 0) {
                drawRecord(record);
                progress.blinkPhase = 1;
            } else {
                progress.blinkPhase = 0;
            }
        } else {
            drawRecord(record);
        }
    }
    if (progress.stage == kRisingStage) risingStep();
    if (progress.stage == kSnowStage) snowStep();
    // A frame drawn while the world stands still (a banner is up) must not keep drifting.
    weather.driftReferenceX = camera.x;
}
