/*
 * Turns small wave files built in memory into sound objects, plays them and pulls the mixed frames
 * by hand, so that positions and output samples can be checked exactly. playSound picks a buffer
 * of the sound and starts it; each mixAudio call then moves the playing buffers on by the frames
 * asked for. The fixed and stage banks hold sounds by slot number, and mixer.liveSounds must be
 * empty once a test has cleaned up. A sound therefore has one owner at a time: the fixture's list
 * or a bank slot.
 */
#include "audio/sound.h"

#include <gtest/gtest.h>

#include <numeric>

#include "audio/mixer.h"
#include "audio_fixtures.h"
#include "platform/platform.h"
#include "support/support.h"

using namespace audiofixture;

namespace {

// Sounds are mixed offline: no device, the test pulls frames from the mixer itself.
class Sound : public ::testing::Test {
  protected:
    void SetUp() override {
        resetSoundBank();
        // The same rate as the waves from make(), so one source frame becomes one mixed frame and
        // positions can be counted directly.
        mixer.sampleRate = 44100;
        // Set by hand because no device is opened; playFixedSound refuses to play without it.
        soundBank.soundAvailable = 1;
    }
    void TearDown() override {
        // Destroys just the sounds the test still owns. Those handed to a bank are left to
        // resetSoundBank, and the check after it catches a sound that neither released.
        for (SoundObject* s : made) destroySoundObject(s);
        resetSoundBank();
        EXPECT_EQ(mixer.liveSounds, nullptr);
    }

    // A stereo sound of `frames` frames whose left sample k is k + 1 and right is -(k + 1).
    SoundObject* make(int frames, int buffers) {
        std::vector<int16_t> s;
        for (int k = 0; k < frames; ++k) {
            s.push_back(int16_t(k + 1));
            s.push_back(int16_t(-(k + 1)));
        }
        const std::string file = wave16(2, 44100, s);
        SoundObject* sound = createSoundObjectFromMemory(bytes(file), file.size(), buffers);
        // A refused sound is returned as nullptr but not listed, so tests can ask for invalid
        // buffer counts.
        if (sound) made.push_back(sound);
        return sound;
    }

    std::vector<int16_t> mix(int frames) {
        // The filler value shows that the mixer overwrites the whole output, silence included,
        // instead of adding to what was there.
        std::vector<int16_t> out(size_t(frames) * 2, 12345);
        mixAudio(out.data(), frames);
        return out;
    }

    // Sounds to destroy in TearDown. A test that puts one in a bank must take it off this list, or
    // it would be destroyed twice.
    std::vector<SoundObject*> made;
};

TEST_F(Sound, BufferCountBelowOneGivesOneAndAllBuffersShareTheSamples) {
    for (int request : {0, -5, 1}) {
        SoundObject* s = make(10, request);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->bufferCount, 1);
        EXPECT_EQ(s->buffers.size(), 1u);
    }
    SoundObject* s = make(10, 3);
    EXPECT_EQ(s->bufferCount, 3);
    EXPECT_EQ(s->current, 0);
    // waveSize is in bytes: 10 frames x 2 channels x 2 bytes = 40.
    EXPECT_EQ(s->waveSize, 10u * 4);
    EXPECT_EQ(s->frames(), 10u);
    // Too many buffers is a refusal here, whereas createSoundObject lowers the count to the
    // maximum.
    EXPECT_EQ(make(10, kMaxSoundBuffers + 1), nullptr);
}

TEST_F(Sound, TwoBuffersTakeTurnsAndTheOldestIsRestarted) {
    SoundObject* s = make(1000, 2);
    ASSERT_EQ(playSound(s, 0), 1);
    EXPECT_EQ(s->current, 0);
    EXPECT_TRUE(s->buffers[0].playing);
    EXPECT_FALSE(s->buffers[1].playing);
    mix(100);
    ASSERT_EQ(playSound(s, 0), 1);  // buffer 0 still sounds: buffer 1 takes it
    EXPECT_EQ(s->current, 1);
    EXPECT_TRUE(s->buffers[1].playing);
    mix(50);
    // Buffer 0 has run through both mixes, 100 + 50 frames; buffer 1 only through the second.
    EXPECT_EQ(s->buffers[0].position, 150u);
    EXPECT_EQ(s->buffers[1].position, 50u);
    ASSERT_EQ(playSound(s, 0), 1);  // both sound: buffer 0, started longest ago, starts over
    EXPECT_EQ(s->current, 0);
    EXPECT_TRUE(s->buffers[0].playing);
    EXPECT_EQ(s->buffers[0].position, 0u);
    EXPECT_EQ(s->buffers[1].position, 50u);
}

