// The options of the run and the backend they choose, both set by configure at start-up
// (tests configure again between cases).
#include "platform/backend.h"

namespace platform {

namespace {

Options gOptions;

// The backend that shows a window: the page's canvas in the browser build, SDL's elsewhere.
#ifdef __EMSCRIPTEN__
const Backend& kWindowBackend = kWebBackend;
#else
const Backend& kWindowBackend = kSdlBackend;
#endif

const Backend& chooseBackend(const Options& options) {
    return options.headless ? kHeadlessBackend : kWindowBackend;
}

// A pointer to a constant table is set before any code runs, so a call that comes before
// configure (a tool, a test) meets the window table and not a null one.
const Backend* gBackend = &kWindowBackend;

}  // namespace

void configure(const Options& options) {
    gOptions = options;
    gBackend = &chooseBackend(options);
}

const Options& options() {
    return gOptions;
}

bool isHeadless() {
    return gOptions.headless;
}

const Backend& windowBackend() {
    return kWindowBackend;
}

const Backend& backend() {
    return *gBackend;
}

const Backend& configuredBackend() {
    return chooseBackend(gOptions);
}

void useBackend(const Backend& table) {
    gBackend = &table;
}

}  // namespace platform
