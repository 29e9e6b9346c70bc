// Sound effects: two banks of 50 slots holding sound objects, played through our own mixer.
// Every sound object keeps one copy of its samples, converted once at load to the mixer's
// format; each of its playback buffers is a voice over that shared copy, so one sound can
// overlap itself as many times as it has buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kSoundSlots = 50;
// More buffers than this for one sound is refused like a sound card running out of voices.
constexpr int kMaxSoundBuffers = 256;

// One playback voice.  Written by the game thread under the audio lock, advanced by the mixer.
struct SoundBuffer {
    uint32_t position = 0;  // next frame to mix
    int32_t playing = 0;
    int32_t looping = 0;
};

struct SoundObject {
    std::vector<int16_t>
        waveData;           // interleaved stereo frames at the mixer rate, shared by all buffers
    uint32_t waveSize = 0;  // bytes in waveData
    int32_t bufferCount = 1;
    int32_t current = 0;  // the buffer used last
    std::vector<SoundBuffer> buffers;

    // The mixer's list of live objects (linked at creation, unlinked at destruction).
    SoundObject* previousLive = nullptr;
    SoundObject* nextLive = nullptr;

    uint32_t frames() const { return waveSize / 4; }
};

// The sounds every stage loads into fixedSounds, by slot (FixedSoundFiles names their files).
// The screens around the stages load their own menu sounds into slots 0 and 1.
enum FixedSound : int {
    kSoundAttack = 0,      // "SOUND\mirk.wsw"
    kSoundFootstep,        // "SOUND\foot.WSW"
    kSoundJump,            // "SOUND\JMP.WSW": jumps, and springs
    kSoundEnemyHit,        // "SOUND\at01.WSW"
    kSoundHurt,            // "SOUND\at02.WSW"
    kSoundItem,            // "SOUND\eats.WSW"
    kSoundEnemyDestroyed,  // "SOUND\kill.WSW"
    kSoundExplosion,       // "SOUND\bobom.WSW": bombs, and the boss's blasts
    kSoundPowerUp,         // "SOUND\trans.WSW"
    kSoundPowerLost,       // "SOUND\b-trans.WSW"
    kFixedSoundCount
};

extern const char* const FixedSoundFiles[kFixedSoundCount];

struct SoundBank {
    int32_t soundAvailable = 0;  // 1 once an audio device is open; every caller skips sound when 0
    SoundObject* fixedSounds[kSoundSlots] = {};
    SoundObject* stageSounds[kSoundSlots] = {};
};

extern SoundBank soundBank;

// Releases both banks and sets the bank back to its program-start values (device left alone).
void resetSoundBank();

// Opens the audio device and starts the mixer.  Always 1: without a device the game runs
// silent with `soundAvailable` 0 (said once on stderr).
int openSound();
// Stops the music and closes the device; the banks should be released first.
void closeSound();

// Loads a wave file (a game path such as "SOUND\JMP.WSW") with `bufferCount` playback buffers
// (fewer than 1 gives 1).  nullptr when the file is missing, malformed or of an encoding the
// mixer cannot play.
SoundObject* createSoundObject(const char* fileName, int bufferCount);
// The same from a wave file already in memory.
SoundObject* createSoundObjectFromMemory(const uint8_t* bytes, size_t size, int bufferCount);
void destroySoundObject(SoundObject* sound);

// The buffer to play next, taking buffers in turn; nullptr when there is none free.
SoundBuffer* getFreeBuffer(SoundObject* sound);
// 1 when the sound started.  A loop request only works on a one-buffer sound.
int playSound(SoundObject* sound, int loop);
// Stops and rewinds every buffer; 0 for an empty sound.
int stopSound(SoundObject* sound);

// Plays a fixed-bank slot once; 0 when sound is off, the slot is empty or outside 0-49.
int playFixedSound(int slot);
void releaseStageSounds();
void releaseAllSounds();
