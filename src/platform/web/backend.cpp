// The web backend's table: a canvas in a browser tab, the page's keyboard and the Gamepad API,
// performance.now() and Web Audio.  The driver's loops wait as they do on a desktop; each wait
// hands the thread back to the browser (ASYNCIFY), which is when it paints and sends events.
#include "platform/backend.h"

#include "platform/web/web_internal.h"

namespace platform {

namespace web {

WebState webState;

namespace {

// A real keyboard has no script to run out of.
int noScriptedKeys() {
    return 0;
}

}  // namespace

}  // namespace web

const Backend kWebBackend = {
    .createWindow = web::createWindow,
    .destroyWindow = web::destroyWindow,
    .windowExists = web::windowExists,
    .toggleFullscreen = web::toggleFullscreen,
    .hideWindow = web::hideWindow,
    .restoreWindow = web::restoreWindow,
    .pumpEvents = web::pumpEvents,
    .waitForEvent = web::waitForEvent,
    .asyncKeyState = web::asyncKeyState,
    .scriptedKeyEventsLeft = web::noScriptedKeys,
    .performanceCounter = web::performanceCounter,
    .milliseconds = web::milliseconds,
    .relax = web::relax,
    .presentFrame = web::presentFrame,
    .messageBox = web::messageBox,
    .openAudioDevice = web::openAudioDevice,
    .closeAudioDevice = web::closeAudioDevice,
    .lockAudio = web::lockAudio,
    .unlockAudio = web::unlockAudio,
};

}  // namespace platform
