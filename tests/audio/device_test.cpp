// The whole path on a real audio device: SDL's disk driver stands in for a sound card and
// records what the mixer produced, so the test runs on any machine SDL runs on.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "audio/mixer.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "audio_fixtures.h"
#include "platform/platform.h"
#include "platform/synth.h"
#include "shell/window.h"
#include "support/support.h"

using namespace audiofixture;

namespace {

int peak(const std::string& raw, double from, double to, int rate) {
    int m = 0;
    const size_t end = std::min(raw.size() / 2, size_t(to * rate) * 2);
    for (size_t i = size_t(from * rate) * 2; i < end; ++i)
        m = std::max(m, std::abs(int(int16_t(uint8_t(raw[i * 2]) | uint8_t(raw[i * 2 + 1]) << 8))));
    return m;
}

TEST(AudioDevice, SoundAndLoopingMusicReachTheDevice) {
    if (platform::findSoundfont().empty()) GTEST_SKIP() << "no soundfont on this machine";
    testsupport::TempDir dir;
    const std::string raw = dir.file("device.raw");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    platform::Options saved = platform::options(), options = saved;
    options.headless = false;
    platform::configure(options);
    resetSoundBank();
    resetMusicPlayer();
    closeMusic();  // load the synthesiser again at the device's rate

    ASSERT_EQ(openSound(), 1);
    if (!soundBank.soundAvailable) {
        platform::configure(saved);
        GTEST_SKIP() << "SDL has no disk audio driver here";
    }
    const int rate = mixer.sampleRate;
    // A 0.2 s tone as a fixed sound, and half a second of music started looping.
    const std::string tone = wave16(1, 22050, std::vector<int16_t>(4410, 20000));
    soundBank.fixedSounds[0] = createSoundObjectFromMemory(bytes(tone), tone.size(), 2);
    ASSERT_EQ(startMusicData(midiPiece(2, 48), 1), 1);
    EXPECT_EQ(playFixedSound(0), 1);

    // The game's message loop: the pump delivers each end, the window procedure replays.
    int ends = 0;
    const auto stop = std::chrono::steady_clock::now() + std::chrono::milliseconds(1600);
    while (std::chrono::steady_clock::now() < stop) {
        platform::Message m;
        while (platform::peekMessage() && platform::getMessage(m)) {
            if (m.type == platform::MessageMusicEnded) ++ends;
            windowProcedure(m);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    releaseAllSounds();
    closeSound();
    platform::configure(saved);
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");

    EXPECT_GE(ends, 2);
    const std::string out = testsupport::readFile(raw);
    ASSERT_GE(out.size(), size_t(rate) * 4);  // at least a second was played
    // The device played silence while the soundfont loaded; time runs from the tone's onset.
    size_t onset = 0;
    while (onset * 2 + 1 < out.size() / 2 &&
           peak(out, double(onset) / rate, double(onset + 1) / rate, rate) < 19000)
        ++onset;
    const double t0 = double(onset) / rate;
    ASSERT_GE(out.size() / 4, size_t((t0 + 1.0) * rate));
    // The tone on top of the music, then music only; every play of the piece sounds, so the
    // loop went through the pump and the window procedure.
    EXPECT_GT(peak(out, t0, t0 + 0.19, rate), 19000);
    EXPECT_LT(peak(out, t0 + 0.25, t0 + 0.45, rate), 19000);
    EXPECT_GT(peak(out, t0 + 0.25, t0 + 0.45, rate), 300);
    EXPECT_GT(peak(out, t0 + 0.6, t0 + 0.95, rate), 300);
}

}  // namespace
