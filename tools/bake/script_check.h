// Stage scripts are compiled at build time with the engine's own compiler, so that a script
// that would stop at a message box in the game stops the build instead, at its source line.
#pragma once

#include <string>
#include <vector>

// `cp949` is the converted script (CR LF lines); `sourceLine[i]` is the source line of the
// i-th non-blank line.  Reports `path:line: message` and returns false on an error.
// `before` are the scripts compiled ahead of it when the game calls it as a scene (their
// variables stay declared for it; their own faults are theirs to report), `caller` the name of
// the project whose call that is, named in a report.  Without them it is compiled as a
// top-level project: with no variables.
bool checkScript(const std::string& path, const std::string& cp949,
                 const std::vector<int>& sourceLine, const std::vector<std::string>& before = {},
                 const std::string& caller = "");

// The source line of line `converted` (from 1) of the converted text, or 0 when it has none.
int sourceLineOf(const std::vector<int>& sourceLine, int converted);
