// Music: one piece at a time through the synthesiser, which renders inside the mixer.  The
// piece's bytes are kept so that a replay starts the very same piece from its beginning.
#include "audio/music.h"

#include <cstring>

#include "audio/mixer.h"
#include "audio/sound.h"
#include "platform/platform.h"
#include "platform/synth.h"

MusicPlayer musicPlayer;

namespace {

platform::Synth* gSynth = nullptr;
bool gSynthTried = false;

// Loads the soundfont on first use.  Loading takes a while, so it happens outside the audio
// lock; only the hand-over to the mixer is locked.  A failure is said once and not retried.
platform::Synth* synthesiser() {
    if (gSynth || gSynthTried) return gSynth;
    gSynthTried = true;
    const std::string path = platform::findSoundfont();
    if (path.empty()) {
        platform::logOnce("no General MIDI soundfont found (try --soundfont FILE); music is off");
        return nullptr;
    }
    platform::Synth* synth = platform::openSynth(path, mixer.sampleRate);
    if (!synth) {
        platform::logOnce("cannot load the soundfont " + path + "; music is off");
        return nullptr;
    }
    AudioLock lock;
    gSynth = synth;
    return gSynth;
}

// Starts the kept piece from its beginning (lock held).
int playFromStart() {
    platform::withdrawMusicEnded();
    musicPlayer.framesPlayed = 0;
    if (!gSynth || !platform::synthStart(gSynth, musicPlayer.piece)) {
        musicPlayer.state = MusicIdle;
        musicPlayer.piece.clear();
        return 0;
    }
    musicPlayer.state = MusicPlaying;
    return 1;
}

}  // namespace

void resetMusicPlayer() {
    stopMusic();
    musicPlayer.loopMusic = 0;
}

int startMusicData(const std::string& midi, int loop) {
    stopMusic();
    if (!mixer.running) return 0;
    if (!synthesiser()) return 0;
    AudioLock lock;
    musicPlayer.piece = midi;
    if (!playFromStart()) return 0;
    musicPlayer.loopMusic = loop;
    return 1;
}

int startMusic(const char* path, int loop) {
    if (!path) return 0;
    if (std::strlen(path) > kMaxMusicPath) {
        platform::logVerboseOnce(std::string("music: path longer than 223 characters refused: ") +
                                 path);
        return 0;
    }
    stopMusic();
    std::string midi;
    if (!platform::readGameFile(path, midi, kMaxMusicFileBytes)) return 0;
    return startMusicData(midi, loop);
}

int stopMusic() {
    AudioLock lock;
    if (gSynth) platform::synthStop(gSynth);
    platform::withdrawMusicEnded();
    musicPlayer.state = MusicIdle;
    musicPlayer.framesPlayed = 0;
    musicPlayer.piece.clear();
    return 1;
}

int replayMusic() {
    AudioLock lock;
    if (musicPlayer.state != MusicEnded) return 0;
    return playFromStart();
}

void closeMusic() {
    stopMusic();
    platform::Synth* synth;
    {
        AudioLock lock;
        synth = gSynth;
        gSynth = nullptr;
    }
    platform::closeSynth(synth);
    gSynthTried = false;
}

void mixMusic(int32_t* mix, int frames) {
    if (!gSynth || musicPlayer.state == MusicIdle) return;
    const bool ended = platform::synthRender(gSynth, mix, frames);
    if (musicPlayer.state != MusicPlaying) return;
    musicPlayer.framesPlayed += uint64_t(frames);
    if (ended) {
        musicPlayer.state = MusicEnded;
        platform::signalMusicEnded();
    }
}
