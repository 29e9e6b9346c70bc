// The headless backend's table: no window, no device, a virtual clock and scripted keys.
// What only makes sense on a desktop (fullscreen, raising the window) does nothing here.
#include "platform/backend.h"

#include <cstdio>

#include "platform/headless/headless.h"
#include "platform/headless/headless_internal.h"

namespace platform {

namespace headless {

HeadlessState headlessState;

void reset() {
    headlessState = {};
}

namespace {

void nothingToShow() {}

// Nothing arrives while the game waits: waiting would never end.
bool nothingToWaitFor(int) {
    return false;
}

// Nobody is there to click a box away; the text goes to stderr instead.
void printMessage(const char* textUtf8, const char* captionUtf8) {
    std::fprintf(stderr, "%s: %s\n", captionUtf8, textUtf8);
}

int noAudioDevice(AudioCallback, void*, AudioFormat&) {
    return 0;
}

void noAudioDeviceOpen() {}

}  // namespace

}  // namespace headless

const Backend kHeadlessBackend = {
    .createWindow = headless::createWindow,
    .destroyWindow = headless::destroyWindow,
    .windowExists = headless::windowExists,
    .toggleFullscreen = headless::nothingToShow,
    .hideWindow = headless::nothingToShow,
    .restoreWindow = headless::nothingToShow,
    .pumpEvents = headless::pumpEvents,
    .waitForEvent = headless::nothingToWaitFor,
    .asyncKeyState = headless::asyncKeyState,
    .scriptedKeyEventsLeft = headless::scriptedKeyEventsLeft,
    .performanceCounter = headless::performanceCounter,
    .milliseconds = headless::milliseconds,
    .relax = headless::relax,
    .presentFrame = headless::presentFrame,
    .messageBox = headless::printMessage,
    .openAudioDevice = headless::noAudioDevice,
    .closeAudioDevice = headless::noAudioDeviceOpen,
    .lockAudio = headless::noAudioDeviceOpen,
    .unlockAudio = headless::noAudioDeviceOpen,
};

}  // namespace platform
