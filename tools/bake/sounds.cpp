/*
 * Turns a text list of sound effects into RIFF WAVE entries in the outputs. buildSounds passes
 * each non-empty line to a SoundReader, which gathers names and parameters from `sound` to `end`;
 * the wave is made only at `end`, from a named file or by synthesise, and stored under every name.
 * A named file is tried with the game's own parser first, then with convertSound. Faults go
 * through the shared LineReader, whose ok flag is the final result, so reading continues after a
 * bad line and later sounds are still checked.
 */
#include "bake/sounds.h"

#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "audio/wave.h"
#include "bake/binary.h"
#include "bake/diagnostics.h"
#include "bake/sources.h"

// Needs a startPitch above 0, as the sweep divides by it; synthesisedWave checks that before
// calling.
std::vector<int16_t> synthesise(const SynthParams& p) {
    // A negative duration gives no samples instead of wrapping to a huge size_t. 0.2 s gives 4410
    // samples.
    size_t count = size_t(std::max(0.0, p.duration) * kSynthRate);
    std::vector<int16_t> out(count);
    double phase = 0;
    // The fixed seed makes the noise repeatable: the same parameters give the same samples in
    // every build.
    uint32_t rng = 22222;
    double held = 0;  // noise voice holds each value for a pitch period
    double heldPhase = 0;
    for (size_t i = 0; i < count; ++i) {
        double t = double(i) / kSynthRate;
        // Runs from 0 at the first sample to exactly 1 at the last, so the sweep ends on endPitch;
        // a single sample would divide by zero without the test.
        double f = count > 1 ? double(i) / double(count - 1) : 0;
        // Equal times give equal ratios: from 440 to 880 Hz the midpoint is about 622 Hz, not 660.
        double pitch = p.startPitch * std::pow(p.endPitch / p.startPitch, f);
        if (!p.arpeggio.empty() && p.arpeggioRate > 0) {
            // With a rate of 10 and three offsets, t = 0.25 s gives step 2 and t = 0.3 s wraps to
            // step 0.
            size_t k = size_t(t * p.arpeggioRate) % p.arpeggio.size();
            pitch *= std::pow(2.0, p.arpeggio[k] / 12.0);
        }
        if (p.vibratoRate > 0) pitch *= 1 + p.vibratoDepth * std::sin(2 * M_PI * p.vibratoRate * t);
        // The phase is accumulated rather than computed as pitch * t, so a pitch change bends the
        // wave without a jump, which would be heard as a click.
        phase += pitch / kSynthRate;
        phase -= std::floor(phase);
        rng = rng * 1103515245u + 12345u;
        // The 15 bits taken, 0 to 32767, map onto -1 to 1.
        double white = double((rng >> 16) & 0x7FFF) / 16383.5 - 1.0;
        double v;
        if (p.wave == "sine")
            v = std::sin(2 * M_PI * phase);
        else if (p.wave == "triangle")
            v = 4 * std::fabs(phase - 0.5) - 1;
        else if (p.wave == "saw")
            v = 2 * phase - 1;
        else if (p.wave == "noise") {
            heldPhase += pitch / kSynthRate;
            // The first sample must load a value, since `held` starts at 0 and would stay silent
            // for a whole period. At 441 Hz a new value comes about every 50 samples.
            if (heldPhase >= 1 || i == 0) {
                heldPhase -= std::floor(heldPhase);
                held = white;
            }
            v = held;
        } else
            v = phase < p.duty ? 1 : -1;
        // A crossfade, not a sum: noise 0.25 keeps three quarters of the wave, so the result stays
        // within -1 to 1.
        v = v * (1 - p.noise) + white * p.noise;
        double env = 1;
        if (p.attack > 0 && t < p.attack) env = t / p.attack;
        double left = p.duration - t;
        // Multiplies the attack instead of replacing it, so the two ramps can overlap in a short
        // sound. With duration 0.2 and release 0.1, t = 0.15 gives half volume.
        if (p.release > 0 && left < p.release) env *= std::max(0.0, left / p.release);
        double s = v * env * p.volume;
        s = std::max(-1.0, std::min(1.0, s));
        out[i] = int16_t(std::lround(s * 32000));
    }
    return out;
}

std::string encodeWave(const std::vector<int16_t>& samples, int rate) {
    return encodeWave(samples, rate, 1);
}

