#include "shell/settings.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "world/progress.h"

namespace {
constexpr size_t kSettingsReadLimit = 4096;
}  // namespace

std::string settingsPath() {
    return platform::configDirectory() + "/vemto.cfg";
}

void createSettingsDirectory() {
    platform::configDirectory();
}

void readSettings() {
    // Opened for reading and writing, so a write-protected file reads as first use; only a
    // regular file is read, and only its first 4 KB (of which the first 255 bytes count).
    platform::FileRead result;
    const int fd = platform::openRegularFile(settingsPath(), O_RDWR, result);
    std::string bytes;
    if (fd >= 0) {
        result = platform::readOpenFile(fd, kSettingsReadLimit, true, bytes);
        close(fd);
    }
    if (result != platform::FileRead::ok) {
        progress.bestStage = 1;
        return;
    }
    const std::string text = bytes.substr(0, 255);
    // strtol, not atoi: the same leading blanks, sign and digits, without atoi's overflow.
    long value = std::strtol(text.c_str(), nullptr, 10);
    progress.bestStage = (value < 1 || value > 10) ? 1 : static_cast<int32_t>(value);
}

namespace {

// The file a settings path really names: a link (or a chain of them) is followed, so the save
// replaces the link's target and the link stays.  A link to a file not yet there names the file
// it would create.
std::string realSettingsFile(const std::string& path) {
    if (char* real = realpath(path.c_str(), nullptr)) {
        std::string out(real);
        std::free(real);
        return out;
    }
    char target[PATH_MAX + 1];
    const ssize_t n = readlink(path.c_str(), target, PATH_MAX);
    if (n <= 0) return path;
    std::string link(target, static_cast<size_t>(n));
    if (link[0] == '/') return link;
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return fsync(fd) == 0;
}

}  // namespace

void writeSettings() {
    std::string text = std::to_string(progress.bestStage);
    const std::string path = realSettingsFile(settingsPath());
    // A file that exists but cannot be opened for writing (write-protected, say) keeps its
    // content: the progress is simply not saved, and the rename below must not get round
    // the protection.
    const int existing = open(path.c_str(), O_WRONLY);
    if (existing < 0 && errno != ENOENT) return;
    if (existing >= 0) close(existing);
    std::string temporary = path + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        // A folder that takes no new files still lets the file itself be rewritten in place,
        // as the game always did; any other failure leaves the saved stage alone.
        if (existing < 0 || (errno != EACCES && errno != EPERM)) return;
        const int inPlace = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (inPlace < 0) return;
        writeAll(inPlace, text);
        close(inPlace);
        return;
    }
    bool written = writeAll(fd, text);
    written = (close(fd) == 0) && written;
    // Only a complete file replaces the old one; a short write leaves the saved stage alone.
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
    }
}