TEST_F(Sound, OneBufferIgnoresAPlayWhileItSounds) {
    SoundObject* s = make(100, 1);
    ASSERT_EQ(playSound(s, 0), 1);
    mix(60);
    EXPECT_EQ(playSound(s, 0), 0);
    EXPECT_EQ(s->buffers[0].position, 60u);  // not restarted
    mix(40);                                 // plays out exactly at the end of this mix
    EXPECT_FALSE(s->buffers[0].playing);
    EXPECT_EQ(s->buffers[0].position, 0u);
    EXPECT_EQ(playSound(s, 0), 1);
}

TEST_F(Sound, LoopingNeedsOneBufferAndWrapsRound) {
    // A sound with two buffers refuses to loop, though it could be played once.
    EXPECT_EQ(playSound(make(10, 2), 1), 0);
    EXPECT_EQ(playSound(nullptr, 0), 0);
    SoundObject* s = make(10, 1);
    ASSERT_EQ(playSound(s, 1), 1);
    // 25 frames of a 10-frame sound are two full rounds and a half: frame 24 is sample 24 % 10 + 1
    // = 5.
    const std::vector<int16_t> out = mix(25);
    for (int f = 0; f < 25; ++f) {
        ASSERT_EQ(out[f * 2], f % 10 + 1) << "frame " << f;
        ASSERT_EQ(out[f * 2 + 1], -(f % 10 + 1)) << "frame " << f;
    }
    EXPECT_TRUE(s->buffers[0].playing);
    EXPECT_EQ(playSound(s, 1), 0);  // already sounding
}

TEST_F(Sound, StopSilencesAndRewindsEveryBuffer) {
    SoundObject* s = make(100, 2);
    playSound(s, 0);
    mix(10);
    playSound(s, 0);
    mix(10);
    // Both buffers are sounding at this point, at frames 20 and 10, so the stop has to reach more
    // than the current one.
    ASSERT_EQ(stopSound(s), 1);
    for (const SoundBuffer& b : s->buffers) {
        EXPECT_FALSE(b.playing);
        EXPECT_EQ(b.position, 0u);
    }
    EXPECT_EQ(mix(20), std::vector<int16_t>(40, 0));
    // The next play starts from the beginning, in buffer 0 again.
    ASSERT_EQ(playSound(s, 0), 1);
    EXPECT_EQ(mix(1), (std::vector<int16_t>{1, -1}));
    EXPECT_EQ(stopSound(nullptr), 0);
}

TEST_F(Sound, OfflineMixPlacesTheSampleExactlyAndSumsOverlaps) {
    SoundObject* s = make(300, 2);
    EXPECT_EQ(mix(700), std::vector<int16_t>(1400, 0));  // silence before anything plays
    ASSERT_EQ(playSound(s, 0), 1);
    const std::vector<int16_t> first = mix(1000);  // crosses the mixer's internal chunking
    for (int f = 0; f < 1000; ++f) {
        const int expected = f < 300 ? f + 1 : 0;
        ASSERT_EQ(first[f * 2], expected) << "frame " << f;
        ASSERT_EQ(first[f * 2 + 1], -expected) << "frame " << f;
    }
    // Two voices of one sound, 100 frames apart, add up.
    playSound(s, 0);
    // Puts the first voice 100 frames in before the second starts. Frame 0 of the next mix is then
    // 101 + 1 = 102, and frame 9 is 110 + 10 = 120.
    mix(100);
    playSound(s, 0);
    const std::vector<int16_t> both = mix(10);
    for (int f = 0; f < 10; ++f) EXPECT_EQ(both[f * 2], (101 + f) + (1 + f));
}

TEST_F(Sound, LoudVoicesClipInsteadOfWrapping) {
    const std::string file = wave16(1, 44100, std::vector<int16_t>(64, 30000));
    SoundObject* a = createSoundObjectFromMemory(bytes(file), file.size(), 2);
    made.push_back(a);
    std::string quiet = wave16(1, 44100, std::vector<int16_t>(64, -30000));
    SoundObject* b = createSoundObjectFromMemory(bytes(quiet), quiet.size(), 2);
    made.push_back(b);
    playSound(a, 0);
    // The second play takes the other buffer, so two voices sum to 60000. Wrapped to 16 bits that
    // would be -5536; clipped it is 32767, on both sides since the wave is mono.
    playSound(a, 0);
    EXPECT_EQ(mix(1), (std::vector<int16_t>{32767, 32767}));
    // Without this stop the positive and negative voices would cancel out to 0.
    stopSound(a);
    playSound(b, 0);
    playSound(b, 0);
    EXPECT_EQ(mix(1), (std::vector<int16_t>{-32768, -32768}));
}

