// The audio device in a tab: a Web Audio node that asks the engine's mixer for each block.
// The mixer runs on the one thread, between the game's own steps (the browser calls it only
// while the game waits), so the audio lock only has to keep a block from landing inside a
// locked change: such a block is silence.
#include <emscripten.h>

#include "platform/web/web_internal.h"

namespace platform::web {

namespace {

// The node's block: about 46 ms at 44.1 kHz, which the browser fills without gaps on a busy
// page, and no longer than one frame of the game's sound changes wants to wait.
constexpr int kBlockFrames = 2048;

// The context starts suspended until the page's first key press or click (the page resumes
// it then, see web/page.js); its rate is the browser's, told back to the mixer.
// clang-format off
EM_JS(int, openWebAudio, (int sampleRate, int blockFrames), {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    let context;
    try {
        context = new Context({sampleRate: sampleRate});
    } catch (e) {
        context = new Context();
    }
    const node = context.createScriptProcessor(blockFrames, 0, 2);
    node.onaudioprocess = function(event) {
        const left = event.outputBuffer.getChannelData(0);
        const right = event.outputBuffer.getChannelData(1);
        const frames = left.length;
        const samples = Module['_plombira_web_mix'](frames) >> 1;
        if (!samples) {
            left.fill(0);
            right.fill(0);
            return;
        }
        for (let i = 0; i < frames; ++i) {
            left[i] = HEAP16[samples + 2 * i] / 32768;
            right[i] = HEAP16[samples + 2 * i + 1] / 32768;
        }
    };
    node.connect(context.destination);
    Module.plombiraAudio = {context: context, node: node};
    if (context.state != 'running') context.resume().catch(function() {});
    return context.sampleRate;
});

EM_JS(void, closeWebAudio, (), {
    const audio = Module.plombiraAudio;
    if (!audio) return;
    audio.node.disconnect();
    audio.node.onaudioprocess = null;
    audio.context.close();
    Module.plombiraAudio = null;
});
// clang-format on

}  // namespace

int openAudioDevice(AudioCallback callback, void* user, AudioFormat& got) {
    AudioState& audio = webState.audio;
    if (!callback) return 0;
    if (audio.open) {
        got = audio.format;
        return 1;
    }
    const int rate = openWebAudio(got.sampleRate > 0 ? got.sampleRate : 44100, kBlockFrames);
    if (rate <= 0) return 0;
    audio.open = true;
    audio.callback = callback;
    audio.user = user;
    audio.format.sampleRate = rate;
    audio.format.channels = 2;
    got = audio.format;
    return 1;
}

void closeAudioDevice() {
    if (!webState.audio.open) return;
    closeWebAudio();
    webState.audio = {};
}

void lockAudio() {
    ++webState.audio.lockDepth;
}

void unlockAudio() {
    if (webState.audio.lockDepth > 0) --webState.audio.lockDepth;
}

}  // namespace platform::web

// The page's audio node asks for each block here: the mixed samples, or null for silence.
extern "C" EMSCRIPTEN_KEEPALIVE int16_t* plombira_web_mix(int frames) {
    using platform::web::webState;
    platform::web::AudioState& audio = webState.audio;
    if (!audio.open || audio.lockDepth > 0 || frames <= 0) return nullptr;
    audio.buffer.resize(static_cast<size_t>(frames) * 2);
    audio.callback(audio.buffer.data(), frames, audio.user);
    return audio.buffer.data();
}
