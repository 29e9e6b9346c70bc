/*
 * Gives the inspector commands their file reading, messages and argument parsing. fail and usage
 * return the exit code as well as printing, so a command can end with a single return statement.
 */
#include "inspect_support.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/platform.h"

namespace inspect {

bool readHostFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

int fail(const std::string& file, const std::string& message) {
    // Binary files have no lines: the fault is the whole file's.
    std::fprintf(stderr, "%s: %s\n", file.c_str(), message.c_str());
    return 1;
}

int usage(const char* text) {
    std::fprintf(stderr, "usage: plombira-tool %s\n", text);
    return 2;
}

std::string fileName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string siblingFile(const std::string& path, const std::string& name) {
    size_t slash = path.find_last_of('/');
    // Without a slash the directory is the current one. For "/a.map" the part before the slash is
    // empty, which means the root.
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    if (dir.empty()) dir = "/";
    std::string resolved = platform::resolveGamePathBelow(dir, name);
    // Opening the file is the test of whether the resolved name exists.
    std::ifstream probe(resolved, std::ios::binary);
    return probe ? resolved : "";
}

// The file and --json may come in either order, but a second file is refused. path points into
// argv.
bool infoArguments(int argc, char** argv, const char*& path, bool& json) {
    if (argc < 3 || std::strcmp(argv[1], "info")) return false;
    path = nullptr;
    json = false;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--json"))
            json = true;
        else if (!path)
            path = argv[i];
        else
            return false;
    }
    return path != nullptr;
}

}  // namespace inspect
