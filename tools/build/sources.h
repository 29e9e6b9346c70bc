// Reading content sources.  Every file a target reads goes through `readSource`, which
// remembers it as a dependency of the target being built, so the incremental driver knows
// exactly which files decide whether an output is up to date.
#pragma once

#include <set>
#include <string>

// false when the file cannot be read (nothing is recorded then, but the path is, so that
// creating it later rebuilds the target).
bool readSource(const std::string& path, std::string& contents);

// The dependency set of the target now being built.
void beginDependencies();
const std::set<std::string>& currentDependencies();
void addDependency(const std::string& path);

// Path helpers: the directory part of a path ("" for none), and a path relative to the
// directory of another file.
std::string directoryOf(const std::string& path);
std::string relativeTo(const std::string& file, const std::string& name);
