// The headless "window": nothing to show, but it exists, it can be destroyed, and it is where
// the scripted input is loaded.
#include <cstdio>
#include <cstdlib>

#include "platform/headless/headless.h"
#include "platform/headless/headless_internal.h"

namespace platform::headless {

int createWindow(const char*, int, int) {
    const std::string& input = options().inputFile;
    if (!input.empty()) {
        std::string error;
        if (!loadInputScript(input, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(2);
        }
    }
    headlessState.window = true;
    return 1;
}

void destroyWindow() {
    if (!headlessState.window) return;
    headlessState.window = false;
    postMessage(Message{MessageDestroy, 0});
}

bool windowExists() {
    return headlessState.window;
}

}  // namespace platform::headless
