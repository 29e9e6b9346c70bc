// The settings file is the user's to edit: any content must read as a stage from 1 to 10, and
// the stage written back must read the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "shell/settings.h"
#include "world/progress.h"

namespace {

std::string setUp() {
    char folder[] = "/tmp/plombira-settings-fuzz-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    platform::Options options;
    options.headless = true;
    options.configDir = folder;
    platform::configure(options);
    createSettingsDirectory();
    return settingsPath();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = setUp();
    if (size > 8192) return 0;  // past the 4 KB read, the rest is never seen
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    progress.bestStage = -1;
    readSettings();
    const int32_t stage = progress.bestStage;
    if (stage < 1 || stage > 10) __builtin_trap();
    writeSettings();
    progress.bestStage = -1;
    readSettings();
    if (progress.bestStage != stage) __builtin_trap();
    return 0;
}
