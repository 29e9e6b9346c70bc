/*
 * Reads whole files and gathers the paths asked for in one set shared by the program, which grows
 * until beginDependencies empties it.
 */
#include "build/sources.h"

#include <fstream>
#include <sstream>

namespace {
std::set<std::string> dependencies;
}

bool readSource(const std::string& path, std::string& contents) {
    dependencies.insert(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    contents = ss.str();
    return true;
}

void beginDependencies() { dependencies.clear(); }
// This is the live set, not a copy: later reads add to it.
const std::set<std::string>& currentDependencies() { return dependencies; }
void addDependency(const std::string& path) { dependencies.insert(path); }

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Joins without resolving dots: "maps/a.tmx" and "../t.png" give "maps/../t.png".
std::string relativeTo(const std::string& file, const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    std::string dir = directoryOf(file);
    return dir.empty() ? name : dir + "/" + name;
}
