// Music files are untrusted too: any bytes started as a piece and rendered for a moment must
// neither crash nor hang the synthesiser.  Needs a soundfont on the machine.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "audio/music.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    mixer.running = 1;
    const std::string midi(reinterpret_cast<const char*>(data), size);
    if (startMusicData(midi, 1)) {
        std::vector<int16_t> out(1024 * 2);
        for (int i = 0; i < 8; ++i) mixAudio(out.data(), 1024);
        if (replayMusic()) mixAudio(out.data(), 1024);
    }
    stopMusic();
    return 0;
}
