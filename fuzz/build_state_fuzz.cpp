// The build's state file sits in the output folder, where anything may have changed it: any
// content must leave a build that succeeds and writes its outputs, never trusting what it
// names.  Inputs naming an absolute path or ".." are skipped, so that a fault cannot touch files
// outside the scratch folder; "@/" in the input stands for the scratch folder, so the seeds can
// name the build's own sources and outputs.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "bake/driver.h"
#include "bake_fuzz.h"

namespace {

const char kSounds[] = "sound fx.wsw\n  wave square\n  duration 0.01\n  pitch 440 880\nend\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '/' && (i == 0 || data[i - 1] == '\t' || data[i - 1] == '\n')) return 0;
        if (data[i] == '.' && i + 1 < size && data[i + 1] == '.') return 0;
    }
    bakefuzz::beginRun();
    namespace fs = std::filesystem;
    const std::string content = bakefuzz::scratchDir() + "/content";
    const std::string out = bakefuzz::scratchDir() + "/out";
    std::string state(reinterpret_cast<const char*>(data), size);
    for (size_t at = 0; (at = state.find("@/", at)) != std::string::npos;) {
        state.replace(at, 1, bakefuzz::scratchDir());
        at += bakefuzz::scratchDir().size() + 1;
    }
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directories(content + "/sounds");
    fs::create_directories(out);
    bakefuzz::writeSource("content/sounds/fx.sfx", reinterpret_cast<const uint8_t*>(kSounds),
                          sizeof kSounds - 1);
    bakefuzz::writeSource("out/.plombira-build", reinterpret_cast<const uint8_t*>(state.data()),
                          state.size());
    BuildSummary summary;
    if (buildContent(content, out, summary) != 0 || summary.failed != 0) __builtin_trap();
    if (!fs::is_regular_file(out + "/SOUND/fx.wsw")) __builtin_trap();
    return 0;
}
