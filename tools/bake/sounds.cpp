/*
 * Reads a text list of sounds and produces one WAVE file for each name a sound is given.
 * buildSounds splits lines into words and hands them to a SoundReader, which collects parameters
 * between 'sound' and 'end' through a table of reader functions. At 'end' the wave is either
 * synthesised from those parameters or copied from a file the game's reader accepts, then added to
 * the outputs. After a fault the remaining lines are still read for further errors, but no more
 * sounds are written.
 */
#include "bake/sounds.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "audio/wave.h"
#include "bake/binary.h"
#include "bake/diagnostics.h"
#include "bake/sources.h"

// Computes one sample at a time: pitch, then waveform, noise mix, envelope and volume. Both
// pitches must be above 0, because their ratio is raised to a power; synthesisedWave checks this
// first.
std::vector<int16_t> synthesise(const SynthParams& p) {
    size_t count = size_t(std::max(0.0, p.duration) * kSynthRate);
    std::vector<int16_t> out(count);
    double phase = 0;
    // A fixed seed makes the same parameters give the same noise, and so the same file, on each
    // build.
    uint32_t rng = 22222;
    double held = 0;  // noise voice holds each value for a pitch period
    double heldPhase = 0;
    for (size_t i = 0; i < count; ++i) {
        double t = double(i) / kSynthRate;
        // Runs from 0 at the first sample to 1 at the last; a lone sample would otherwise divide
        // by zero.
        double f = count > 1 ? double(i) / double(count - 1) : 0;
        // The sweep is even in musical steps, not in hertz: from 400 to 100 the midpoint is 400 *
        // 0.25^0.5 = 200, not 250.
        double pitch = p.startPitch * std::pow(p.endPitch / p.startPitch, f);
        if (!p.arpeggio.empty() && p.arpeggioRate > 0) {
            // With a rate of 10 and steps 0 4 7, t = 0.25 gives 2.5, so k = 2 and the pitch is
            // raised 7 semitones, a factor of about 1.5.
            size_t k = size_t(t * p.arpeggioRate) % p.arpeggio.size();
            pitch *= std::pow(2.0, p.arpeggio[k] / 12.0);
        }
        if (p.vibratoRate > 0) pitch *= 1 + p.vibratoDepth * std::sin(2 * M_PI * p.vibratoRate * t);
        // Phase is accumulated rather than computed from t, so the wave does not jump when the
        // pitch changes. Dropping the whole part keeps it from 0 up to 1, as the shapes below
        // expect.
        phase += pitch / kSynthRate;
        phase -= std::floor(phase);
        rng = rng * 1103515245u + 12345u;
        // Maps the 15 random bits to -1 to 1: 0 gives -1 and 32767 gives 1.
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
            // The first sample always takes a value; without that the voice would be silent for
            // its first period.
            if (heldPhase >= 1 || i == 0) {
                heldPhase -= std::floor(heldPhase);
                held = white;
            }
            v = held;
        } else
            v = phase < p.duty ? 1 : -1;
        // Crossfades from the voice to white noise: 0 leaves the voice alone, 1 replaces it.
        v = v * (1 - p.noise) + white * p.noise;
        double env = 1;
        if (p.attack > 0 && t < p.attack) env = t / p.attack;
        double left = p.duration - t;
        // Multiplies rather than replaces, so attack and release can overlap in a short sound.
        // With duration 1 and release 0.2, t = 0.9 leaves 0.1 second and halves the level.
        if (p.release > 0 && left < p.release) env *= std::max(0.0, left / p.release);
        double s = v * env * p.volume;
        // Clamping first keeps the scaled value within 32000 either way, which fits int16_t.
        s = std::max(-1.0, std::min(1.0, s));
        out[i] = int16_t(std::lround(s * 32000));
    }
    return out;
}

