// Sound lists come from content authors: any text must become RIFF WAVE files the engine can
// play, under SOUND/, or stop with a report.  Copies may only name files in the scratch folder.
#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/wave.h"
#include "bake/sounds.h"
#include "bake_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096 || bakefuzz::namesOutsideFiles(data, size)) return 0;
    bakefuzz::beginRun();
    const std::string path = bakefuzz::writeSource("x.sfx", data, size);
    Outputs outputs;
    const bool built = buildSounds(path, outputs);
    if (built != (diagnostics.errorCount == 0)) __builtin_trap();  // refused if and only if told
    if (!built) return 0;
    for (const BuildOutput& out : outputs) {
        if (out.path.compare(0, 6, "SOUND/") != 0) __builtin_trap();
        WaveInfo wave;
        if (!parseWave(reinterpret_cast<const uint8_t*>(out.bytes.data()), out.bytes.size(), wave))
            __builtin_trap();
    }
    return 0;
}
