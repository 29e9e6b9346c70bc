// inotify, one watch per directory: it does not follow a tree by itself.
#include "platform/watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

namespace platform {

namespace {

int gFd = -1;
std::map<int, std::string> gDirs;  // watch descriptor -> directory

constexpr uint32_t kMask =
    IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

bool addDirectory(const std::string& dir) {
    const int wd = inotify_add_watch(gFd, dir.c_str(), kMask);
    if (wd < 0) return false;
    gDirs[wd] = dir;
    return true;
}

}  // namespace

bool watchTree(const std::string& root, std::string& error) {
    stopWatching();
    gFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (gFd < 0) {
        error = std::string("cannot watch files: ") + std::strerror(errno);
        return false;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec) || !addDirectory(root)) {
        error = "cannot watch " + root + ": not a directory";
        stopWatching();
        return false;
    }
    for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_directory(ec)) addDirectory(it->path().string());
    }
    return true;
}

bool treeChanged() {
    if (gFd < 0) return false;
    bool changed = false;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
        const ssize_t got = read(gFd, buffer, sizeof buffer);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // Editors save by writing a new file and moving it over the old one, or by
            // writing in place; either way a close after writing or a move ends it.
            if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE)) {
                changed = true;
            }
            if ((event->mask & IN_CREATE) && (event->mask & IN_ISDIR) && event->len) {
                auto dir = gDirs.find(event->wd);
                if (dir != gDirs.end()) addDirectory(dir->second + "/" + event->name);
                changed = true;
            }
        }
    }
    return changed;
}

void stopWatching() {
    if (gFd >= 0) close(gFd);
    gFd = -1;
    gDirs.clear();
}

}  // namespace platform
