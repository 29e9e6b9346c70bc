// The mixer's cost: 32 playing voices plus music for one second of audio, in the device's
// 1024-frame pieces.  "fraction_of_realtime" is the CPU seconds spent per second of audio.
#include <benchmark/benchmark.h>

#include <vector>

#include "../tests/audio/audio_fixtures.h"
#include "audio/mixer.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "platform/synth.h"

namespace {

constexpr int kRate = 44100;
constexpr int kPiece = 1024;

struct Voices {
    std::vector<SoundObject*> sounds;
    explicit Voices(int count) {
        // Two seconds of a different tone each, looping, so every voice sounds the whole time.
        for (int v = 0; v < count; ++v) {
            std::vector<int16_t> samples(size_t(kRate) * 2 * 2);
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = int16_t(((i / 2) * (v + 3)) % 2000 - 1000);
            const std::string file = audiofixture::wave16(2, kRate, samples);
            SoundObject* s = createSoundObjectFromMemory(audiofixture::bytes(file), file.size(), 1);
            playSound(s, 1);
            sounds.push_back(s);
        }
    }
    ~Voices() {
        for (SoundObject* s : sounds) destroySoundObject(s);
    }
};

void mixOneSecond(std::vector<int16_t>& out) {
    for (int done = 0; done < kRate; done += kPiece) {
        mixAudio(out.data(), kPiece);
        if (platform::takeMusicEnded()) replayMusic();
    }
}

void run(benchmark::State& state, int voices, bool music) {
    mixer.sampleRate = kRate;
    mixer.running = 1;
    if (music && !startMusicData(audiofixture::midiBusyPiece(64), 1)) {
        state.SkipWithError("no soundfont: music cannot play");
        return;
    }
    Voices v(voices);
    std::vector<int16_t> out(size_t(kPiece) * 2);
    for (auto _ : state) {
        mixOneSecond(out);
        benchmark::DoNotOptimize(out.data());
    }
    // One iteration is one second of audio, so seconds per iteration is the fraction.
    state.counters["fraction_of_realtime"] = benchmark::Counter(
        1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    stopMusic();
    mixer.running = 0;
}

void BM_Mix32VoicesAndMusic(benchmark::State& state) {
    run(state, 32, true);
}
void BM_Mix32Voices(benchmark::State& state) {
    run(state, 32, false);
}
void BM_MixMusic(benchmark::State& state) {
    run(state, 0, true);
}

BENCHMARK(BM_Mix32VoicesAndMusic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Mix32Voices)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MixMusic)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
