// Headless input files come from test authors and are parsed before anything else runs: any
// text must either load or give one error line, never crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/headless/headless.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool configured = [] {
        platform::Options options;
        options.headless = true;
        platform::configure(options);
        return true;
    }();
    (void)configured;
    std::string error;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (!platform::headless::parseInputScript("fuzz.txt", text, error) && error.empty()) {
        __builtin_trap();  // a refusal must say why
    }
    // Play every loaded event.
    platform::headless::setNow(UINT64_MAX / 2);
    platform::peekMessage();
    platform::clearMessages();
    platform::headless::reset();
    return 0;
}
