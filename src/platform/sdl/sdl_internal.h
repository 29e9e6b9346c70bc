// Shared between the SDL backend's files: its state and the entries of its table.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/platform.h"
#include "platform/refresh_grid.h"
#include "platform/software_present.h"

namespace platform::sdl {

// The window and what draws into it; destroying the window resets all of it.
struct DisplayState {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;  // streaming, in the layout of the frames presented
    int textureWidth = 0, textureHeight = 0;
    bool texture565 = true;
    bool vsync = true;                        // what the renderer was last asked for
    int frameWidth = 640, frameHeight = 480;  // a window leaving fullscreen gets this times scale
    // Without a GPU there is no renderer: frames go into the window's own surface (see
    // software_present.h), with a table for the surface's pixel layout.
    bool softwarePresent = false;
    SDL_Surface* surface = nullptr;  // the window surface last drawn into, to notice a new one
    int surfaceWidth = 0, surfaceHeight = 0;
    uint32_t tableFormat = 0;  // SDL pixel format the table was built for (0: none yet)
    bool table565 = true;
    PixelTable pixelTable;
};

// The key state the game reads.  Several physical keys share one code (both Ctrl keys, both
// Enters, the pad's A): a code is down while any of its sources is, so each source is counted.
struct InputState {
    std::array<int, 256> downCount{};
    std::array<bool, SDL_NUM_SCANCODES> scancodeDown{};
    std::array<bool, SDL_CONTROLLER_BUTTON_MAX> buttonDown{};
    std::array<bool, 256> pressedSinceQuery{};
    uint64_t startDownAt = 0;     // when the pad's Start last went down
    bool startHoldFired = false;  // this hold of Start has paused already
};

struct AudioState {
    SDL_AudioDeviceID device = 0;
    AudioFormat format;
    AudioCallback callback = nullptr;
    void* user = nullptr;
};

struct SdlState {
    DisplayState display;
    InputState input;
    std::vector<SDL_GameController*> controllers;
    uint64_t lastPump = 0;     // when asyncKeyState last looked at the event queue
    RefreshGrid refreshGrid;   // the pace of vsync presents (see paceLikeVsync)
    FILE* frameLog = nullptr;  // --frame-log, opened with the window
    AudioState audio;
};

extern SdlState sdlState;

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

// ---- between the window and the keyboard ----------------------------------------------------

// Virtual-key code of a keyboard key, 0 for keys the game never sees (the left Windows key).
int virtualKeyOf(SDL_Scancode scancode);
// Records a key going down or up; returns the virtual-key code (0: none).
int noteKeyboardKey(const SDL_KeyboardEvent& key);
// Handles controller plug, unplug and button events; false for any other event.
bool handleControllerEvent(const SDL_Event& event);
// Reads gamecontrollerdb.txt from the config directory when there is one.
void loadControllerMappings();
// Forgets every key and the pad's buttons (the window is going away).
void releaseKeys();
void closeControllers();

}  // namespace platform::sdl
