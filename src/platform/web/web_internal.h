// Shared between the web backend's files: its state and the entries of its table.  The page
// (web/) owns the canvas, the cover and the file systems; this side owns what the game reads.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/platform.h"
#include "platform/refresh_grid.h"

namespace platform::web {

// The key state the game reads.  Several sources share one code (both Ctrl keys, both Enters,
// the pad's A): a code is down while any of its sources is, so each source is counted.
struct InputState {
    std::array<int, 256> downCount{};
    std::array<bool, PadButtonCount> buttonDown{};
    std::array<bool, 256> pressedSinceQuery{};
    uint64_t startDownAt = 0;     // when the pad's Start last went down
    bool startHoldFired = false;  // this hold of Start has paused already
};

struct AudioState {
    bool open = false;
    AudioFormat format;
    AudioCallback callback = nullptr;
    void* user = nullptr;
    int lockDepth = 0;
    std::vector<int16_t> buffer;  // what the page's audio node copies out
};

struct WebState {
    bool window = false;
    InputState input;
    AudioState audio;
    std::vector<uint32_t> rgba;        // the frame as the canvas takes it
    std::vector<uint32_t> pixelTable;  // 16-bit pixel -> RGBA, for the layout in `table565`
    bool table565 = true;
    RefreshGrid refreshGrid;  // the pace of vsync presents
    uint64_t lastYield = 0;   // when the browser last had the thread
    uint64_t lastPump = 0;    // when asyncKeyState last looked at the pads
};

extern WebState webState;

// ---- the table's entries --------------------------------------------------------------------

int createWindow(const char* title, int width, int height);
void destroyWindow();
bool windowExists();
void toggleFullscreen();
void hideWindow();
void restoreWindow();
void pumpEvents();
bool waitForEvent(int milliseconds);
int16_t asyncKeyState(int virtualKey);
uint64_t performanceCounter();
uint32_t milliseconds();
void relax(uint64_t remainingMicroseconds);
void presentFrame(const uint16_t* pixels, int width, int height, int pitch, bool is565, bool vsync);
void messageBox(const char* textUtf8, const char* captionUtf8);
int openAudioDevice(AudioCallback callback, void* user, AudioFormat& got);
void closeAudioDevice();
void lockAudio();
void unlockAudio();

// ---- between the files ----------------------------------------------------------------------

// Gives the thread to the browser for `microseconds` (0: only to let it run its events).
void yieldToBrowser(uint64_t microseconds);
// Starts listening to the keyboard and the window's focus.
void listenToInput();
// Reads the pads' buttons (the browser does not send events for them).
void pollPads();
// Forgets every key and button (the page lost the focus).
void releaseKeys();

}  // namespace platform::web
