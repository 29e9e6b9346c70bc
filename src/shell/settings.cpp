#include "shell/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "world/progress.h"

std::string settingsPath() {
    return platform::configDirectory() + "/vemto.cfg";
}

void createSettingsDirectory() {
    platform::configDirectory();
}

void readSettings() {
    FILE* file = std::fopen(settingsPath().c_str(), "r+b");
    if (!file) {
        progress.bestStage = 1;
        return;
    }
    char text[256];
    size_t length = 0;
    int c;
    while ((c = std::fgetc(file)) != EOF) {
        if (length < 255) text[length++] = static_cast<char>(c);
    }
    std::fclose(file);
    text[length] = '\0';
    // strtol, not atoi: the same leading blanks, sign and digits, without atoi's overflow.
    long value = std::strtol(text, nullptr, 10);
    progress.bestStage = (value < 1 || value > 10) ? 1 : static_cast<int32_t>(value);
}

void writeSettings() {
    std::string text = std::to_string(progress.bestStage);
    std::string path = settingsPath();
    // A file that exists but cannot be opened for writing (write-protected, say) keeps its
    // content: the progress is simply not saved, and the rename below must not get round
    // the protection.
    const int existing = open(path.c_str(), O_WRONLY);
    if (existing < 0 && errno != ENOENT) return;
    if (existing >= 0) close(existing);
    std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "w+b");
    if (!file) return;
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    written = (std::fflush(file) == 0) && written;
    written = (fsync(fileno(file)) == 0) && written;
    written = (std::fclose(file) == 0) && written;
    // Only a complete file replaces the old one; a short write leaves the saved stage alone.
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
    }
}
