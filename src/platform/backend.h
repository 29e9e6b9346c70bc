// What each backend provides behind platform.h; platform.cpp picks one per call from the
// options, so the same binary runs with a window or headless.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace platform {

// Keeps a copy of every presented frame for saveLastFrame and the F12 screenshot.
void rememberFrame(const uint16_t* pixels, int width, int height, int pitch, bool is565);

namespace sdl {
int createWindow(const char* title, int width, int height);
void destroyWindow();
bool windowExists();
void toggleFullscreen();
void hideWindow();
void restoreWindow();
// Moves waiting OS events into the message queue and the key state.
void pumpEvents();
// Waits up to `milliseconds` for an OS event to arrive (it is left for pumpEvents).
void waitForEvent(int milliseconds);
int16_t asyncKeyState(int virtualKey);
uint64_t performanceCounter();
uint32_t milliseconds();
void relax(uint64_t remainingMicroseconds);
void presentFrame(const uint16_t* pixels, int width, int height, int pitch, bool is565,
                  bool vsync);
void messageBox(const char* textUtf8, const char* captionUtf8);
}  // namespace sdl

namespace headless {
int createWindow(const char* title, int width, int height);
void destroyWindow();
bool windowExists();
void pumpEvents();
int16_t asyncKeyState(int virtualKey);
int scriptedKeyEventsLeft();
uint64_t performanceCounter();
uint32_t milliseconds();
void relax(uint64_t remainingMicroseconds);
void presentFrame(bool vsync);
}  // namespace headless

}  // namespace platform
