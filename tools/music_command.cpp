// plombira-tool music render FILE.MSD OUT.wav --seconds N [--soundfont FILE]: renders a piece
// offline through the game's own mixer and synthesiser, looping as the game plays it, into a
// 16-bit stereo wave file at 44.1 kHz.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "audio/music.h"
#include "bake/binary.h"
#include "commands.h"
#include "platform/platform.h"
#include "platform/synth.h"

namespace {

constexpr int kRate = 44100;
constexpr double kMaxSeconds = 3600;

int usage() {
    std::fprintf(
        stderr,
        "usage: plombira-tool music render FILE.MSD OUT.wav --seconds N [--soundfont FILE]\n");
    return 2;
}

bool writeWave(const char* path, const std::vector<int16_t>& samples) {
    const uint32_t dataSize = uint32_t(samples.size() * 2);
    std::string file = "RIFF";
    file.reserve(44 + dataSize);
    appendU32(file, 36 + dataSize);
    file += "WAVEfmt ";
    appendU32(file, 16);
    appendU16(file, 1);  // PCM
    appendU16(file, 2);  // stereo
    appendU32(file, kRate);
    appendU32(file, kRate * 4);
    appendU16(file, 4);
    appendU16(file, 16);
    file += "data";
    appendU32(file, dataSize);
    for (int16_t v : samples) appendU16(file, uint16_t(v));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << file;
    return bool(out.flush());
}

}  // namespace

int runMusicCommand(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "render")) return usage();
    const char* input = nullptr;
    const char* output = nullptr;
    double seconds = -1;
    platform::Options options = platform::options();
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            char* end = nullptr;
            seconds = std::strtod(argv[++i], &end);
            if (!end || *end || !(seconds > 0 && seconds <= kMaxSeconds)) {
                std::fprintf(stderr,
                             "plombira-tool: --seconds needs a number above 0 and at most 3600\n");
                return 2;
            }
        } else if (!std::strcmp(argv[i], "--soundfont") && i + 1 < argc) {
            options.soundfont = argv[++i];
        } else if (argv[i][0] == '-') {
            return usage();
        } else if (!input) {
            input = argv[i];
        } else if (!output) {
            output = argv[i];
        } else {
            return usage();
        }
    }
    if (!input || !output || seconds < 0) return usage();
    platform::configure(options);

    std::ifstream in(input, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s:0: cannot open the file\n", input);
        return 1;
    }
    const std::string midi((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (platform::findSoundfont().empty()) {
        std::fprintf(stderr,
                     "plombira-tool: no General MIDI soundfont found (use --soundfont FILE)\n");
        return 1;
    }

    mixer.sampleRate = kRate;
    mixer.running = 1;
    if (!startMusicData(midi, 1)) {
        std::fprintf(stderr,
                     "%s:0: cannot play it (not a standard MIDI file, or the soundfont failed)\n",
                     input);
        return 1;
    }
    const size_t frames = size_t(seconds * kRate);
    std::vector<int16_t> samples(frames * 2);
    // Device-sized pieces, with the end of a piece handled as the window procedure does.
    constexpr size_t kPiece = 1024;
    for (size_t done = 0; done < frames; done += kPiece) {
        const size_t n = std::min(kPiece, frames - done);
        mixAudio(samples.data() + done * 2, int(n));
        if (platform::takeMusicEnded() && musicPlayer.loopMusic == 1) replayMusic();
    }
    closeMusic();
    mixer.running = 0;

    if (!writeWave(output, samples)) {
        std::fprintf(stderr, "%s:0: cannot write the file\n", output);
        return 1;
    }
    std::printf("%s: %zu frames at %d Hz, stereo, 16 bits\n", output, frames, kRate);
    return 0;
}
