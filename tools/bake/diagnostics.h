// Problems found while building content.  Every builder reports through here so the build
// prints `file:line: message` lines and the command knows whether to fail.
#pragma once

#include <string>

struct Diagnostics {
    int errorCount = 0;
    // When set, the lines are appended here instead of going to stderr, so that tests and fuzz
    // targets can read (or drop) what an author would have been told.
    std::string* capture = nullptr;
    // line 0: the problem concerns the whole file
    void error(const std::string& file, int line, const std::string& message);
};

// The process-wide sink of the build command.
extern Diagnostics diagnostics;
