// The headless backend's own controls: its virtual clock and the scripted key events.  The
// game reaches them only through platform.h; tests use them to set the scene.
#pragma once

#include <cstdint>
#include <string>

namespace platform::headless {

// Virtual microseconds since start.  Reading it here does not move it.
uint64_t now();
void setNow(uint64_t microseconds);

// Loads the key events of an input file ("MS KEY down|up" per line).  false with `error` set
// to "file:line: message" when a line is bad or the file cannot be read; nothing is loaded.
bool loadInputScript(const std::string& path, std::string& error);
// Same, over text already in memory; `name` stands for the file in messages.
bool parseInputScript(const std::string& name, const std::string& text, std::string& error);

// Back to program start: clock 0, no events, every key up, no present yet.
void reset();

}  // namespace platform::headless
