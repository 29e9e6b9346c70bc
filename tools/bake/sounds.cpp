#include "bake/sounds.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "audio/wave.h"
#include "bake/binary.h"
#include "bake/diagnostics.h"
#include "bake/sources.h"

std::vector<int16_t> synthesise(const SynthParams& p) {
    size_t count = size_t(std::max(0.0, p.duration) * kSynthRate);
    std::vector<int16_t> out(count);
    double phase = 0;
    uint32_t rng = 22222;
    double held = 0;  // noise voice holds each value for a pitch period
    double heldPhase = 0;
    for (size_t i = 0; i < count; ++i) {
        double t = double(i) / kSynthRate;
        double f = count > 1 ? double(i) / double(count - 1) : 0;
        double pitch = p.startPitch * std::pow(p.endPitch / p.startPitch, f);
        if (!p.arpeggio.empty() && p.arpeggioRate > 0) {
            size_t k = size_t(t * p.arpeggioRate) % p.arpeggio.size();
            pitch *= std::pow(2.0, p.arpeggio[k] / 12.0);
        }
        if (p.vibratoRate > 0) pitch *= 1 + p.vibratoDepth * std::sin(2 * M_PI * p.vibratoRate * t);
        phase += pitch / kSynthRate;
        phase -= std::floor(phase);
        rng = rng * 1103515245u + 12345u;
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
            if (heldPhase >= 1 || i == 0) {
                heldPhase -= std::floor(heldPhase);
                held = white;
            }
            v = held;
        } else
            v = phase < p.duty ? 1 : -1;
        v = v * (1 - p.noise) + white * p.noise;
        double env = 1;
        if (p.attack > 0 && t < p.attack) env = t / p.attack;
        double left = p.duration - t;
        if (p.release > 0 && left < p.release) env *= std::max(0.0, left / p.release);
        double s = v * env * p.volume;
        s = std::max(-1.0, std::min(1.0, s));
        out[i] = int16_t(std::lround(s * 32000));
    }
    return out;
}

std::string encodeWave(const std::vector<int16_t>& samples, int rate) {
    std::string out = "RIFF";
    uint32_t dataSize = uint32_t(samples.size() * 2);
    appendU32(out, 36 + dataSize);
    out += "WAVEfmt ";
    appendU32(out, 16);
    appendU16(out, 1);  // PCM
    appendU16(out, 1);  // mono
    appendU32(out, uint32_t(rate));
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
    return end != s.c_str() && *end == 0 && std::isfinite(out);
}

bool validSoundName(const std::string& name) {
    if (name.empty() || name.size() > 60) return false;
    for (unsigned char c : name)
        if (c <= ' ' || c >= 0x7F || c == '/' || c == '\\') return false;
    return name != "." && name != "..";
}

}  // namespace

