#include "bake/diagnostics.h"

#include <cstdio>

Diagnostics diagnostics;

void Diagnostics::warning(const std::string& file, int line, const std::string& message) {
    int errors = errorCount;
    error(file, line, "warning: " + message);
    errorCount = errors;
}

void Diagnostics::error(const std::string& file, int line, const std::string& message) {
    ++errorCount;
    // A problem of the whole file (a binary file, or one that cannot be read) has no line.
    const std::string where = line < 1 ? file : file + ":" + std::to_string(line);
    if (capture)
        *capture += where + ": " + message + "\n";
    else
        std::fprintf(stderr, "%s: %s\n", where.c_str(), message.c_str());
}
