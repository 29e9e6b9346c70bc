// plombira-tool wav info FILE [--json]: what the game makes of a sound file.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "audio/mixer.h"
#include "audio/sound.h"
#include "audio/wave.h"
#include "commands.h"
#include "common/json.h"
#include "inspect_support.h"

namespace {

// Reports a wave file's format and whether the game can load it. The file is parsed first, and
// only a wave that parses is tried with the game's own sound loader. If the loader turns it down,
// refusal works out a reason from the parsed header. The report goes to standard output, the
// reason to standard error, and an unusable file exits with 1.
int usage() {
    std::fprintf(stderr, "usage: plombira-tool wav info FILE [--json]\n");
    return 2;
}

// Why the game's loader refuses a wave it could parse, most telling reason first.
const char* refusal(const WaveInfo& wave) {
    // Static so that the returned pointer outlives the call; the next call that builds a message
    // overwrites it.
    static std::string text;
    // Must come before the PCM test, which would also catch this tag and give the vaguer message.
    if (wave.formatTag == 0xFFFE)
        return "WAVE_FORMAT_EXTENSIBLE; the game plays only plain PCM (the content build "
               "converts it)";
    if (wave.formatTag != kWaveFormatPcm) {
        text = "format tag " + std::to_string(wave.formatTag) +
               " is not PCM (the content build converts float and other encodings)";
        return text.c_str();
    }
    if (wave.bitsPerSample != 8 && wave.bitsPerSample != 16) {
        text = std::to_string(wave.bitsPerSample) +
               "-bit PCM; the game plays 8 or 16 bits (the content build converts it)";
        return text.c_str();
    }
    if (wave.channels != 1 && wave.channels != 2) {
        text = std::to_string(wave.channels) +
               " channels; the game plays one or two (the content build mixes them down)";
        return text.c_str();
    }
    if (wave.sampleRate == 0) return "a sample rate of 0";
    // The checks above leave 1 or 2 channels of 1 or 2 bytes, so the divisor can't be zero. For
    // 16-bit stereo a frame is 4 bytes, and 10 bytes of data hold 2 whole frames.
    const uint64_t frames = wave.dataSize / (uint64_t(wave.channels) * (wave.bitsPerSample / 8));
    if (frames == 0) return "no whole frame of samples";
    // Length is measured after conversion to the mixer's rate: 1000 frames at 22050 Hz become 2000
    // if the mixer runs at 44100. The zero-rate check above protects this division.
    const uint64_t played = frames * uint64_t(mixer.sampleRate) / wave.sampleRate;
    if (played > kMaxSoundFrames) {
        text = "too long: " + std::to_string(frames / wave.sampleRate) +
               " s, the game plays at most " +
               std::to_string(kMaxSoundFrames / uint64_t(mixer.sampleRate)) + " s";
        return text.c_str();
    }
    // Reached when the loader refused the wave for something none of these tests covers.
    return "the game's loader refuses it";
}

}  // namespace

int runWavCommand(int argc, char** argv) {
    const char* path = nullptr;
    bool json = false;
    if (!inspect::infoArguments(argc, argv, path, json)) return usage();

    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot open the file\n", path);
        return 1;
    }
    // The extra parentheses around the first argument keep this from being read as a function
    // declaration.
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(file.data());

    WaveInfo wave;
    const char* reason = nullptr;
    bool usable = parseWave(bytes, file.size(), wave, &reason);
    // If parsing failed, this block is skipped and the reason from parseWave stands.
    if (usable) {
        // Usable means the game would load it: the same loader, at the usual device rate.
        SoundObject* sound = createSoundObjectFromMemory(bytes, file.size(), 1);
        usable = sound != nullptr;
        destroySoundObject(sound);
        if (!usable) reason = refusal(wave);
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
        // The report has already been printed, so a script gets the format fields even for an
        // unusable file.
        std::fprintf(stderr, "%s: %s\n", path, reason ? reason : "unusable");
        return 1;
    }
    return 0;
}
