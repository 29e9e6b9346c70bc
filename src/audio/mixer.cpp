// The mixer.  It runs on the audio thread with the audio lock held, so it sees the voices and
// the music in a consistent state; it allocates nothing and never blocks.
#include "audio/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/music.h"
#include "audio/sound.h"
#include "platform/platform.h"

Mixer mixer;

AudioLock::AudioLock() {
    platform::lockAudio();
}
AudioLock::~AudioLock() {
    platform::unlockAudio();
}

void linkSound(SoundObject* sound) {
    sound->previousLive = nullptr;
    sound->nextLive = mixer.liveSounds;
    if (mixer.liveSounds) mixer.liveSounds->previousLive = sound;
    mixer.liveSounds = sound;
}

void unlinkSound(SoundObject* sound) {
    if (sound->previousLive)
        sound->previousLive->nextLive = sound->nextLive;
    else if (mixer.liveSounds == sound)
        mixer.liveSounds = sound->nextLive;
    if (sound->nextLive) sound->nextLive->previousLive = sound->previousLive;
    sound->previousLive = sound->nextLive = nullptr;
}

namespace {

constexpr int kChunkFrames = 512;

// Adds one voice to `mix`; a voice that reaches the end stops and goes back to the start, or
// wraps round when it loops.
void mixVoice(const SoundObject& sound, SoundBuffer& voice, int32_t* mix, int frames) {
    const uint32_t length = sound.frames();
    if (length == 0) {  // nothing to play, and a looping voice must not spin
        voice.playing = 0;
        return;
    }
    const int16_t* samples = sound.waveData.data();
    int done = 0;
    while (done < frames) {
        if (voice.position >= length) {
            voice.position = 0;
            if (!voice.looping) {
                voice.playing = 0;
                return;
            }
        }
        const int n = int(std::min<uint32_t>(length - voice.position, uint32_t(frames - done)));
        const int16_t* src = samples + size_t(voice.position) * 2;
        int32_t* dst = mix + done * 2;
        for (int i = 0; i < n * 2; ++i) dst[i] += src[i];
        voice.position += uint32_t(n);
        done += n;
    }
    if (voice.position >= length && !voice.looping) {
        voice.position = 0;
        voice.playing = 0;
    }
}

// A volume of 0..100 as a straight gain; outside that range it is held at the nearer end.
void scale(int32_t* mix, int frames, int32_t volume) {
    const int32_t v = std::clamp(volume, 0, 100);
    for (int i = 0; i < frames * 2; ++i) mix[i] = mix[i] * v / 100;
}

// The music bus: the synthesiser's half-level samples made up to full level, then limited
// softly. Up to the knee a sample passes unchanged (the bundled pieces stay below it); above
// it the curve bends towards a ceiling below full scale, so a dense piece never clips on its
// own. Stateless, so a sample's level never depends on what the mixer rendered before it.
constexpr int32_t kMusicMakeUp = 2;
constexpr double kMusicKnee = 24000.0;
constexpr double kMusicCeiling = 32000.0;

int32_t limitMusic(int32_t sample) {
    const double v = double(sample) * kMusicMakeUp, a = std::fabs(v);
    if (a <= kMusicKnee) return int32_t(v);
    const double room = kMusicCeiling - kMusicKnee;
    const double limited = kMusicKnee + room * std::tanh((a - kMusicKnee) / room);
    return int32_t(std::lround(v < 0 ? -limited : limited));
}

}  // namespace

void mixAudio(int16_t* out, int frames) {
    int32_t mix[kChunkFrames * 2];
    while (frames > 0) {
        const int n = std::min(frames, kChunkFrames);
        std::memset(mix, 0, sizeof(int32_t) * size_t(n) * 2);
        for (SoundObject* s = mixer.liveSounds; s; s = s->nextLive) {
            for (SoundBuffer& voice : s->buffers)
                if (voice.playing) mixVoice(*s, voice, mix, n);
        }
        if (mixer.effectsVolume != 100) scale(mix, n, mixer.effectsVolume);
        if (mixer.musicPaused == 0) {
            int32_t music[kChunkFrames * 2];
            std::memset(music, 0, sizeof(int32_t) * size_t(n) * 2);
            mixMusic(music, n);
            for (int i = 0; i < n * 2; ++i) music[i] = limitMusic(music[i]);
            if (mixer.musicVolume != 100) scale(music, n, mixer.musicVolume);
            for (int i = 0; i < n * 2; ++i) mix[i] += music[i];
        }
        for (int i = 0; i < n * 2; ++i) out[i] = int16_t(std::clamp(mix[i], -32768, 32767));
        out += n * 2;
        frames -= n;
    }
}