// `samples` is interleaved and counts every channel's values, so the data size needs no channel
// factor. It is an even number of bytes, so the chunk needs no padding byte.
std::string encodeWave(const std::vector<int16_t>& samples, int rate, int channels) {
    std::string out = "RIFF";
    uint32_t dataSize = uint32_t(samples.size() * 2);
    // The RIFF size leaves out its own 8-byte header: 4 bytes of "WAVE", 24 of the fmt chunk and 8
    // of the data chunk's header make 36.
    appendU32(out, 36 + dataSize);
    out += "WAVEfmt ";
    appendU32(out, 16);
    appendU16(out, 1);  // PCM
    appendU16(out, uint16_t(channels));
    appendU32(out, uint32_t(rate));
    appendU32(out, uint32_t(rate * 2 * channels));
    appendU16(out, uint16_t(2 * channels));
    appendU16(out, 16);
    out += "data";
    appendU32(out, dataSize);
    for (int16_t s : samples) appendU16(out, uint16_t(s));
    return out;
}

namespace {

// libsndfile reads the source from memory, so the file is read (and hashed) once like any other.
struct MemoryFile {
    // Held by reference: the string must outlive the open SNDFILE and stay unchanged meanwhile.
    const std::string& bytes;
    sf_count_t at = 0;
};

sf_count_t memoryLength(void* user) {
    return sf_count_t(static_cast<MemoryFile*>(user)->bytes.size());
}

// A target outside the file is refused and leaves the position alone, so `at` stays within 0 to
// the length, which memoryRead relies on for its pointer.
sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    sf_count_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? memoryLength(user) : 0;
    sf_count_t to = base + offset;
    if (to < 0 || to > memoryLength(user)) return -1;
    return m->at = to;
}

sf_count_t memoryRead(void* out, sf_count_t count, void* user) {
    auto* m = static_cast<MemoryFile*>(user);
    // A read past the end is cut to what remains, and gives 0 at the end.
    sf_count_t n = std::max<sf_count_t>(0, std::min(count, memoryLength(user) - m->at));
    std::memcpy(out, m->bytes.data() + m->at, size_t(n));
    m->at += n;
    return n;
}

// Fills the write slot of the callback table; the file is opened for reading only, so it accepts
// no bytes.
sf_count_t memoryWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t memoryTell(void* user) {
    return static_cast<MemoryFile*>(user)->at;
}

}  // namespace

// Keeps the source's sample rate. `wave` is assigned only on success; on failure `error` holds the
// reason.
bool convertSound(const std::string& bytes, std::string& wave, std::string& error) {
    MemoryFile file{bytes};
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    SF_INFO info{};
    SNDFILE* sf = sf_open_virtual(&io, SFM_READ, &info, &file);
    if (!sf) {
        error = std::string("not an audio file this build reads (") + sf_strerror(nullptr) + ")";
        return false;
    }
    const int channels = info.channels, outChannels = channels == 2 ? 2 : 1;
    // The limit applies to frames at the game's rate: a source at half that rate counts double.
    // The rate test avoids a division by zero, and a negative frame count is turned away just
    // below before this value is used.
    const uint64_t playedFrames =
        info.samplerate > 0 ? uint64_t(info.frames) * kGameSoundRate / uint64_t(info.samplerate)
                            : 0;
    if (info.frames <= 0 || channels <= 0 || info.samplerate <= 0) {
        sf_close(sf);
        error = "the file holds no samples";
        return false;
    }
    // Tested before the sample buffer is allocated, so an overlong file costs no memory for its
    // samples.
    if (playedFrames > kMaxSoundFrames) {
        sf_close(sf);
        error = "too long: " + std::to_string(info.frames / info.samplerate) +
                " s, the game plays at most " + std::to_string(kMaxSoundFrames / kGameSoundRate) +
                " s";
        return false;
    }
    // Doubles come normalised to -1..1 whatever the source depth; a sample is rounded to the
    // nearest 16-bit step, so 16-bit sources (extensible or not) come back unchanged and
    // deeper ones lose only their low bits. More than two channels are averaged into one:
    // the mixer has no speaker layout to place them in.
    std::vector<double> frames(size_t(info.frames) * size_t(channels));
    sf_count_t got = sf_readf_double(sf, frames.data(), info.frames);
    sf_close(sf);
    if (got != info.frames) {
        error = "the samples end before the length the file gives";
        return false;
    }
    // Full scale is 32768, so 0.5 becomes 16384, while 1.0 would give 32768 and is held at 32767.
    auto to16 = [](double v) {
        long s = std::lround(v * 32768.0);
        return int16_t(std::max(-32768L, std::min(32767L, s)));
    };
    std::vector<int16_t> out(size_t(info.frames) * size_t(outChannels));
    for (size_t f = 0; f < size_t(info.frames); ++f) {
        const double* in = &frames[f * size_t(channels)];
        if (channels <= 2) {
            for (int c = 0; c < channels; ++c) out[f * size_t(channels) + size_t(c)] = to16(in[c]);
        } else {
            double sum = 0;
            for (int c = 0; c < channels; ++c) sum += in[c];
            out[f] = to16(sum / channels);
        }
    }
    wave = encodeWave(out, info.samplerate, outChannels);
    return true;
}

