// plombira-tool wav info FILE [--json]: what the game makes of a sound file.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "audio/sound.h"
#include "audio/wave.h"
#include "commands.h"
#include "common/json.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: plombira-tool wav info FILE [--json]\n");
    return 2;
}

}  // namespace

int runWavCommand(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], "info")) return usage();
    const char* path = nullptr;
    bool json = false;
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--json"))
            json = true;
        else if (!path)
            path = argv[i];
        else
            return usage();
    }
    if (!path) return usage();

    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s:0: cannot open the file\n", path);
        return 1;
    }
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(file.data());

    WaveInfo wave;
    const char* reason = nullptr;
    bool usable = parseWave(bytes, file.size(), wave, &reason);
    if (usable) {
        // Usable means the game would load it: the same loader, at the usual device rate.
        SoundObject* sound = createSoundObjectFromMemory(bytes, file.size(), 1);
        usable = sound != nullptr;
        destroySoundObject(sound);
        if (!usable) reason = "not PCM of 8 or 16 bits in one or two channels with a whole frame";
    }

    if (json) {
        JsonWriter w;
        w.beginObject()
            .field("usable", usable)
            .field("formatTag", int(wave.formatTag))
            .field("channels", int(wave.channels))
            .field("sampleRate", wave.sampleRate)
            .field("bitsPerSample", int(wave.bitsPerSample))
            .field("dataSize", wave.dataSize)
            .endObject();
        std::printf("%s\n", w.str().c_str());
    } else {
        std::printf(
            "usable: %s\nformat tag: %u\nchannels: %u\nsample rate: %u\nbits per sample: %u\n"
            "data size: %u\n",
            usable ? "yes" : "no", wave.formatTag, wave.channels, wave.sampleRate,
            wave.bitsPerSample, wave.dataSize);
    }
    if (!usable) {
        std::fprintf(stderr, "%s:0: %s\n", path, reason ? reason : "unusable");
        return 1;
    }
    return 0;
}
