// The SDL backend's table: a real window, keyboard and gamepad, the monotonic clock and an
// audio device.
#include "platform/backend.h"

#include "platform/sdl/sdl_internal.h"

namespace platform {

namespace sdl {

SdlState sdlState;

namespace {

// A real keyboard has no script to run out of.
int noScriptedKeys() {
    return 0;
}

}  // namespace

}  // namespace sdl

const Backend kSdlBackend = {
    .createWindow = sdl::createWindow,
    .destroyWindow = sdl::destroyWindow,
    .windowExists = sdl::windowExists,
    .toggleFullscreen = sdl::toggleFullscreen,
    .hideWindow = sdl::hideWindow,
    .restoreWindow = sdl::restoreWindow,
    .pumpEvents = sdl::pumpEvents,
    .waitForEvent = sdl::waitForEvent,
    .asyncKeyState = sdl::asyncKeyState,
    .scriptedKeyEventsLeft = sdl::noScriptedKeys,
    .performanceCounter = sdl::performanceCounter,
    .milliseconds = sdl::milliseconds,
    .relax = sdl::relax,
    .presentFrame = sdl::presentFrame,
    .messageBox = sdl::messageBox,
    .openAudioDevice = sdl::openAudioDevice,
    .closeAudioDevice = sdl::closeAudioDevice,
    .lockAudio = sdl::lockAudio,
    .unlockAudio = sdl::unlockAudio,
};

}  // namespace platform
