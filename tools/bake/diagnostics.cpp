#include "bake/diagnostics.h"

#include <cstdio>

Diagnostics diagnostics;

void Diagnostics::error(const std::string& file, int line, const std::string& message) {
    ++errorCount;
    std::fprintf(stderr, "%s:%d: %s\n", file.c_str(), line > 0 ? line : 1, message.c_str());
}