bool buildSounds(const std::string& path, Outputs& outputs) {
    LineReader in(path);
    if (!in.open()) return false;
    std::string line;
    auto fail = [&](const std::string& message) { in.fail(message); };
    bool inSound = false;
    int soundLine = 0;
    std::vector<std::string> names;
    SynthParams p;
    std::string copyFrom;
    auto finish = [&]() {
        std::string bytes;
        if (!copyFrom.empty()) {
            std::string file = relativeTo(path, copyFrom);
            if (!readSource(file, bytes)) {
                in.failAt(soundLine, "cannot read " + file);
                return;
            }
            // Checked with the game's own reader: a file it cannot load would leave the
            // sound's slot empty without a word.
            WaveInfo wave;
            const char* reason = "not a RIFF WAVE file";
            if (!parseWave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), wave,
                           &reason)) {
                diagnostics.error(file, 0, reason);
                in.ok = false;
                return;
            }
            if (!wavePlayable(wave)) {
                diagnostics.error(file, 0, "the game plays only 8- or 16-bit PCM waves");
                in.ok = false;
                return;
            }
        } else {
            if (p.startPitch <= 0 || p.endPitch <= 0 || p.duration <= 0 || p.duration > 10) {
                in.failAt(soundLine, "pitch must be above 0 and duration 0 to 10 seconds");
                return;
            }
            bytes = encodeWave(synthesise(p), kSynthRate);
        }
        for (const std::string& name : names) outputs.push_back({"SOUND/" + name, bytes});
    };
    while (in.next(line)) {
        std::istringstream ls(line);
        std::vector<std::string> w;
        std::string word;
        while (ls >> word) {
            if (word[0] == '#') break;
            w.push_back(word);
        }
        if (w.empty()) continue;
        if (w[0] == "sound") {
            if (inSound) fail("'sound' inside another sound (missing 'end')");
            inSound = true;
            soundLine = in.line;
            names.assign(w.begin() + 1, w.end());
            p = SynthParams();
            copyFrom.clear();
            if (names.empty()) fail("sound NAME [NAME ...]");
            for (auto& nm : names)
                if (!validSoundName(nm)) fail("'" + nm + "' is not a plain file name");
            continue;
        }
        if (!inSound) {
            fail("expected 'sound NAME'");
            continue;
        }
        if (w[0] == "end") {
            inSound = false;
            if (in.ok) finish();
            continue;
        }
        std::vector<double> v;
        bool numeric = true;
        for (size_t i = 1; i < w.size(); ++i) {
            double d;
            if (number(w[i], d))
                v.push_back(d);
            else
                numeric = false;
        }
        auto need = [&](size_t k) {
            if (!numeric || v.size() != k) {
                fail("'" + w[0] + "' takes " + std::to_string(k) + " number" + (k > 1 ? "s" : ""));
                return false;
            }
            return true;
        };
        if (w[0] == "wave") {
            static const char* shapes[] = {"sine", "square", "triangle", "saw", "noise"};
            bool known = false;
            for (const char* s : shapes) known = known || (w.size() == 2 && w[1] == s);
            if (!known)
                fail("wave sine | square | triangle | saw | noise");
            else
                p.wave = w[1];
        } else if (w[0] == "copy") {
            if (w.size() != 2)
                fail("copy FILE.wav");
            else
                copyFrom = w[1];
        } else if (w[0] == "duration") {
            if (need(1)) p.duration = v[0];
        } else if (w[0] == "attack") {
            if (need(1)) p.attack = v[0];
        } else if (w[0] == "release") {
            if (need(1)) p.release = v[0];
        } else if (w[0] == "pitch") {
            if (numeric && v.size() == 1)
                p.startPitch = p.endPitch = v[0];
            else if (need(2))
                p.startPitch = v[0], p.endPitch = v[1];
        } else if (w[0] == "noise") {
            if (need(1)) p.noise = std::max(0.0, std::min(1.0, v[0]));
        } else if (w[0] == "volume") {
            if (need(1)) p.volume = std::max(0.0, std::min(1.0, v[0]));
        } else if (w[0] == "duty") {
            if (need(1)) p.duty = std::max(0.05, std::min(0.95, v[0]));
        } else if (w[0] == "vibrato") {
            if (need(2)) p.vibratoRate = v[0], p.vibratoDepth = v[1];
        } else if (w[0] == "arpeggio") {
            bool inRange = numeric && v.size() >= 2 && v[0] > 0 && v[0] <= 1000;
            for (size_t k = 1; inRange && k < v.size(); ++k)
                inRange = v[k] == std::floor(v[k]) && v[k] >= -48 && v[k] <= 48;
            if (!inRange)
                fail(
                    "arpeggio RATE SEMITONES...: a rate above 0 up to 1000 a second, whole "
                    "semitones from -48 to 48");
            else {
                p.arpeggioRate = v[0];
                p.arpeggio.assign(v.begin() + 1, v.end());
            }
        } else {
            fail("unknown parameter '" + w[0] + "'");
        }
    }
    if (inSound) in.failAt(soundLine, "sound without an 'end' line");
    return in.ok;
}
