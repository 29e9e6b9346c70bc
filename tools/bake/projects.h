// Projects: a manifest naming the tile set, map, sprite sets in slot order, objects, terrain
// layer and script -> the ".PRJ" file.  The script is written in UTF-8 with LF line ends,
// stored in code page 949 with CR LF, and compiled with the engine's own compiler at build
// time so that its errors point at the source line.
#pragma once

#include <string>

#include "bake/manifest.h"

// UTF-8 script source -> the CP949 text with CR LF line ends the engine reads.  Lines whose
// first non-blank character is '#' are authors' comments and are left out (the language has
// no comments of its own).  `sourceLine[i]` is the source line of stored line i.
bool convertScript(const std::string& path, const std::string& utf8, std::string& cp949,
                   std::vector<int>& sourceLine);

bool buildProject(const std::string& manifestPath, Outputs& outputs);