namespace {

// The whole word must be a finite number: "12x", "nan" and an overflowing "1e999" are all refused.
bool number(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end != s.c_str() && *end == 0 && std::isfinite(out);
}

// The name is appended to "SOUND/" as it stands, so separators and the dot names are refused to
// keep the output in that folder. The unsigned type makes bytes from 0x80 up compare as large
// values, so non-ASCII names fail too.
bool validSoundName(const std::string& name) {
    if (name.empty() || name.size() > 60) return false;
    for (unsigned char c : name)
        if (c <= ' ' || c >= 0x7F || c == '/' || c == '\\') return false;
    return name != "." && name != "..";
}

using Words = std::vector<std::string>;

// The numbers after a parameter's name; `numeric` is false when any of them is not one.
struct Operands {
    std::vector<double> v;
    bool numeric = true;
};

// Runs for every parameter, even those that take words; `wave sine` merely yields numeric = false,
// which readWaveShape ignores.
Operands operandsOf(const Words& w) {
    Operands o;
    for (size_t i = 1; i < w.size(); ++i) {
        double d;
        if (number(w[i], d))
            o.v.push_back(d);
        else
            o.numeric = false;
    }
    return o;
}

// A sound list being read: the sound now described, from its `sound` line to its `end`.
struct SoundReader {
    SoundReader(const std::string& p, LineReader& l, Outputs& o) : path(p), in(l), outputs(o) {}

    const std::string& path;
    LineReader& in;
    Outputs& outputs;
    bool inSound = false;
    int soundLine = 0;
    std::vector<std::string> names;
    SynthParams p;
    std::string copyFrom;
    // Meaningful only while copyFrom is set; readCopy sets both together, so begin need not reset
    // it.
    int copyLine = 0;
    // Each sound is checked on its own, so one run reports the faults of every sound.
    bool soundFailed = false;

