// The options of the run and the backend they choose, both set by configure at start-up
// (tests configure again between cases).
#include "platform/backend.h"

namespace platform {

namespace {

Options gOptions;

const Backend& chooseBackend(const Options& options) {
    return options.headless ? kHeadlessBackend : kSdlBackend;
}

// A pointer to a constant table is set before any code runs, so a call that comes before
// configure (a tool, a test) meets the SDL table and not a null one.
const Backend* gBackend = &kSdlBackend;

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
