// Sound objects and the two banks.  Loading converts the samples once; playing is a state
// change of one voice under the audio lock, with no file access.
#include "audio/sound.h"

#include <string>

#include "audio/mixer.h"
#include "audio/music.h"
#include "audio/wave.h"
#include "platform/platform.h"

// The entries follow the order of FixedSound, because the enum value is the index. An enumerator
// added without a name in the same place shifts the pairing and leaves a null pointer at the end.
const char* const FixedSoundFiles[kFixedSoundCount] = {
    "SOUND\\mirk.wsw",  "SOUND\\foot.WSW",    "SOUND\\JMP.WSW",  "SOUND\\at01.WSW",
    "SOUND\\at02.WSW",  "SOUND\\eats.WSW",    "SOUND\\kill.WSW", "SOUND\\bobom.WSW",
    "SOUND\\trans.WSW", "SOUND\\b-trans.WSW",
};

SoundBank soundBank;

namespace {

void audioCallback(int16_t* out, int frames, void*) {
    mixAudio(out, frames);
}

// Takes the slot by reference so that it can be emptied; a later release or play then meets
// nullptr, which both accept, instead of a deleted object.
void releaseSlot(SoundObject*& slot) {
    destroySoundObject(slot);
    slot = nullptr;
}

}  // namespace

void resetSoundBank() {
    releaseAllSounds();
    soundBank.soundAvailable = 0;
}

int openSound() {
    platform::AudioFormat format;
    format.sampleRate = mixer.sampleRate;
    if (platform::openAudioDevice(audioCallback, nullptr, format)) {
        // The device may settle on another rate than the one asked for. Sounds are converted at
        // load to the rate held here, so one loaded earlier at a different rate would play at the
        // wrong pitch.
        mixer.sampleRate = format.sampleRate;
        mixer.running = 1;
        soundBank.soundAvailable = 1;
    } else {
        soundBank.soundAvailable = 0;
        // Headless runs have no device by design; only a real desktop without sound is news.
        if (!platform::isHeadless()) platform::logOnce("no audio device; the game runs silent");
    }
    return 1;
}

void closeSound() {
    // The music goes first, while the device is still open: closeMusic takes the synthesiser away
    // from the mixer under the lock before unloading it.
    closeMusic();
    platform::closeAudioDevice();
    mixer.running = 0;
    soundBank.soundAvailable = 0;
}

SoundObject* createSoundObjectFromMemory(const uint8_t* bytes, size_t size, int bufferCount) {
    WaveInfo wave;
    if (!parseWave(bytes, size, wave)) return nullptr;
    if (bufferCount < 1) bufferCount = 1;
    // Refuses an excess that createSoundObject would have cut down beforehand, so only callers
    // with their own bytes can fail here.
    if (bufferCount > kMaxSoundBuffers) return nullptr;
    SoundObject* sound = new SoundObject;
    if (!convertWave(wave, mixer.sampleRate, sound->waveData)) {
        delete sound;
        return nullptr;
    }
    // Each frame takes four bytes, which is why frames() divides by 4: 1000 frames are 2000
    // samples and 4000 bytes.
    sound->waveSize = uint32_t(sound->waveData.size() * sizeof(int16_t));
    sound->bufferCount = bufferCount;
    sound->current = 0;
    sound->buffers.resize(size_t(bufferCount));
    // Linking comes last and is the only step under the lock: the mixer sees the object complete,
    // and the slow conversion never holds it up.
    AudioLock lock;
    linkSound(sound);
    return sound;
}

SoundObject* createSoundObject(const char* fileName, int bufferCount) {
    if (!fileName) return nullptr;
    std::string bytes;
    if (!platform::readGameFile(fileName, bytes, kMaxWaveFileBytes)) return nullptr;
    // A script may ask for more buffers than the mixer keeps; the sound still plays, with as
    // many as it allows.
    if (bufferCount > kMaxSoundBuffers) {
        platform::logVerboseOnce(std::string("sound: ") + fileName + " asks for " +
                                 std::to_string(bufferCount) + " buffers; it gets " +
                                 std::to_string(kMaxSoundBuffers));
        bufferCount = kMaxSoundBuffers;
    }
    SoundObject* sound = createSoundObjectFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                     bytes.size(), bufferCount);
    if (!sound) platform::logVerboseOnce(std::string("sound: cannot use ") + fileName);
    return sound;
}

void destroySoundObject(SoundObject* sound) {
    if (!sound) return;
    {
        // Once unlinked under the lock, the object is out of the mixer's reach, so it can be
        // deleted after the lock is released.
        AudioLock lock;
        unlinkSound(sound);
    }
    delete sound;
}

// The caller holds the lock. Only the current buffer and the one after it are looked at: with
// three buffers and current at 2 still playing, the turn passes to (2 + 1) % 3 = 0, which is cut
// off if it is playing too. A single busy buffer is never cut off.
SoundBuffer* getFreeBuffer(SoundObject* sound) {
    if (!sound || sound->buffers.empty()) return nullptr;
    SoundBuffer* b = &sound->buffers[size_t(sound->current)];
    if (b->playing) {
        if (sound->bufferCount < 2) return nullptr;
        sound->current = (sound->current + 1) % sound->bufferCount;
        b = &sound->buffers[size_t(sound->current)];
        // Taking buffers in turn reuses the one started longest ago.
        if (b->playing) {
            b->playing = 0;
            b->position = 0;
        }
    }
    return b;
}

int playSound(SoundObject* sound, int loop) {
    if (!sound) return 0;
    if (loop && sound->bufferCount > 1) return 0;  // looping sounds are loaded with one buffer
    AudioLock lock;
    SoundBuffer* b = getFreeBuffer(sound);
    if (!b) return 0;
    // No rewind is needed: a voice is already put back to position 0 when it finishes, is stopped
    // or is taken over.
    b->looping = loop ? 1 : 0;
    b->playing = 1;
    return 1;
}

int stopSound(SoundObject* sound) {
    if (!sound) return 0;
    AudioLock lock;
    for (SoundBuffer& b : sound->buffers) {
        b.playing = 0;
        b.position = 0;
    }
    return 1;
}

int playFixedSound(int slot) {
    // The range test must come before the array is indexed; an empty slot passes it and playSound
    // answers 0.
    if (!soundBank.soundAvailable || slot < 0 || slot >= kSoundSlots) return 0;
    return playSound(soundBank.fixedSounds[slot], 0);
}

void releaseStageSounds() {
    for (SoundObject*& slot : soundBank.stageSounds) releaseSlot(slot);
}

void releaseAllSounds() {
    for (int i = 0; i < kSoundSlots; ++i) {
        releaseSlot(soundBank.fixedSounds[i]);
        releaseSlot(soundBank.stageSounds[i]);
    }
}
