// plombira-tool music render FILE.MSD OUT.wav --seconds N [--soundfont FILE]: renders a piece
// offline through the game's own mixer and synthesiser, looping as the game plays it, into a
// 16-bit stereo wave file at 44.1 kHz.
// plombira-tool music loudness FILE... [--seconds N] [--soundfont FILE] [--json]: the RMS
// level of pieces (rendered the same way, 30 s by default) and of sound effects (over their
// sounding part), so that content can be mastered to one level.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "audio/music.h"
#include "audio/wave.h"
#include "bake/binary.h"
#include "commands.h"
#include "common/json.h"
#include "platform/platform.h"
#include "platform/synth.h"

namespace {

constexpr int kRate = 44100;
constexpr double kMaxSeconds = 3600;

int usage() {
    std::fprintf(stderr,
                 "usage: plombira-tool music render FILE.MSD OUT.wav --seconds N [--soundfont "
                 "FILE]\n"
                 "       plombira-tool music loudness FILE... [--seconds N] [--soundfont FILE] "
                 "[--json]\n");
    return 2;
}

// A sample of this size or more (60 dB below full scale) is sounding.
constexpr int kSoundingLevel = 33;
// Default length of a loudness render: long enough to cover every section of a looping piece.
constexpr double kLoudnessSeconds = 30;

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

bool readFile(const char* path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return true;
}

// `seconds` of the piece through the mixer, looping as the game loops it; false when the piece
// cannot be played (after a report).
bool renderPiece(const char* name, const std::string& midi, double seconds,
                 std::vector<int16_t>& samples) {
    mixer.sampleRate = kRate;
    mixer.running = 1;
    if (!startMusicData(midi, 1)) {
        std::fprintf(stderr,
                     "%s: cannot play it (not a standard MIDI file, or the soundfont failed)\n",
                     name);
        mixer.running = 0;
        return false;
    }
    const size_t frames = size_t(seconds * kRate);
    samples.assign(frames * 2, 0);
    // Device-sized pieces, with the end of a piece handled as the window procedure does.
    constexpr size_t kPiece = 1024;
    for (size_t done = 0; done < frames; done += kPiece) {
        const size_t n = std::min(kPiece, frames - done);
        mixAudio(samples.data() + done * 2, int(n));
        if (platform::takeMusicEnded() && musicPlayer.loopMusic == 1) replayMusic();
    }
    closeMusic();
    mixer.running = 0;
    return true;
}

// Seconds option: a number above 0 and at most an hour.
bool secondsOption(const char* text, double& seconds) {
    char* end = nullptr;
    seconds = std::strtod(text, &end);
    if (!end || *end || !(seconds > 0 && seconds <= kMaxSeconds)) {
        std::fprintf(stderr, "plombira-tool: --seconds needs a number above 0 and at most 3600\n");
        return false;
    }
    return true;
}

int runRender(int argc, char** argv) {
    const char* input = nullptr;
    const char* output = nullptr;
    double seconds = -1;
    platform::Options options = platform::options();
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            if (!secondsOption(argv[++i], seconds)) return 2;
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

    std::string midi;
    if (!readFile(input, midi)) {
        std::fprintf(stderr, "%s: cannot open the file\n", input);
        return 1;
    }
    if (const std::string problem = midiProblem(midi); !problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", input, problem.c_str());
        return 1;
    }
    if (platform::findSoundfont().empty()) {
        std::fprintf(stderr,
                     "plombira-tool: no General MIDI soundfont found (use --soundfont FILE)\n");
        return 1;
    }
    std::vector<int16_t> samples;
    if (!renderPiece(input, midi, seconds, samples)) return 1;
    if (!writeWave(output, samples)) {
        std::fprintf(stderr, "%s: cannot write the file\n", output);
        return 1;
    }
    std::printf("%s: %zu frames at %d Hz, stereo, 16 bits\n", output, samples.size() / 2, kRate);
    return 0;
}

// The RMS level in dB of full scale of samples [from, to); nothing when they are all zero.
std::optional<double> rmsDecibels(const std::vector<int16_t>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * double(s[i]);
    if (to <= from || sum == 0) return std::nullopt;
    return 20 * std::log10(std::sqrt(sum / double(to - from)) / 32768.0);
}

struct Loudness {
    std::string file;
    bool music = false;
    double seconds = 0;  // rendered (music) or sounding (a sound)
    std::optional<double> rms;
};

// A sound's level over its sounding part: from its first to its last sample of -60 dB or more,
// so the silence a file may carry around the sound does not make it read quieter.
bool measureSound(const char* path, const std::string& bytes, Loudness& out) {
    WaveInfo wave;
    const char* reason = nullptr;
    std::vector<int16_t> stereo;
    if (!parseWave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), wave, &reason)) {
        std::fprintf(stderr, "%s: %s\n", path, reason ? reason : "not a sound the game reads");
        return false;
    }
    if (!convertWave(wave, int(wave.sampleRate), stereo)) {
        std::fprintf(stderr, "%s: not a sound the game plays\n", path);
        return false;
    }
    auto loud = [](int16_t v) { return std::abs(int(v)) >= kSoundingLevel; };
    const auto first = std::find_if(stereo.begin(), stereo.end(), loud);
    const auto last = std::find_if(stereo.rbegin(), stereo.rend(), loud);
    const size_t from = size_t(first - stereo.begin()) & ~size_t(1);
    const size_t to = first == stereo.end()
                          ? from
                          : ((stereo.size() - size_t(last - stereo.rbegin()) + 1) & ~size_t(1));
    out.seconds = double(to - from) / 2 / double(wave.sampleRate);
    out.rms = rmsDecibels(stereo, from, to);
    return true;
}

