// Stage scripts arrive inside project files, so the compiler sees untrusted text: any bytes
// must compile or fail without leaving a table, and a script that compiles must sit exactly
// on its instruction grid (the two passes agree).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "script/compiler.h"
#include "script/keywords.h"

namespace {
CompileListing listing;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool configured = [] {
        platform::Options options;
        options.headless = true;
        platform::configure(options);
        return true;
    }();
    (void)configured;
    if (size >= static_cast<size_t>(kSourceSize)) return 0;
    std::vector<char> text(data, data + size);
    text.push_back(0);
    // Half the inputs start from a table other compilations have filled.
    if (size == 0 || data[0] & 1) clearVariables();

    const int32_t result = compileScript(text.data(), &listing);
    if (scriptProgram.codeLength < 0 || scriptProgram.codeLength > kCodeSize) __builtin_trap();
    if (scriptProgram.stringsUsed < 0 || scriptProgram.stringsUsed > kStringPoolSize)
        __builtin_trap();
    if (variableTable.count < 0 || variableTable.count > kMaxVariables) __builtin_trap();
    if (result != 1) return 0;

    // Every instruction starts where the one before it ends, and every label is a start.
    std::vector<bool> starts(static_cast<size_t>(scriptProgram.codeLength) + 1, false);
    int32_t at = 0;
    while (at < scriptProgram.codeLength) {
        starts[static_cast<size_t>(at)] = true;
        const Keyword* k = keywordForOpcode(scriptProgram.code[at]);
        if (!k) __builtin_trap();
        at += k->size;
    }
    if (at != scriptProgram.codeLength) __builtin_trap();
    starts[static_cast<size_t>(at)] = true;
    for (int32_t i = 0; i < listing.labelCount; ++i) {
        const int32_t index = listing.labels[i].index;
        if (index < 0 || index > scriptProgram.codeLength || !starts[static_cast<size_t>(index)])
            __builtin_trap();
    }
    return 0;
}
