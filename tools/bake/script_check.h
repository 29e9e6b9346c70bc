// Stage scripts are compiled at build time with the engine's own compiler, so that a script
// that would stop at a message box in the game stops the build instead, at its source line.
#pragma once

#include <string>
#include <vector>

// `cp949` is the converted script (CR LF lines); `sourceLine[i]` is the source line of the
// i-th non-blank line.  Reports `path:line: message` and returns false on an error.
bool checkScript(const std::string& path, const std::string& cp949,
                 const std::vector<int>& sourceLine);
