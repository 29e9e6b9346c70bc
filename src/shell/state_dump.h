// The state dump: one JSON object describing the game at the moment of exit (the pass count,
// the run counters, the script's registers and variables, the camera, the project stack and
// every live object).  Stage authors read it to debug their scripts; the end-to-end tests use
// it to look inside a run.
#pragma once

#include <string>

// The dump as text.
std::string stateDumpJson(long passes);
// Writes the dump to `path`; false when it cannot be written, and then the file is as before.
bool writeStateDump(const std::string& path, long passes);