std::string encodeWave(const std::vector<int16_t>& samples, int rate) {
    std::string out = "RIFF";
    uint32_t dataSize = uint32_t(samples.size() * 2);
    // The RIFF size leaves out its own first 8 bytes: of the 44 header bytes, 36 remain to be
    // counted with the data.
    appendU32(out, 36 + dataSize);
    out += "WAVEfmt ";
    appendU32(out, 16);
    appendU16(out, 1);  // PCM
    appendU16(out, 1);  // mono
    appendU32(out, uint32_t(rate));
    // Bytes per second: one channel of 2-byte samples. This and the block size of 2 below must
    // change together with the sample format.
    appendU32(out, uint32_t(rate * 2));
    appendU16(out, 2);
    appendU16(out, 16);
    out += "data";
    appendU32(out, dataSize);
    for (int16_t s : samples) appendU16(out, uint16_t(s));
    return out;
}

namespace {

bool number(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    // The whole word must be a finite number: "3x" stops early at 'x', and "inf" parses but is
    // refused.
    return end != s.c_str() && *end == 0 && std::isfinite(out);
}

// The name is appended to "SOUND/", so separators and dot names are refused to keep it a single
// file there. Spaces, control characters and bytes outside ASCII are refused too.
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

// Starts at 1 to skip the parameter's own name. A word that is no number only clears the flag,
// since 'wave' and 'copy' take words and ignore these operands.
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

    // The reader holds references only; buildSounds keeps the path, line reader and outputs alive
    // while it runs.
    const std::string& path;
    LineReader& in;
    Outputs& outputs;
    bool inSound = false;
    int soundLine = 0;
    std::vector<std::string> names;
    SynthParams p;
    std::string copyFrom;

    void fail(const std::string& message) { in.fail(message); }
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
    // Carries on after the report and starts the new sound, so its parameter lines are not
    // reported as well.
    if (inSound) fail("'sound' inside another sound (missing 'end')");
    inSound = true;
    soundLine = in.line;
    names.assign(w.begin() + 1, w.end());
    // Back to the defaults, so nothing carries over from the previous sound.
    p = SynthParams();
    copyFrom.clear();
    if (names.empty()) fail("sound NAME [NAME ...]");
    for (auto& nm : names)
        if (!validSoundName(nm)) fail("'" + nm + "' is not a plain file name");
}

// A WAVE file used as it is, once the game's own reader has accepted it: a file it cannot
// load would leave the sound's slot empty without a word.
bool SoundReader::copiedWave(std::string& bytes) {
    std::string file = relativeTo(path, copyFrom);
    if (!readSource(file, bytes)) {
        in.failAt(soundLine, "cannot read " + file);
        return false;
    }
    WaveInfo wave;
    // The reason reported if parseWave fails without setting its own.
    const char* reason = "not a RIFF WAVE file";
    if (!parseWave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), wave, &reason)) {
        diagnostics.error(file, 0, reason);
        // The error names the wave file instead of the list, so it bypasses the line reader, whose
        // flag must be cleared by hand for buildSounds to fail.
        in.ok = false;
        return false;
    }
    if (!wavePlayable(wave)) {
        diagnostics.error(file, 0, "the game plays only 8- or 16-bit PCM waves");
        in.ok = false;
        return false;
    }
    return true;
}

bool SoundReader::synthesisedWave(std::string& bytes) {
    // Checked at 'end', as the parameters may come in any order. The 10-second limit also bounds
    // the sample buffer.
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
    // A 'copy' line wins over any synthesis parameters given with it, and those are then not
    // checked.
    if (!(copyFrom.empty() ? synthesisedWave(bytes) : copiedWave(bytes))) return;
    for (const std::string& name : names) outputs.push_back({"SOUND/" + name, bytes});
}

