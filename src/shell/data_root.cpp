/*
 * Builds an ordered list of candidate directories and keeps the first that the caller's test
 * accepts; the list stays in the result so the failure message can name them.
 */
#include "shell/data_root.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

DataSearch searchDataRoot(const char* environment, const std::string& executable,
                          const std::function<bool(const std::string&)>& holdsData) {
    DataSearch search;
    if (environment && *environment) search.places.push_back(environment);
    if (const size_t slash = executable.rfind('/'); slash != std::string::npos) {
        // "/usr/bin/game" gives "/usr/bin/../share/plombira/data"; a path without a slash adds no
        // candidate.
        search.places.push_back(executable.substr(0, slash + 1) + "../share/plombira/data");
    }
    search.places.push_back(".");
    for (const std::string& place : search.places) {
        if (holdsData(place)) {
            search.root = place;
            search.found = true;
            return search;
        }
    }
    // Nothing found: `root` stays the current directory, so every file the game misses is
    // reported below it.
    return search;
}

bool holdsGameData(const std::string& dir) {
    const std::string path = platform::resolveGamePathBelow(dir, "DATA");
    struct stat info {};
    // stat follows symbolic links, so a link to a directory passes and a plain file does not.
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string executablePath() {
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return "";
    // readlink writes no terminating null, so the length must bound the string.
    return std::string(buffer, static_cast<size_t>(length));
}

std::string noDataMessage(const DataSearch& search) {
    std::string text = "no game data found (looked in";
    for (size_t i = 0; i < search.places.size(); ++i) {
        // Places "/a" and "." read as "(looked in /a, .)".
        text += i ? ", " : " ";
        text += search.places[i];
    }
    return text + "); name it with --data DIR or PLOMBIRA_DATA";
}
