// The calls of platform.h that are the same for every backend (the message queue, the kept
// frame, the text conversion of message boxes); the rest goes to the table the options chose.
#include "platform/platform.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "common/encoding.h"
#include "platform/backend.h"
#include "platform/synth.h"
#include "platform/tape_internal.h"

namespace platform {

namespace {

std::mutex gQueueMutex;
std::deque<Message> gQueue;

bool queueWaiting() {
    std::lock_guard<std::mutex> lock(gQueueMutex);
    return !gQueue.empty();
}

bool queuePop(Message& out) {
    std::lock_guard<std::mutex> lock(gQueueMutex);
    if (gQueue.empty()) return false;
    out = gQueue.front();
    gQueue.pop_front();
    return true;
}

// The last presented frame, for saveLastFrame and the F12 screenshot.  Copying it on every
// present cost as much as drawing it, so it is only referred to: presenters leave the pixels
// alone until their next present, and keepPresentedFrame takes the copy before they go away.
struct KeptFrame {
    const uint16_t* live = nullptr;  // the presenter's pixels, while they last
    int pitch = 0;
    int width = 0;
    int height = 0;
    bool is565 = true;
    std::vector<uint16_t> pixels;  // the copy, tightly packed rows, once taken
};

KeptFrame gLastFrame;

void referToFrame(const uint16_t* pixels, int width, int height, int pitch, bool is565) {
    if (!pixels || width <= 0 || height <= 0 || pitch < width * 2) return;
    gLastFrame.live = pixels;
    gLastFrame.pitch = pitch;
    gLastFrame.width = width;
    gLastFrame.height = height;
    gLastFrame.is565 = is565;
    gLastFrame.pixels.clear();
}

// One look at everything that may have arrived: the backend's events (or the input script)
// and the end of a piece of music noticed by the audio thread.
void pump() {
    backend().pumpEvents();
    deliverMusicEnded();
}

}  // namespace

namespace tape {

bool queueHolds(int type) {
    std::lock_guard<std::mutex> lock(gQueueMutex);
    for (const Message& message : gQueue) {
        if (message.type == type) return true;
    }
    return false;
}

}  // namespace tape

// ---- window and messages --------------------------------------------------------------------

int createWindow(const char* title, int width, int height) {
    return backend().createWindow(title, width, height);
}

void destroyWindow() {
    backend().destroyWindow();
}

bool windowExists() {
    return backend().windowExists();
}

void toggleFullscreen() {
    backend().toggleFullscreen();
}

void hideWindow() {
    backend().hideWindow();
}

void restoreWindow() {
    backend().restoreWindow();
}

int peekMessage() {
    int result = 0;
    if (tape::replayPeek(result)) return result;
    pump();
    result = queueWaiting() ? 1 : 0;
    tape::recordPeek(result);
    return result;
}

int getMessage(Message& out) {
    if (tape::replayGet(out)) return out.type == MessageQuit ? 0 : 1;
    for (;;) {
        pump();
        if (queuePop(out)) break;
        if (!backend().waitForEvent(10)) {
            out = Message{};
            break;
        }
    }
    tape::recordGet(out);
    return out.type == MessageQuit ? 0 : 1;
}

void postMessage(const Message& message) {
    std::lock_guard<std::mutex> lock(gQueueMutex);
    gQueue.push_back(message);
}

void postQuit(int code) {
    postMessage(Message{MessageQuit, code});
}

void clearMessages() {
    std::lock_guard<std::mutex> lock(gQueueMutex);
    gQueue.clear();
}

// ---- keys and clocks ------------------------------------------------------------------------

int16_t asyncKeyState(int virtualKey) {
    return backend().asyncKeyState(virtualKey);
}

int scriptedKeyEventsLeft() {
    return backend().scriptedKeyEventsLeft();
}

uint64_t performanceCounter() {
    return backend().performanceCounter();
}

uint32_t timeGetTime() {
    return backend().milliseconds();
}

uint32_t tickCount() {
    return backend().milliseconds();
}

void relax(uint64_t remainingMicroseconds) {
    backend().relax(remainingMicroseconds);
}

// ---- display --------------------------------------------------------------------------------

bool displayIs565() {
    return options().pixelFormat != 555;
}

void presentFrame(const uint16_t* pixels, int width, int height, int pitch, bool is565,
                  bool vsync) {
    referToFrame(pixels, width, height, pitch, is565);
    backend().presentFrame(pixels, width, height, pitch, is565, vsync);
}

void keepPresentedFrame() {
    KeptFrame& kept = gLastFrame;
    if (!kept.live) return;
    kept.pixels.resize(static_cast<size_t>(kept.width) * kept.height);
    const char* source = reinterpret_cast<const char*>(kept.live);
    for (int y = 0; y < kept.height; ++y) {
        std::memcpy(kept.pixels.data() + static_cast<size_t>(y) * kept.width,
                    source + static_cast<size_t>(y) * kept.pitch,
                    static_cast<size_t>(kept.width) * 2);
    }
    kept.live = nullptr;
    kept.pitch = kept.width * 2;
}

bool saveLastFrame(const std::string& path) {
    const KeptFrame& kept = gLastFrame;
    const uint16_t* pixels = kept.live ? kept.live : kept.pixels.data();
    if (!kept.live && kept.pixels.empty()) return false;
    return writePng(path, pixels, kept.width, kept.height, kept.pitch, kept.is565);
}

// ---- audio ----------------------------------------------------------------------------------

int openAudioDevice(AudioCallback callback, void* user, AudioFormat& got) {
    return backend().openAudioDevice(callback, user, got);
}

void closeAudioDevice() {
    backend().closeAudioDevice();
}

void lockAudio() {
    backend().lockAudio();
}

void unlockAudio() {
    backend().unlockAudio();
}

// ---- message box ----------------------------------------------------------------------------

void messageBox(const char* textCp949, const char* captionCp949) {
    std::string text = cp949ToUtf8(textCp949 ? textCp949 : "");
    std::string caption = cp949ToUtf8(captionCp949 ? captionCp949 : "");
    backend().messageBox(text.c_str(), caption.c_str());
}

}  // namespace platform
