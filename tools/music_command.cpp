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

// The synthesiser plays whatever part of a cut-off file it can read, so a file missing its end
// would render as a shorter piece without a word: its chunks are checked against its length
// first.  "" when the header and every track it announces are whole.
std::string midiProblem(const std::string& m) {
    auto be = [&m](size_t at, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<uint8_t>(m[at + size_t(i)]);
        return v;
    };
    if (m.size() < 14 || m.compare(0, 4, "MThd") != 0) return "not a standard MIDI file";
    const uint32_t headerLength = be(4, 4);
    if (headerLength < 6 || headerLength > m.size() - 8) return "the header chunk is cut short";
    const uint32_t tracks = be(10, 2);
    size_t at = 8 + size_t(headerLength);
    for (uint32_t found = 0; found < tracks;) {
        const std::string counted = std::to_string(found) + " of its " + std::to_string(tracks);
        if (m.size() - at < 8) return "the file ends after " + counted + " tracks";
        const uint32_t length = be(at + 4, 4);
        const bool track = m.compare(at, 4, "MTrk") == 0;
        if (length > m.size() - at - 8)
            return track ? "the file ends inside track " + std::to_string(found + 1) + " of " +
                               std::to_string(tracks)
                         : "the file ends inside a chunk after " + counted + " tracks";
        if (track) ++found;
        at += 8 + size_t(length);
    }
    return "";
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
        std::fprintf(stderr, "%s: cannot open the file\n", input);
        return 1;
    }
    const std::string midi((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (const std::string problem = midiProblem(midi); !problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", input, problem.c_str());
        return 1;
    }
    if (platform::findSoundfont().empty()) {
        std::fprintf(stderr,
                     "plombira-tool: no General MIDI soundfont found (use --soundfont FILE)\n");
        return 1;
    }

    mixer.sampleRate = kRate;
    mixer.running = 1;
    if (!startMusicData(midi, 1)) {
        std::fprintf(stderr,
                     "%s: cannot play it (not a standard MIDI file, or the soundfont failed)\n",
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
        std::fprintf(stderr, "%s: cannot write the file\n", output);
        return 1;
    }
    std::printf("%s: %zu frames at %d Hz, stereo, 16 bits\n", output, frames, kRate);
    return 0;
}
