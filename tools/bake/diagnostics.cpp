/*
 * Counts each problem, raises line numbers below 1 to 1, and writes one line to capture or,
 * without it, stderr.
 */
#include "bake/diagnostics.h"

#include <cstdio>

Diagnostics diagnostics;

void Diagnostics::error(const std::string& file, int line, const std::string& message) {
    ++errorCount;
    if (line < 1) line = 1;
    if (capture)
        *capture += file + ":" + std::to_string(line) + ": " + message + "\n";
    else
        std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line, message.c_str());
}
