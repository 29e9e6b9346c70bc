// The mixer: every playing buffer of every live sound object plus the music, summed into one
// stereo 16-bit stream.  `mixAudio` is the only code that runs on the audio thread; the game
// thread changes voices and the music only while holding the audio lock (AudioLock).
#pragma once

#include <cstdint>

struct SoundObject;

struct Mixer {
    int32_t sampleRate = 44100;  // the device's rate once it is open; sounds are converted to it
    // 1 while something pulls audio from the mixer: the device, or an offline renderer (tests,
    // the music tool).  Music only starts while it is 1.
    int32_t running = 0;
    SoundObject* liveSounds = nullptr;  // every sound object that exists, newest first
    // The player's volumes, 0..100 (the options file); 100 leaves the samples as they are.
    int32_t effectsVolume = 100;
    int32_t musicVolume = 100;
    // 1 while a stage is paused: the music holds its place (the effects play out).
    int32_t musicPaused = 0;
};

extern Mixer mixer;

// Holds the audio lock for a scope: the mixer does not run meanwhile.
struct AudioLock {
    AudioLock();
    ~AudioLock();
    AudioLock(const AudioLock&) = delete;
    AudioLock& operator=(const AudioLock&) = delete;
};

// Fills `frames` stereo frames.  Called by the device; tests and tools call it directly.
void mixAudio(int16_t* out, int frames);

// Sound objects enter and leave the mixer's list (callers hold the lock).
void linkSound(SoundObject* sound);
void unlinkSound(SoundObject* sound);