    void fail(const std::string& message) {
        soundFailed = true;
        in.fail(message);
    }
    // true when the operands are `k` numbers; reported otherwise.
    bool need(const Words& w, const Operands& o, size_t k) {
        if (!o.numeric || o.v.size() != k) {
            fail("'" + w[0] + "' takes " + std::to_string(k) + " number" + (k > 1 ? "s" : ""));
            return false;
        }
        return true;
    }
    void begin(const Words& w);
    void finish();
    bool copiedWave(std::string& bytes);
    bool synthesisedWave(std::string& bytes);
    void readLine(const Words& w);
};

void SoundReader::begin(const Words& w) {
    if (inSound) fail("'sound' inside another sound (missing 'end')");
    inSound = true;
    soundLine = in.line;
    names.assign(w.begin() + 1, w.end());
    p = SynthParams();
    copyFrom.clear();
    // Cleared after the report of a missing `end` but before the names are checked: that fault
    // belongs to the abandoned sound, which is not written, while a bad name must stop this one.
    soundFailed = false;
    if (names.empty()) fail("sound NAME [NAME ...]");
    for (auto& nm : names)
        if (!validSoundName(nm)) fail("'" + nm + "' is not a plain file name");
}

// A WAVE file the game plays is used as it is, once the game's own reader has accepted it;
// anything else libsndfile reads is converted to 16-bit PCM. A file the game could not load
// would leave the sound's slot empty without a word, so each fault is reported at the `copy`
// line that names the file.
bool SoundReader::copiedWave(std::string& bytes) {
    // Called from finish, when the current line is already `end`; hence failAt with the remembered
    // copyLine.
    std::string file;
    if (!relativeTo(path, copyLine, copyFrom, file)) {
        in.ok = false;
        return false;
    }
    if (!readSource(file, bytes)) {
        in.failAt(copyLine, "cannot read " + file);
        return false;
    }
    WaveInfo wave;
    const char* waveReason = "not a RIFF WAVE file";
    const bool parsed =
        parseWave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), wave, &waveReason);
    if (parsed && wavePlayable(wave)) {
        // A frame is one sample for every channel: 16-bit stereo takes 4 bytes, so 88200 bytes
        // hold 22050 frames. A wave that is empty or too long at the game's rate goes on to
        // convertSound, whose error then becomes the reason reported.
        const uint64_t frames =
            wave.dataSize / (uint64_t(wave.channels) * (wave.bitsPerSample / 8));
        const uint64_t played = frames * kGameSoundRate / wave.sampleRate;
        if (played > 0 && played <= kMaxSoundFrames) return true;
    }
    std::string converted, error;
    if (convertSound(bytes, converted, error)) {
        bytes = std::move(converted);
        return true;
    }
    std::string reason = error;
    if (!parsed)
        reason = std::string(waveReason) + ", nor another audio file libsndfile reads";
    else if (!wavePlayable(wave))
        reason = "the game plays only 8- or 16-bit PCM waves, and this one cannot be converted (" +
                 error + ")";
    in.failAt(copyLine, "cannot use " + copyFrom + ": " + reason);
    return false;
}

bool SoundReader::synthesisedWave(std::string& bytes) {
    // Checked once the sound is complete, since parameters may come in any order. The cap of 10
    // seconds bounds the result to 220500 samples.
    if (p.startPitch <= 0 || p.endPitch <= 0 || p.duration <= 0 || p.duration > 10) {
        in.failAt(soundLine, "pitch must be above 0 and duration 0 to 10 seconds");
        return false;
    }
    bytes = encodeWave(synthesise(p), kSynthRate);
    return true;
}

// The sound's wave, written once under each of its names.
void SoundReader::finish() {
    std::string bytes;
    // A failure has been reported by the function that met it, and nothing is stored under any
    // name.
    if (!(copyFrom.empty() ? synthesisedWave(bytes) : copiedWave(bytes))) return;
    for (const std::string& name : names) outputs.push_back({"SOUND/" + name, bytes});
}

void readWaveShape(SoundReader& s, const Words& w, const Operands&) {
    // These must match the names synthesise compares: a shape added only here would come out as a
    // square wave.
    static const char* shapes[] = {"sine", "square", "triangle", "saw", "noise"};
    bool known = false;
    for (const char* shape : shapes) known = known || (w.size() == 2 && w[1] == shape);
    if (!known)
        s.fail("wave sine | square | triangle | saw | noise");
    else
        s.p.wave = w[1];
}

// Only notes the file, which is read at `end`. A copy takes precedence over synthesis parameters
// in the same sound, and a later copy replaces an earlier one.
void readCopy(SoundReader& s, const Words& w, const Operands&) {
    if (w.size() != 2)
        s.fail("copy FILE.wav");
    else
        s.copyFrom = w[1], s.copyLine = s.in.line;
}

void readDuration(SoundReader& s, const Words& w, const Operands& o) {
    if (s.need(w, o, 1)) s.p.duration = o.v[0];
}

void readAttack(SoundReader& s, const Words& w, const Operands& o) {
    if (s.need(w, o, 1)) s.p.attack = o.v[0];
}

void readRelease(SoundReader& s, const Words& w, const Operands& o) {
    if (s.need(w, o, 1)) s.p.release = o.v[0];
}

// pitch HZ, or pitch START END for a sweep
void readPitch(SoundReader& s, const Words& w, const Operands& o) {
    // One number sets both ends, making the sweep's ratio 1 and the pitch steady. Any other count
    // except two is reported by `need`.
    if (o.numeric && o.v.size() == 1)
        s.p.startPitch = s.p.endPitch = o.v[0];
    else if (s.need(w, o, 2))
        s.p.startPitch = o.v[0], s.p.endPitch = o.v[1];
}

