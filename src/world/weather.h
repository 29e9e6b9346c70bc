// Drawing every object, and the weather of the two stages that have one: snow on stage 3,
// rising embers on stage 6.  Particles live in screen coordinates.
#pragma once

#include <cstdint>

struct WeatherParticle {
    double x = 0.0;
    double y = 0.0;
    double speed = 0.0;     // pixels per drawn frame: 1.0, 1.5 or 2.0
    int32_t action = 0;     // rising particles: sprite action 0 or 1
    int32_t step = 0;       // rising particles: sprite step, toggled every 5 drawn frames
    int32_t stepTimer = 0;  // rising particles: drawn frames since the last toggle
};

constexpr int32_t kWeatherParticleCount = 100;
constexpr int32_t kSnowFlakes = 100;
constexpr int32_t kRisingParticles = 20;

struct WeatherParticles {
    WeatherParticle particles[kWeatherParticleCount];
    // Camera x at the start of the pass's update; particles drift against the camera's
    // movement since then, so the view's scrolling carries the weather along.
    int32_t driftReferenceX = 0;
};

extern WeatherParticles weather;
void resetWeather();

void setupSnow();
void setupRising();
// Records the camera position the drift is measured from (called before the camera update).
void recordWeatherDrift();
// Draws all objects (the invulnerable player blinking), then the current stage's weather.
void drawObjectsAndWeather();
