// The MIDI synthesiser over FluidSynth.  The player takes its time from the samples rendered
// ("sample" timing), so a piece advances only as audio is produced: the same on the device,
// offline in the music tool and in the tests.
#include "platform/synth.h"

#include <fluidsynth.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/midi_check.h"
#include "platform/platform.h"

namespace platform {

struct Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    fluid_player_t* player = nullptr;
    bool ended = false;
    std::vector<float> scratch;  // sized once, so rendering never allocates
    // Frames rendered while a piece was started, handed out first by the next render.
    static constexpr int kPendingFrames = 64;  // FluidSynth's block: a new one starts within it
    float pending[2 * kPendingFrames] = {};
    int pendingFrom = 0, pendingTo = 0;
};

namespace {

constexpr int kScratchFrames = 1024;

const char* const kSystemSoundfonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/soundfonts/default.sf2",
};

bool isFile(const std::string& path) {
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// FluidSynth's chatter goes to the verbose log rather than straight to the terminal.
void logFromSynth(int, const char* message, void*) {
    logVerboseOnce(std::string("fluidsynth: ") + (message ? message : ""));
}

void quietSynthLog() {
    static bool done = false;
    if (done) return;
    done = true;
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN})
        fluid_set_log_function(level, logFromSynth, nullptr);
    for (int level : {FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
}

void dropPlayer(Synth* s) {
    if (!s->player) return;
    fluid_player_stop(s->player);
    delete_fluid_player(s->player);
    s->player = nullptr;
}

// The piece is over once its last event has played.  The player itself reports DONE only
// seconds later, which would put a gap into every loop.
bool pieceOver(fluid_player_t* player) {
    if (fluid_player_get_status(player) == FLUID_PLAYER_DONE) return true;
    const int total = fluid_player_get_total_ticks(player);
    return total > 0 && fluid_player_get_current_tick(player) >= total;
}

// Adds `frames` stereo frames of the synthesiser's output to the mixer's 16-bit scale.
// The synthesiser runs at half level (see openSynth) and the music bus doubles it again before
// its limiter, so its samples are kept well past full scale here: a dense piece's peaks reach
// the limiter whole instead of being cut flat.
constexpr double kSynthGain = 0.5;
constexpr float kSynthCeiling = 16.0f * 32767.0f;

void addToMix(const float* buf, int32_t* mix, int frames) {
    for (int i = 0; i < frames * 2; ++i) {
        float v = buf[i] * 32767.0f;
        v = v > kSynthCeiling ? kSynthCeiling : (v < -kSynthCeiling ? -kSynthCeiling : v);
        mix[i] += int32_t(std::lrintf(v));
    }
}

}  // namespace

std::string findSoundfont() {
    if (!options().soundfont.empty()) return options().soundfont;
    if (const char* env = std::getenv("SDL_SOUNDFONTS")) {
        // A list separated by ':' or ';', as SDL_mixer reads it; the first existing file wins.
        std::string list = env;
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find_first_of(":;", start);
            if (end == std::string::npos) end = list.size();
            std::string path = list.substr(start, end - start);
            if (isFile(path)) return path;
            start = end + 1;
        }
    }
    for (const char* path : kSystemSoundfonts)
        if (isFile(path)) return path;
    return "";
}

Synth* openSynth(const std::string& soundfontPath, int sampleRate) {
    if (!isFile(soundfontPath) || sampleRate <= 0) return nullptr;
    quietSynthLog();
    Synth* s = new Synth;
    s->settings = new_fluid_settings();
    if (s->settings) {
        fluid_settings_setnum(s->settings, "synth.sample-rate", double(sampleRate));
        fluid_settings_setstr(s->settings, "player.timing-source", "sample");
        // The mixer is the only caller; no thread of FluidSynth's own renders.
        fluid_settings_setint(s->settings, "synth.cpu-cores", 1);
        // Half level: dense General MIDI pieces rendered at 1.0 put a third of their samples past
        // full scale (a peak of 5.8 times it on the densest piece measured), and FluidSynth's
        // float output is summed here before the music bus limits it. The bus makes the level
        // up again, so a piece that never came near full scale sounds as loud as before.
        fluid_settings_setnum(s->settings, "synth.gain", kSynthGain);
        s->synth = new_fluid_synth(s->settings);
    }
    if (!s->synth || fluid_synth_sfload(s->synth, soundfontPath.c_str(), 1) == FLUID_FAILED) {
        closeSynth(s);
        return nullptr;
    }
    s->scratch.resize(size_t(kScratchFrames) * 2);
    return s;
}

void closeSynth(Synth* s) {
    if (!s) return;
    dropPlayer(s);
    if (s->synth) delete_fluid_synth(s->synth);
    if (s->settings) delete_fluid_settings(s->settings);
    delete s;
}

int synthStart(Synth* s, const std::string& midi) {
    if (!s) return 0;
    synthStop(s);
    // The player is handed only whole files: a damaged one can keep it parsing forever.
    long ticks = 0, messages = 0;
    if (const std::string fault = midiFault(midi, ticks, &messages); !fault.empty()) {
        logVerboseOnce("music: " + fault);
        return 0;
    }
    s->player = new_fluid_player(s->synth);
    if (!s->player) return 0;
    if (fluid_player_add_mem(s->player, midi.data(), midi.size()) != FLUID_OK ||
        fluid_player_play(s->player) != FLUID_OK) {
        dropPlayer(s);
        return 0;
    }
    // The player reads the piece in its first callback, which runs when a block of audio is
    // rendered.  Render here, frame by frame, until that has happened: the piece is parsed on
    // this thread instead of inside the mixer, and a piece the player cannot read is refused
    // now instead of playing silence.  The frames are kept for the next render, so the
    // stream is the same as if the mixer had rendered them.
    while (s->pendingTo < Synth::kPendingFrames) {
        float* frame = s->pending + 2 * s->pendingTo++;
        fluid_synth_write_float(s->synth, 1, frame, 0, 2, frame, 1, 2);
        if (fluid_player_get_total_ticks(s->player) > 0) break;
    }
    // A piece without a single tick has nothing to play, which is also what an unreadable one
    // reports. A whole file whose tracks hold nothing but meta events is a valid empty piece:
    // it plays as silence, without a player, so it never ends and is never replayed.
    if (fluid_player_get_total_ticks(s->player) <= 0) {
        synthStop(s);
        if (messages != 0) return 0;
    }
    s->ended = false;
    return 1;
}

void synthStop(Synth* s) {
    if (!s) return;
    dropPlayer(s);
    fluid_synth_all_sounds_off(s->synth, -1);
    fluid_synth_system_reset(s->synth);
    s->ended = false;
    s->pendingFrom = s->pendingTo = 0;
}

int synthRender(Synth* s, int32_t* mix, int frames) {
    if (!s) return 0;
    if (s->pendingFrom < s->pendingTo) {
        const int n = std::min(frames, s->pendingTo - s->pendingFrom);
        addToMix(s->pending + 2 * s->pendingFrom, mix, n);
        s->pendingFrom += n;
        mix += n * 2;
        frames -= n;
    }
    float* buf = s->scratch.data();
    while (frames > 0) {
        const int n = frames < kScratchFrames ? frames : kScratchFrames;
        fluid_synth_write_float(s->synth, n, buf, 0, 2, buf, 1, 2);
        addToMix(buf, mix, n);
        mix += n * 2;
        frames -= n;
    }
    if (s->player && !s->ended && pieceOver(s->player)) {
        s->ended = true;
        return 1;
    }
    return 0;
}

}  // namespace platform