void readNoise(SoundReader& s, const Words& w, const Operands& o) {
    // Out-of-range values are clamped without a report; a value above 1 would give the wave a
    // negative share in the blend.
    if (s.need(w, o, 1)) s.p.noise = std::max(0.0, std::min(1.0, o.v[0]));
}

void readVolume(SoundReader& s, const Words& w, const Operands& o) {
    if (s.need(w, o, 1)) s.p.volume = std::max(0.0, std::min(1.0, o.v[0]));
}

void readDuty(SoundReader& s, const Words& w, const Operands& o) {
    // At 0 or 1 the square wave would hold one level and have no tone, so both extremes are kept
    // out.
    if (s.need(w, o, 1)) s.p.duty = std::max(0.05, std::min(0.95, o.v[0]));
}

void readVibrato(SoundReader& s, const Words& w, const Operands& o) {
    // Depth is a fraction of the pitch: 0.1 at 440 Hz swings between 396 and 484 Hz.
    if (s.need(w, o, 2)) s.p.vibratoRate = o.v[0], s.p.vibratoDepth = o.v[1];
}

void readArpeggio(SoundReader& s, const Words&, const Operands& o) {
    // Two numbers at least: the rate and one offset. The size is tested before v[0] is read.
    bool inRange = o.numeric && o.v.size() >= 2 && o.v[0] > 0 && o.v[0] <= 1000;
    // Offsets must be whole because they are stored as int, which would drop a fraction. The bound
    // of 48 semitones is a factor of 16 in pitch.
    for (size_t k = 1; inRange && k < o.v.size(); ++k)
        inRange = o.v[k] == std::floor(o.v[k]) && o.v[k] >= -48 && o.v[k] <= 48;
    if (!inRange) {
        s.fail(
            "arpeggio RATE SEMITONES...: a rate above 0 up to 1000 a second, whole semitones "
            "from -48 to 48");
        return;
    }
    s.p.arpeggioRate = o.v[0];
    s.p.arpeggio.assign(o.v.begin() + 1, o.v.end());
}

struct Parameter {
    const char* name;
    void (*read)(SoundReader&, const Words&, const Operands&);
};

// A new parameter needs a reader function and a row here; readLine finds it by name.
const Parameter kParameters[] = {
    {"wave", readWaveShape},  {"copy", readCopy},         {"duration", readDuration},
    {"attack", readAttack},   {"release", readRelease},   {"pitch", readPitch},
    {"noise", readNoise},     {"volume", readVolume},     {"duty", readDuty},
    {"vibrato", readVibrato}, {"arpeggio", readArpeggio},
};

// `w` must hold at least one word; buildSounds skips empty lines. `sound` is handled before the
// inSound test so that begin can report an unclosed sound.
void SoundReader::readLine(const Words& w) {
    if (w[0] == "sound") return begin(w);
    if (!inSound) return fail("expected 'sound NAME'");
    if (w[0] == "end") {
        // Closed even when the sound failed, so the next `sound` line does not raise a false
        // report of a missing `end`.
        inSound = false;
        if (!soundFailed) finish();
        return;
    }
    for (const Parameter& parameter : kParameters)
        if (w[0] == parameter.name) return parameter.read(*this, w, operandsOf(w));
    fail("unknown parameter '" + w[0] + "'");
}

// The words of a line up to a comment.
Words wordsOf(const std::string& line) {
    std::istringstream ls(line);
    Words w;
    std::string word;
    while (ls >> word) {
        // Only a '#' that starts a word opens a comment: `copy hit#2.wav` keeps its full name.
        if (word[0] == '#') break;
        w.push_back(word);
    }
    return w;
}

}  // namespace

// Sounds completed before or after a fault stay in `outputs` even when this returns false.
bool buildSounds(const std::string& path, Outputs& outputs) {
    LineReader in(path);
    if (!in.open()) return false;
    SoundReader sounds{path, in, outputs};
    std::string line;
    while (in.next(line)) {
        Words w = wordsOf(line);
        if (!w.empty()) sounds.readLine(w);
    }
    // Reported at the `sound` line, because the current line is by now the end of the list.
    if (sounds.inSound) in.failAt(sounds.soundLine, "sound without an 'end' line");
    return in.ok;
}
