// Small helpers shared by the asset inspectors (image, sprite, tileset, map).
#pragma once

#include <cstdio>
#include <string>

namespace inspect {

// Reads a whole host file; false when it cannot be opened.
bool readHostFile(const std::string& path, std::string& bytes);
// `file:line: message` on stderr; returns the exit code 1.
int fail(const std::string& file, const std::string& message);
// The usage line on stderr; returns the exit code 2.
int usage(const char* text);
// A sibling file of `path` whose name is matched without regard to case ("" when none).
std::string siblingFile(const std::string& path, const std::string& name);
// The file name of `path` without its directory.
std::string fileName(const std::string& path);
// Reads `info FILE [--json]` (the words after the command's name); false on anything else.
bool infoArguments(int argc, char** argv, const char*& path, bool& json);

}  // namespace inspect
