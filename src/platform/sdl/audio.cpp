// The audio device over SDL: one stereo 16-bit stream whose callback is the engine's mixer.
#include "platform/sdl/sdl_internal.h"

namespace platform::sdl {

namespace {

void sdlCallback(void*, Uint8* stream, int length) {
    AudioState& audio = sdlState.audio;
    audio.callback(reinterpret_cast<int16_t*>(stream), length / int(2 * sizeof(int16_t)),
                   audio.user);
}

}  // namespace

int openAudioDevice(AudioCallback callback, void* user, AudioFormat& got) {
    AudioState& audio = sdlState.audio;
    if (!callback) return 0;
    if (audio.device) {
        got = audio.format;
        return 1;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec want{}, have{};
    want.freq = got.sampleRate > 0 ? got.sampleRate : 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = sdlCallback;
    audio.callback = callback;
    audio.user = user;
    // Take the device's own rate: sounds are converted to it once at load, the synthesiser
    // renders at it, and SDL has nothing to resample.
    audio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!audio.device) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    audio.format.sampleRate = have.freq;
    audio.format.channels = 2;
    got = audio.format;
    SDL_PauseAudioDevice(audio.device, 0);
    return 1;
}

void closeAudioDevice() {
    if (!sdlState.audio.device) return;
    // Closing stops the callback, so the state it reads can go after.
    SDL_CloseAudioDevice(sdlState.audio.device);
    sdlState.audio = {};
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void lockAudio() {
    if (sdlState.audio.device) SDL_LockAudioDevice(sdlState.audio.device);
}

void unlockAudio() {
    if (sdlState.audio.device) SDL_UnlockAudioDevice(sdlState.audio.device);
}

}  // namespace platform::sdl