// Unknown shapes must be refused here, because synthesise plays any name it does not know as a
// square wave.
void readWaveShape(SoundReader& s, const Words& w, const Operands&) {
    static const char* shapes[] = {"sine", "square", "triangle", "saw", "noise"};
    bool known = false;
    for (const char* shape : shapes) known = known || (w.size() == 2 && w[1] == shape);
    if (!known)
        s.fail("wave sine | square | triangle | saw | noise");
    else
        s.p.wave = w[1];
}

void readCopy(SoundReader& s, const Words& w, const Operands&) {
    if (w.size() != 2)
        s.fail("copy FILE.wav");
    else
        s.copyFrom = w[1];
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
    // One number sets both ends, which makes the sweep ratio 1 and the pitch constant. Any other
    // count but two is reported by need.
    if (o.numeric && o.v.size() == 1)
        s.p.startPitch = s.p.endPitch = o.v[0];
    else if (s.need(w, o, 2))
        s.p.startPitch = o.v[0], s.p.endPitch = o.v[1];
}

void readNoise(SoundReader& s, const Words& w, const Operands& o) {
    // Values outside 0 to 1 are clamped without a report, as they are for volume.
    if (s.need(w, o, 1)) s.p.noise = std::max(0.0, std::min(1.0, o.v[0]));
}

void readVolume(SoundReader& s, const Words& w, const Operands& o) {
    if (s.need(w, o, 1)) s.p.volume = std::max(0.0, std::min(1.0, o.v[0]));
}

void readDuty(SoundReader& s, const Words& w, const Operands& o) {
    // At 0 or 1 the square wave would stay at one level and make no tone; the limits keep both
    // halves present.
    if (s.need(w, o, 1)) s.p.duty = std::max(0.05, std::min(0.95, o.v[0]));
}

void readVibrato(SoundReader& s, const Words& w, const Operands& o) {
    // Depth is a fraction of the pitch: 0.05 swings it 5 percent either way.
    if (s.need(w, o, 2)) s.p.vibratoRate = o.v[0], s.p.vibratoDepth = o.v[1];
}

void readArpeggio(SoundReader& s, const Words&, const Operands& o) {
    // The first number is the rate, the rest are steps, so two are the least that make sense.
    // inRange also guards the loop, which stops at the first bad step.
    bool inRange = o.numeric && o.v.size() >= 2 && o.v[0] > 0 && o.v[0] <= 1000;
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

// All readers share one signature so that the table can hold them; a new parameter needs a
// function and an entry.
struct Parameter {
    const char* name;
    void (*read)(SoundReader&, const Words&, const Operands&);
};

const Parameter kParameters[] = {
    {"wave", readWaveShape},  {"copy", readCopy},         {"duration", readDuration},
    {"attack", readAttack},   {"release", readRelease},   {"pitch", readPitch},
    {"noise", readNoise},     {"volume", readVolume},     {"duty", readDuty},
    {"vibrato", readVibrato}, {"arpeggio", readArpeggio},
};

// Needs at least one word; buildSounds skips blank and comment lines.
void SoundReader::readLine(const Words& w) {
    if (w[0] == "sound") return begin(w);
    if (!inSound) return fail("expected 'sound NAME'");
    if (w[0] == "end") {
        inSound = false;
        // A sound is produced only while the list has no fault so far.
        if (in.ok) finish();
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
        // '#' starts a comment only at the beginning of a word, so a name such as a#b stays whole.
        if (word[0] == '#') break;
        w.push_back(word);
    }
    return w;
}

}  // namespace

bool buildSounds(const std::string& path, Outputs& outputs) {
    LineReader in(path);
    if (!in.open()) return false;
    SoundReader sounds{path, in, outputs};
    std::string line;
    while (in.next(line)) {
        Words w = wordsOf(line);
        if (!w.empty()) sounds.readLine(w);
    }
    // The file ended inside a sound, which finish never wrote; the report points at its 'sound'
    // line.
    if (sounds.inSound) in.failAt(sounds.soundLine, "sound without an 'end' line");
    return in.ok;
}
