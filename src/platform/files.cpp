// Game paths, the config directory and the once-only log lines: the same for both backends.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

#include "platform/platform.h"

namespace platform {

namespace {

bool equalsNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Splits on '/' and '\', dropping empty components ("DATA//X" is "DATA", "X").
std::vector<std::string> splitGamePath(const std::string& path) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : path) {
        if (c == '/' || c == '\\') {
            if (!current.empty()) parts.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) parts.push_back(current);
    return parts;
}

// The entry of `dir` whose name equals `name` without regard to case; an exact match wins.
std::string findEntry(const std::string& dir, const std::string& name) {
    struct stat st;
    std::string exact = dir + "/" + name;
    if (stat(exact.c_str(), &st) == 0) return name;
    DIR* d = opendir(dir.c_str());
    if (!d) return "";
    std::string found;
    while (dirent* e = readdir(d)) {
        if (equalsNoCase(e->d_name, name)) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

std::mutex gLogMutex;
std::set<std::string> gLogged;

}  // namespace

std::string resolveGamePathBelow(const std::string& root, const std::string& gamePath) {
    if (gamePath.empty()) return "";
    if (gamePath[0] == '/' || gamePath[0] == '\\') return "";
    if (gamePath.size() >= 2 && gamePath[1] == ':') return "";  // "c:/..." drive paths
    std::vector<std::string> parts = splitGamePath(gamePath);
    if (parts.empty()) return "";
    std::string dir = root.empty() ? "." : root;
    bool exists = true;
    for (const std::string& part : parts) {
        if (part == "..") return "";
        if (part == ".") continue;
        std::string entry = exists ? findEntry(dir, part) : "";
        if (entry.empty()) {
            exists = false;
            entry = part;
        }
        dir += "/" + entry;
    }
    return dir;
}

std::string resolveGamePath(const std::string& gamePath) {
    return resolveGamePathBelow(options().dataRoot, gamePath);
}

FILE* openGameFile(const std::string& gamePath, const char* mode) {
    std::string path = resolveGamePath(gamePath);
    if (path.empty()) {
        logVerboseOnce("refused game path \"" + gamePath + "\"");
        return nullptr;
    }
    FILE* f = std::fopen(path.c_str(), mode);
    if (!f) logVerboseOnce("missing file " + path + " (asked for \"" + gamePath + "\")");
    return f;
}

bool readGameFile(const std::string& gamePath, std::string& contents) {
    FILE* f = openGameFile(gamePath, "rb");
    if (!f) return false;
    contents.clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) contents.append(buffer, n);
    std::fclose(f);
    return true;
}

std::string configDirectory() {
    std::string dir = options().configDir;
    if (dir.empty()) {
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        if (xdg && *xdg) {
            dir = std::string(xdg) + "/vemto";
        } else {
            const char* home = std::getenv("HOME");
            dir = std::string(home && *home ? home : ".") + "/.config/vemto";
        }
    }
    // Create every missing level; an existing directory is fine.
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0755);
    }
    return dir;
}

void logVerboseOnce(const std::string& line) {
    if (!options().verbose) return;
    logOnce(line);
}

void logOnce(const std::string& line) {
    std::lock_guard<std::mutex> lock(gLogMutex);
    if (!gLogged.insert(line).second) return;
    std::fprintf(stderr, "plombira: %s\n", line.c_str());
}

bool writeFileReplacing(const std::string& path, const std::string& bytes) {
    // Writing through stdio flushes at the close, so a full disk shows only there: every step
    // is checked before the rename makes the new bytes visible.
    auto writeAll = [&bytes](const std::string& to, const char* mode) {
        FILE* file = std::fopen(to.c_str(), mode);
        if (!file) return false;
        bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        ok = std::fflush(file) == 0 && ok;
        return std::fclose(file) == 0 && ok;
    };
    std::string target = path;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return writeAll(path, "wb");
        if (char* real = realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    std::string temporary = target + ".tmp";
    std::remove(temporary.c_str());
    if (writeAll(temporary, "wbx") && std::rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    std::remove(temporary.c_str());
    return false;
}

}  // namespace platform
