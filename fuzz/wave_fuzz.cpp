// Sound files are untrusted: parsing and loading any bytes must stay inside the buffer.
#include <cstddef>
#include <cstdint>

#include "audio/sound.h"
#include "audio/wave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WaveInfo wave;
    if (parseWave(data, size, wave)) {
        // Keep each run quick: the loader converts at most a few seconds here.
        if (uint64_t(wave.dataSize) > 1u << 20) return 0;
        destroySoundObject(createSoundObjectFromMemory(data, size, 2));
    }
    return 0;
}
