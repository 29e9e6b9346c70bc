// The table every backend fills in behind platform.h.  configure picks one table for the whole
// run, so the same binary plays in a window or headless and platform.cpp only forwards.  A
// backend with nothing to do for an entry fills it with a no-op, never a null pointer.
//
// A new backend is one folder below src/platform/ that defines one table, declared here, plus
// its line in chooseBackend (backend.cpp).
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform {

struct Backend {
    int (*createWindow)(const char* title, int width, int height);
    void (*destroyWindow)();
    bool (*windowExists)();
    void (*toggleFullscreen)();
    void (*hideWindow)();
    void (*restoreWindow)();
    // Moves waiting events into the message queue and the key state.
    void (*pumpEvents)();
    // Waits up to `milliseconds` for an event to arrive (it is left for pumpEvents).  false at
    // once when nothing can ever arrive by waiting: getMessage must not block then.
    bool (*waitForEvent)(int milliseconds);
    int16_t (*asyncKeyState)(int virtualKey);
    int (*scriptedKeyEventsLeft)();
    uint64_t (*performanceCounter)();
    uint32_t (*milliseconds)();
    void (*relax)(uint64_t remainingMicroseconds);
    // The frame has been kept already; this only shows it (or stands in for showing it).
    void (*presentFrame)(const uint16_t* pixels, int width, int height, int pitch, bool is565,
                         bool vsync);
    void (*messageBox)(const char* textUtf8, const char* captionUtf8);
    int (*openAudioDevice)(AudioCallback callback, void* user, AudioFormat& got);
    void (*closeAudioDevice)();
    void (*lockAudio)();
    void (*unlockAudio)();
};

extern const Backend kSdlBackend;       // sdl/backend.cpp
extern const Backend kHeadlessBackend;  // headless/backend.cpp
extern const Backend kWebBackend;       // web/backend.cpp (the browser build only)

// The table that shows a window (SDL's; the page's canvas in the browser build).
const Backend& windowBackend();
// The table the options chose; the window one until configure is first called.
const Backend& backend();
// The table configure chose, even while the tape stands in front of it.
const Backend& configuredBackend();
// Puts another table in front (the tape's); configure puts the chosen one back.
void useBackend(const Backend& table);

}  // namespace platform
