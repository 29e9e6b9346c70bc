#include "world/weather.h"

WeatherParticles weather;

void resetWeather() { weather = WeatherParticles{}; }
void setupSnow() {}
void setupRising() {}
void recordWeatherDrift() {}
void drawObjectsAndWeather() {}