TEST_F(Sound, PlayFixedSoundNeedsSoundALoadedSlotAndASlotInRange) {
    EXPECT_EQ(playFixedSound(3), 0);  // never loaded
    soundBank.fixedSounds[3] = make(10, 2);
    made.pop_back();  // the bank owns it now
    EXPECT_EQ(playFixedSound(-1), 0);
    EXPECT_EQ(playFixedSound(kSoundSlots), 0);
    // The slot is still loaded, so the refusal comes from the flag alone, and the buffer must not
    // have been started.
    soundBank.soundAvailable = 0;
    EXPECT_EQ(playFixedSound(3), 0);
    EXPECT_FALSE(soundBank.fixedSounds[3]->buffers[0].playing);
    soundBank.soundAvailable = 1;
    EXPECT_EQ(playFixedSound(3), 1);
    EXPECT_TRUE(soundBank.fixedSounds[3]->buffers[0].playing);
}

TEST_F(Sound, ReleasesEmptyTheirBanksAndLeaveNothingForTheMixer) {
    for (int slot : {0, 49}) {
        soundBank.fixedSounds[slot] = make(10, 1);
        soundBank.stageSounds[slot] = make(10, 1);
        // Both sounds now belong to the banks, so their pointers leave the list.
        made.resize(made.size() - 2);
    }
    // Looping, so it would never fall silent by itself; the silence checked below can only come
    // from the release.
    playSound(soundBank.stageSounds[0], 1);
    releaseStageSounds();
    for (SoundObject* s : soundBank.stageSounds) EXPECT_EQ(s, nullptr);
    EXPECT_NE(soundBank.fixedSounds[0], nullptr);
    EXPECT_NE(soundBank.fixedSounds[49], nullptr);
    EXPECT_EQ(mix(4), std::vector<int16_t>(8, 0));  // the looping stage sound is gone
    // Refills a stage slot so that releaseAllSounds has something to empty in both banks.
    soundBank.stageSounds[7] = make(10, 1);
    made.pop_back();
    releaseAllSounds();
    for (int i = 0; i < kSoundSlots; ++i) {
        EXPECT_EQ(soundBank.fixedSounds[i], nullptr);
        EXPECT_EQ(soundBank.stageSounds[i], nullptr);
    }
    EXPECT_EQ(mixer.liveSounds, nullptr);
    releaseAllSounds();  // releasing empty banks is harmless
}

TEST_F(Sound, CreateSoundObjectReadsAGamePath) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("SOUND/jmp.wsw"), wave16(1, 22050, {7, 7, 7}));
    testsupport::writeFile(dir.file("SOUND/bad.wsw"), "RIFF");
    platform::Options options = platform::options();
    platform::Options saved = options;
    options.dataRoot = dir.path();
    platform::configure(options);
    // Backslash and upper case still find SOUND/jmp.wsw on disk.
    SoundObject* s = createSoundObject("SOUND\\JMP.WSW", 2);
    ASSERT_NE(s, nullptr);
    made.push_back(s);
    EXPECT_EQ(s->frames(), 6u);  // 22050 Hz doubled to the mixer rate
    // A file cut off after its first four bytes, a missing file and a null path all give nullptr.
    EXPECT_EQ(createSoundObject("SOUND//bad.wsw", 2), nullptr);
    EXPECT_EQ(createSoundObject("SOUND//missing.wsw", 2), nullptr);
    EXPECT_EQ(createSoundObject(nullptr, 2), nullptr);

    // More buffers than the mixer keeps give the largest count it allows, and say so.
    options.verbose = true;
    platform::configure(options);
    testing::internal::CaptureStderr();
    // 256 + 44 = 300, the number the log line must quote.
    SoundObject* many = createSoundObject("SOUND\\JMP.WSW", kMaxSoundBuffers + 44);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(many, nullptr);
    made.push_back(many);
    EXPECT_EQ(many->bufferCount, kMaxSoundBuffers);
    EXPECT_EQ(many->buffers.size(), size_t(kMaxSoundBuffers));
    EXPECT_NE(log.find("SOUND\\JMP.WSW asks for 300 buffers; it gets 256"), std::string::npos)
        << log;
    platform::configure(saved);
}

}  // namespace
