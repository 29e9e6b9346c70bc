// Game paths, the config directory and the once-only log lines: the same for both backends.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

#include "platform/platform.h"

namespace platform {

namespace {

// Folds only the ASCII letters, whatever the locale; all other bytes must match exactly.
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
    // The last component has no separator after it, so the loop leaves it in `current`.
    if (!current.empty()) parts.push_back(current);
    return parts;
}

// The entry of `dir` whose name equals `name` without regard to case; an exact match wins.
std::string findEntry(const std::string& dir, const std::string& name) {
    struct stat st;
    std::string exact = dir + "/" + name;
    // Besides giving the exact name priority, this avoids reading the directory in the common
    // case.
    if (stat(exact.c_str(), &st) == 0) return name;
    DIR* d = opendir(dir.c_str());
    if (!d) return "";
    std::string found;
    while (dirent* e = readdir(d)) {
        // When several names differ only in case, the first one readdir returns is taken; that
        // order is up to the file system.
        if (equalsNoCase(e->d_name, name)) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

// Guards gLogged, which remembers each printed line for the rest of the process.
std::mutex gLogMutex;
std::set<std::string> gLogged;

}  // namespace

// An empty result means the path is refused, not that the file is missing. A missing file still
// gets a path: with root "/g" holding only "data", "DATA\Map.dat" gives "/g/data/Map.dat".
std::string resolveGamePathBelow(const std::string& root, const std::string& gamePath) {
    if (gamePath.empty()) return "";
    if (gamePath[0] == '/' || gamePath[0] == '\\') return "";
    if (gamePath.size() >= 2 && gamePath[1] == ':') return "";  // "c:/..." drive paths
    std::vector<std::string> parts = splitGamePath(gamePath);
    if (parts.empty()) return "";
    std::string dir = root.empty() ? "." : root;
    bool exists = true;
    for (const std::string& part : parts) {
        // Refused wherever it stands, even in "DATA/../X", which would stay below the root.
        if (part == "..") return "";
        if (part == ".") continue;
        std::string entry = exists ? findEntry(dir, part) : "";
        if (entry.empty()) {
            // Below a missing component there is no directory to search, so the remaining parts
            // keep the spelling they were given.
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

const char* describe(FileRead result) {
    switch (result) {
        case FileRead::ok:
            return "read";
        case FileRead::missing:
            return "missing file";
        case FileRead::denied:
            return "no permission to read";
        case FileRead::notRegular:
            return "not a regular file";
        case FileRead::tooLarge:
            return "file too large";
        case FileRead::outsideRoot:
            return "file outside the data root";
        case FileRead::failed:
            break;
    }
    return "cannot read file";
}

// On success the caller owns the descriptor and must close it; on failure the return is -1 and
// `result` holds the reason.
int openRegularFile(const std::string& path, int flags, FileRead& result) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; regular files ignore the flag.
    const int fd = open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // ENOTDIR counts as missing too: a component in the middle of the path is a file, so
        // nothing can exist below it.
        result = errno == ENOENT || errno == ENOTDIR ? FileRead::missing
                 : errno == EACCES || errno == EPERM ? FileRead::denied
                                                     : FileRead::failed;
        return -1;
    }
    struct stat st;
    // Examines the open descriptor rather than the path, so the file checked is the one that will
    // be read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        result = FileRead::notRegular;
        return -1;
    }
    result = FileRead::ok;
    return fd;
}

// Reads from the descriptor's current position and leaves it open for the caller. With a limit of
// 10 and a 12-byte file, cutAtLimit gives the first 10 bytes and ok; without it the result is
// tooLarge. After a failure `contents` may hold part of the file.
FileRead readOpenFile(int fd, size_t limit, bool cutAtLimit, std::string& contents) {
    contents.clear();
    struct stat st;
    if (fstat(fd, &st) != 0) return FileRead::failed;
    if (static_cast<uint64_t>(st.st_size) > limit && !cutAtLimit) return FileRead::tooLarge;
    // The size is a hint only: the file may grow or shrink while it is read, and no more than
    // `limit` bytes are ever taken.
    contents.reserve(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), limit));
    char buffer[65536];
    while (contents.size() < limit) {
        const size_t want = std::min(sizeof buffer, limit - contents.size());
        const ssize_t n = read(fd, buffer, want);
        // A signal interrupted the read before any byte came, so it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FileRead::failed;
        if (n == 0) return FileRead::ok;
        contents.append(buffer, static_cast<size_t>(n));
    }
    if (cutAtLimit) return FileRead::ok;
    // Exactly `limit` bytes are in hand here. One more read tells a file that ends there, which is
    // accepted, from one that goes on.
    char probe;
    return read(fd, &probe, 1) == 0 ? FileRead::ok : FileRead::tooLarge;
}

FileRead readRegularFile(const std::string& path, size_t limit, std::string& contents,
                         bool cutAtLimit) {
    FileRead result;
    const int fd = openRegularFile(path, O_RDONLY, result);
    // `contents` is still untouched at this point; it is cleared only once reading starts.
    if (fd < 0) return result;
    result = readOpenFile(fd, limit, cutAtLimit, contents);
    close(fd);
    return result;
}

