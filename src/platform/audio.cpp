// The audio device over SDL: one stereo 16-bit stream whose callback is the engine's mixer.
// Headless runs have no device.
#include <SDL.h>

#include "platform/platform.h"

namespace platform {

namespace {

SDL_AudioDeviceID gDevice = 0;
AudioFormat gFormat;
AudioCallback gCallback = nullptr;
void* gUser = nullptr;

void sdlCallback(void*, Uint8* stream, int length) {
    gCallback(reinterpret_cast<int16_t*>(stream), length / int(2 * sizeof(int16_t)), gUser);
}

}  // namespace

int openAudioDevice(AudioCallback callback, void* user, AudioFormat& got) {
    if (isHeadless() || !callback) return 0;
    if (gDevice) {
        got = gFormat;
        return 1;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec want{}, have{};
    want.freq = got.sampleRate > 0 ? got.sampleRate : 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = sdlCallback;
    gCallback = callback;
    gUser = user;
    // Take the device's own rate: sounds are converted to it once at load, the synthesiser
    // renders at it, and SDL has nothing to resample.
    gDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!gDevice) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    gFormat.sampleRate = have.freq;
    gFormat.channels = 2;
    got = gFormat;
    SDL_PauseAudioDevice(gDevice, 0);
    return 1;
}

void closeAudioDevice() {
    if (!gDevice) return;
    SDL_CloseAudioDevice(gDevice);
    gDevice = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void lockAudio() {
    if (gDevice) SDL_LockAudioDevice(gDevice);
}

void unlockAudio() {
    if (gDevice) SDL_UnlockAudioDevice(gDevice);
}

}  // namespace platform
