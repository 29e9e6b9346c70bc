// The headless "window": nothing to show, but it exists, it can be destroyed, and it is where
// the scripted input is loaded.
#include <cstdio>
#include <cstdlib>

#include "platform/backend.h"
#include "platform/headless/headless.h"

namespace platform::headless {

namespace {
bool gWindow = false;
}  // namespace

int createWindow(const char*, int, int) {
    const std::string& input = options().inputFile;
    if (!input.empty()) {
        std::string error;
        if (!loadInputScript(input, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(2);
        }
    }
    gWindow = true;
    return 1;
}

void destroyWindow() {
    if (!gWindow) return;
    gWindow = false;
    postMessage(Message{MessageDestroy, 0});
}

bool windowExists() { return gWindow; }

void reset() {
    resetClock();
    resetInput();
    gWindow = false;
}

}  // namespace platform::headless
