// Shared between the headless backend's files: its state and the entries of its table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace platform::headless {

struct KeyEvent {
    uint64_t time = 0;  // virtual microseconds
    int virtualKey = 0;
    bool down = false;
};

// The loaded input script and the keys it has pressed so far; loading a script starts over.
struct InputState {
    std::vector<KeyEvent> events;  // in time order
    size_t nextEvent = 0;          // the first event not applied yet
    std::array<bool, 256> down{};
    std::array<bool, 256> pressedSinceQuery{};
};

// Everything the backend remembers; the defaults are the program start, so `reset` is one
// assignment.
struct HeadlessState {
    uint64_t now = 0;        // virtual microseconds since start
    uint64_t lastVsync = 0;  // the clock when the last vsync present went out
    InputState input;
    bool window = false;
};

extern HeadlessState headlessState;

// ---- the table's entries --------------------------------------------------------------------

int createWindow(const char* title, int width, int height);
void destroyWindow();
bool windowExists();
void pumpEvents();
int16_t asyncKeyState(int virtualKey);
int scriptedKeyEventsLeft();
uint64_t performanceCounter();
uint32_t milliseconds();
void relax(uint64_t remainingMicroseconds);
void presentFrame(const uint16_t* pixels, int width, int height, int pitch, bool is565, bool vsync);

}  // namespace platform::headless
