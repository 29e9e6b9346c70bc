// The calls of platform.h that do not depend on the backend (the message queue, the kept
// frame), and the switch that sends every other call to the SDL or the headless backend.
#include "platform/platform.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "common/encoding.h"
#include "platform/backend.h"
#include "platform/synth.h"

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

struct KeptFrame {
    int width = 0;
    int height = 0;
    bool is565 = true;
    std::vector<uint16_t> pixels;  // tightly packed rows
};

KeptFrame gLastFrame;

// One look at everything that may have arrived: the OS (or the input script) and the end of
// a piece of music noticed by the audio thread.
void pump() {
    if (isHeadless()) {
        headless::pumpEvents();
    } else {
        sdl::pumpEvents();
    }
    deliverMusicEnded();
}

}  // namespace

// ---- window and messages --------------------------------------------------------------------

int createWindow(const char* title, int width, int height) {
    return isHeadless() ? headless::createWindow(title, width, height)
                        : sdl::createWindow(title, width, height);
}

void destroyWindow() {
    if (isHeadless()) {
        headless::destroyWindow();
    } else {
        sdl::destroyWindow();
    }
}

bool windowExists() { return isHeadless() ? headless::windowExists() : sdl::windowExists(); }

void toggleFullscreen() {
    if (!isHeadless()) sdl::toggleFullscreen();
}

void hideWindow() {
    if (!isHeadless()) sdl::hideWindow();
}

void restoreWindow() {
    if (!isHeadless()) sdl::restoreWindow();
}

int peekMessage() {
    pump();
    return queueWaiting() ? 1 : 0;
}

int getMessage(Message& out) {
    for (;;) {
        pump();
        if (queuePop(out)) return out.type == MessageQuit ? 0 : 1;
        if (isHeadless()) {
            // Nothing can arrive while we wait: waiting would never end.
            out = Message{};
            return 1;
        }
        sdl::waitForEvent(10);
    }
}

void postMessage(const Message& message) {
    std::lock_guard<std::mutex> lock(gQueueMutex);
    gQueue.push_back(message);
}

void postQuit(int code) { postMessage(Message{MessageQuit, code}); }

void clearMessages() {
    std::lock_guard<std::mutex> lock(gQueueMutex);
    gQueue.clear();
}

// ---- keys and clocks ------------------------------------------------------------------------

int16_t asyncKeyState(int virtualKey) {
    return isHeadless() ? headless::asyncKeyState(virtualKey) : sdl::asyncKeyState(virtualKey);
}

int scriptedKeyEventsLeft() { return isHeadless() ? headless::scriptedKeyEventsLeft() : 0; }

uint64_t performanceCounter() {
    return isHeadless() ? headless::performanceCounter() : sdl::performanceCounter();
}

uint32_t timeGetTime() { return isHeadless() ? headless::milliseconds() : sdl::milliseconds(); }

uint32_t tickCount() { return isHeadless() ? headless::milliseconds() : sdl::milliseconds(); }

void relax(uint64_t remainingMicroseconds) {
    if (isHeadless()) {
        headless::relax(remainingMicroseconds);
    } else {
        sdl::relax(remainingMicroseconds);
    }
}

// ---- display --------------------------------------------------------------------------------

bool displayIs565() { return options().pixelFormat != 555; }

void rememberFrame(const uint16_t* pixels, int width, int height, int pitch, bool is565) {
    if (!pixels || width <= 0 || height <= 0 || pitch < width * 2) return;
    gLastFrame.width = width;
    gLastFrame.height = height;
    gLastFrame.is565 = is565;
    gLastFrame.pixels.resize(static_cast<size_t>(width) * height);
    const char* source = reinterpret_cast<const char*>(pixels);
    for (int y = 0; y < height; ++y) {
        std::memcpy(gLastFrame.pixels.data() + static_cast<size_t>(y) * width,
                    source + static_cast<size_t>(y) * pitch, static_cast<size_t>(width) * 2);
    }
}

void presentFrame(const uint16_t* pixels, int width, int height, int pitch, bool is565,
                  bool vsync) {
    rememberFrame(pixels, width, height, pitch, is565);
    if (isHeadless()) {
        headless::presentFrame(vsync);
    } else {
        sdl::presentFrame(pixels, width, height, pitch, is565, vsync);
    }
}

bool saveLastFrame(const std::string& path) {
    if (gLastFrame.pixels.empty()) return false;
    return writePng(path, gLastFrame.pixels.data(), gLastFrame.width, gLastFrame.height,
                    gLastFrame.width * 2, gLastFrame.is565);
}

// ---- message box ----------------------------------------------------------------------------

void messageBox(const char* textCp949, const char* captionCp949) {
    std::string text = cp949ToUtf8(textCp949 ? textCp949 : "");
    std::string caption = cp949ToUtf8(captionCp949 ? captionCp949 : "");
    if (isHeadless()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return;
    }
    sdl::messageBox(text.c_str(), caption.c_str());
}

}  // namespace platform