std::string decibels(const std::optional<double>& db) {
    if (!db) return "silent";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f dB RMS", *db);
    return text;
}

int runLoudness(int argc, char** argv) {
    std::vector<const char*> inputs;
    double seconds = kLoudnessSeconds;
    bool json = false;
    platform::Options options = platform::options();
    for (int i = 2; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            if (!secondsOption(argv[++i], seconds)) return 2;
        } else if (!std::strcmp(argv[i], "--soundfont") && i + 1 < argc) {
            options.soundfont = argv[++i];
        } else if (!std::strcmp(argv[i], "--json")) {
            json = true;
        } else if (argv[i][0] == '-') {
            return usage();
        } else {
            inputs.push_back(argv[i]);
        }
    }
    if (inputs.empty()) return usage();
    platform::configure(options);

    std::vector<Loudness> results;
    int failed = 0;
    for (const char* path : inputs) {
        std::string bytes;
        Loudness l;
        l.file = path;
        if (!readFile(path, bytes)) {
            std::fprintf(stderr, "%s: cannot open the file\n", path);
            ++failed;
            continue;
        }
        if (bytes.compare(0, 4, "MThd") == 0) {
            l.music = true;
            if (const std::string problem = midiProblem(bytes); !problem.empty()) {
                std::fprintf(stderr, "%s: %s\n", path, problem.c_str());
                ++failed;
                continue;
            }
            if (platform::findSoundfont().empty()) {
                std::fprintf(
                    stderr,
                    "plombira-tool: no General MIDI soundfont found (use --soundfont FILE)\n");
                return 1;
            }
            std::vector<int16_t> samples;
            if (!renderPiece(path, bytes, seconds, samples)) {
                ++failed;
                continue;
            }
            l.seconds = seconds;
            l.rms = rmsDecibels(samples, 0, samples.size());
        } else if (!measureSound(path, bytes, l)) {
            ++failed;
            continue;
        }
        results.push_back(l);
    }

    // The spread between the quietest and the loudest piece is what mastering keeps small.
    std::optional<double> low, high;
    for (const Loudness& l : results) {
        if (!l.music || !l.rms) continue;
        low = low ? std::min(*low, *l.rms) : *l.rms;
        high = high ? std::max(*high, *l.rms) : *l.rms;
    }
    if (json) {
        JsonWriter w;
        w.beginObject().key("files").beginArray();
        for (const Loudness& l : results) {
            w.beginObject().field("file", l.file).field("kind", l.music ? "music" : "sound");
            w.field("seconds", std::round(l.seconds * 1000) / 1000).key("rmsDb");
            if (l.rms)
                w.value(std::round(*l.rms * 100) / 100);
            else
                w.null();
            w.endObject();
        }
        w.endArray().key("musicSpreadDb");
        if (low)
            w.value(std::round((*high - *low) * 100) / 100);
        else
            w.null();
        std::printf("%s\n", w.endObject().str().c_str());
    } else {
        for (const Loudness& l : results)
            std::printf("%s: %s (%s, %.2f s%s)\n", l.file.c_str(), decibels(l.rms).c_str(),
                        l.music ? "music" : "sound", l.seconds, l.music ? "" : " sounding");
        if (low)
            std::printf("music: %.1f dB from the quietest piece to the loudest\n", *high - *low);
    }
    return failed ? 1 : 0;
}

}  // namespace

int runMusicCommand(int argc, char** argv) {
    if (argc >= 2 && !std::strcmp(argv[1], "render")) return runRender(argc, argv);
    if (argc >= 2 && !std::strcmp(argv[1], "loudness")) return runLoudness(argc, argv);
    return usage();
}