namespace {

// The real path of the file `fd` refers to, as the kernel opened it; falls back to resolving
// `path` again where /proc is not mounted.
std::string openedPath(int fd, const std::string& path) {
    char link[PATH_MAX + 1];
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(proc.c_str(), link, PATH_MAX);
    // readlink writes no terminating zero, so the length has to come from n.
    if (n > 0) return std::string(link, static_cast<size_t>(n));
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return "";
    std::string out(real);
    std::free(real);
    return out;
}

// `path` must already be resolved, since only `root` is resolved here. An empty path, openedPath's
// failure value, is never beneath anything.
bool isBeneath(const std::string& path, const std::string& root) {
    char* real = realpath(root.empty() ? "." : root.c_str(), nullptr);
    if (!real) return false;
    std::string base(real);
    std::free(real);
    // The trailing slash makes the prefix end at a component: without it "/database/x" would pass
    // as beneath "/data".
    if (base != "/") base += "/";
    return path.size() > base.size() && path.compare(0, base.size(), base) == 0;
}

// Opens a game file read-only: refused paths, files that are not regular, and files whose
// links lead out of the data root are not opened.  Each refusal is logged once.
int openGameFd(const std::string& gamePath, FileRead& result) {
    const std::string path = resolveGamePath(gamePath);
    if (path.empty()) {
        logVerboseOnce("refused game path \"" + gamePath + "\"");
        result = FileRead::outsideRoot;
        return -1;
    }
    const int fd = openRegularFile(path, O_RDONLY, result);
    // resolveGamePathBelow judges only the text of the path and cannot see where links lead, so
    // the real location is checked once the file is open.
    if (fd >= 0 && !isBeneath(openedPath(fd, path), options().dataRoot)) {
        close(fd);
        result = FileRead::outsideRoot;
    }
    if (result != FileRead::ok) {
        logVerboseOnce(std::string(describe(result)) + " " + path + " (asked for \"" + gamePath +
                       "\")");
        return -1;
    }
    return fd;
}

}  // namespace

// The stream takes over the descriptor, so the caller's fclose releases both. Null covers refused,
// missing and unreadable files alike.
FILE* openGameFile(const std::string& gamePath) {
    FileRead result;
    const int fd = openGameFd(gamePath, result);
    if (fd < 0) return nullptr;
    FILE* f = fdopen(fd, "rb");
    // A failed fdopen leaves the descriptor with us, so it must be closed here.
    if (!f) close(fd);
    return f;
}

// `limit` is inclusive: a file of exactly that many bytes is read. On any failure `contents` ends
// up empty.
bool readGameFile(const std::string& gamePath, std::string& contents, size_t limit) {
    contents.clear();
    FileRead result;
    const int fd = openGameFd(gamePath, result);
    if (fd < 0) return false;
    result = readOpenFile(fd, limit, false, contents);
    close(fd);
    // openGameFd has logged its own failures, so only those of the reading step are reported here.
    if (result != FileRead::ok) {
        logVerboseOnce(std::string(describe(result)) + " " + resolveGamePath(gamePath) +
                       (result == FileRead::tooLarge ? " (over " + std::to_string(limit) + " bytes)"
                                                     : std::string()));
        contents.clear();
        return false;
    }
    return true;
}

// The configured directory comes first, then XDG_CONFIG_HOME, then HOME, then the current
// directory. A variable set to an empty string counts as unset.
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
        // For "/a/b" this makes "/a" and then "/a/b"; starting at 1 skips the empty name before
        // the leading slash. The results are not looked at, so the path is returned even when a
        // level could not be made.
        if (i == dir.size() || dir[i] == '/') mkdir(dir.substr(0, i).c_str(), 0755);
    }
    return dir;
}

void logVerboseOnce(const std::string& line) {
    // Tested before logOnce, so a line dropped while verbose is off is not remembered and can
    // still be printed later.
    if (!options().verbose) return;
    logOnce(line);
}

void logOnce(const std::string& line) {
    std::lock_guard<std::mutex> lock(gLogMutex);
    // insert reports whether the line was new. The whole text is compared, so the same message
    // about another path prints again. The lock is held through the print as well.
    if (!gLogged.insert(line).second) return;
    std::fprintf(stderr, "plombira: %s\n", line.c_str());
}

// For a regular or new file the bytes go to a temporary file beside the target, which is then
// renamed over it. A reader sees the old contents or the new, and a failed write leaves the old
// file as it was.
bool writeFileReplacing(const std::string& path, const std::string& bytes) {
    // Writing through stdio flushes at the close, so a full disk shows only there: every step
    // is checked before the rename makes the new bytes visible.
    auto writeAll = [&bytes](const std::string& to, const char* mode) {
        FILE* file = std::fopen(to.c_str(), mode);
        if (!file) return false;
        bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // The call stands before `&& ok` so that it runs even after a short write; the same order
        // below makes sure the file is always closed.
        ok = std::fflush(file) == 0 && ok;
        return std::fclose(file) == 0 && ok;
    };
    std::string target = path;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        // Something like /dev/null must not be replaced by a plain file, so it is written in
        // place.
        if (!S_ISREG(st.st_mode)) return writeAll(path, "wb");
        if (char* real = realpath(path.c_str(), nullptr)) {
            // Follows links, so the rename replaces the file a link points to and the link itself
            // survives.
            target = real;
            std::free(real);
        }
    }
    std::string temporary = target + ".tmp";
    // Mode "x" below refuses an existing file, so a temporary left by an interrupted run has to go
    // first.
    std::remove(temporary.c_str());
    if (writeAll(temporary, "wbx") && std::rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    // Clears away a partly written temporary, or a complete one whose rename failed.
    std::remove(temporary.c_str());
    return false;
}

}  // namespace platform
