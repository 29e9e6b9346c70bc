// The canvas the page holds: frames presented into it as RGBA, fullscreen on request, and the
// look at what arrived while the game ran (the pads; keys and focus come by themselves).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>

#include "platform/web/web_internal.h"

namespace platform::web {

namespace {

// Bit replication fills the low bits from the high ones, as every PNG the game writes does,
// so a frame on the canvas has the colours of its screenshot.
uint32_t rgbaOf(unsigned pixel, bool is565) {
    auto widen5 = [](unsigned v) { return (v << 3) | (v >> 2); };
    auto widen6 = [](unsigned v) { return (v << 2) | (v >> 4); };
    unsigned r, g, b;
    if (is565) {
        r = widen5((pixel >> 11) & 0x1F);
        g = widen6((pixel >> 5) & 0x3F);
    } else {
        r = widen5((pixel >> 10) & 0x1F);
        g = widen5((pixel >> 5) & 0x1F);
    }
    b = widen5(pixel & 0x1F);
    // Canvas bytes are R, G, B, A in memory order: little-endian words hold them backwards.
    return 0xFF000000u | (b << 16) | (g << 8) | r;
}

void buildPixelTable(bool is565) {
    std::vector<uint32_t>& table = webState.pixelTable;
    table.resize(65536);
    for (unsigned p = 0; p < 65536; ++p) table[p] = rgbaOf(p, is565);
    webState.table565 = is565;
}

// The page's canvas keeps its 640 x 480 (or the frame's) pixels; the page scales it by whole
// multiples on screen.
// clang-format off
EM_JS(void, showOnCanvas, (const uint32_t* rgba, int width, int height), {
    const canvas = Module['canvas'];
    if (!canvas) return;
    if (canvas.width != width || canvas.height != height) {
        canvas.width = width;
        canvas.height = height;
    }
    if (!Module.plombiraContext) Module.plombiraContext = canvas.getContext('2d', {alpha: false});
    let image = Module.plombiraImage;
    if (!image || image.width != width || image.height != height) {
        image = Module.plombiraImage = Module.plombiraContext.createImageData(width, height);
    }
    image.data.set(HEAPU8.subarray(rgba, rgba + width * height * 4));
    Module.plombiraContext.putImageData(image, 0, 0);
    if (Module['onPresent']) Module['onPresent']();
});

EM_JS(void, switchFullscreen, (), {
    if (Module['toggleFullscreen']) Module['toggleFullscreen']();
});

EM_JS(void, showMessage, (const char* text, const char* caption), {
    const message = UTF8ToString(caption) + ': ' + UTF8ToString(text);
    console.error(message);
    if (Module['showMessage']) Module['showMessage'](message);
});
// clang-format on

// A loop that presents with vsync is paced at 60 Hz, held to a steady grid so that frames
// keep their spacing (as the desktop's software presenter paces them).
void paceLikeVsync() {
    webState.refreshGrid.hold(1000000 / 60, performanceCounter, relax);
}

// Longest the game may keep the thread without a wait of its own before the browser gets it
// anyway: long enough never to cost a frame, short enough that the tab stays responsive.
constexpr uint64_t kLongestRunUs = 50000;

}  // namespace

int createWindow(const char*, int, int) {
    if (webState.window) return 1;
    listenToInput();
    webState.window = true;
    webState.lastYield = performanceCounter();
    return 1;
}

void destroyWindow() {
    if (!webState.window) return;
    webState.window = false;
    releaseKeys();
    postMessage(Message{MessageDestroy, 0});
}

bool windowExists() {
    return webState.window;
}

void toggleFullscreen() {
    switchFullscreen();
}

// A tab cannot hide or raise itself.
void hideWindow() {}
void restoreWindow() {}

void pumpEvents() {
    if (performanceCounter() - webState.lastYield >= kLongestRunUs) yieldToBrowser(0);
    pollPads();
}

void presentFrame(const uint16_t* pixels, int width, int height, int pitch, bool is565,
                  bool vsync) {
    if (!pixels || width <= 0 || height <= 0 || pitch < width * 2) return;
    if (webState.pixelTable.empty() || webState.table565 != is565) buildPixelTable(is565);
    std::vector<uint32_t>& rgba = webState.rgba;
    rgba.resize(static_cast<size_t>(width) * height);
    const uint32_t* table = webState.pixelTable.data();
    for (int y = 0; y < height; ++y) {
        const uint16_t* row = reinterpret_cast<const uint16_t*>(
            reinterpret_cast<const char*>(pixels) + static_cast<size_t>(y) * pitch);
        uint32_t* out = rgba.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) out[x] = table[row[x]];
    }
    showOnCanvas(rgba.data(), width, height);
    if (vsync) paceLikeVsync();
}

void messageBox(const char* textUtf8, const char* captionUtf8) {
    std::fprintf(stderr, "%s: %s\n", captionUtf8, textUtf8);
    showMessage(textUtf8, captionUtf8);
}

}  // namespace platform::web
