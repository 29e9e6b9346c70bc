// Audio files as editors save them, converted by the content build to the 16-bit PCM the game
// plays; the sources are written here with libsndfile from one set of 24-bit samples.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/wave.h"
#include "bake/sounds.h"
#include "content_fixture.h"
#include "support/support.h"

namespace {

// Compares the output of convertSound with values computed from one formula. source24 gives the
// sample for a frame and channel, writeAudio stores kFrames frames of them in a chosen encoding,
// and samplesOf unpacks the converted wave so that it can be held against rounded16 of the same
// source. The build tests pass such files through `copy` lines and look at the exit code, the
// messages and the stored wave. The last test runs the tool's `wav info` on files that it has to
// refuse.
constexpr int kFrames = 2000;

// 24-bit samples of a loud sine with both extremes and odd low bytes in it.
int32_t source24(int frame, int channel) {
    // Even channels peak at 8388607 and odd ones at -8388608. The positive peak divided by 256 is
    // 32767.996, which rounds to 32768 and so needs the clamp in rounded16.
    if (frame == 7) return channel % 2 ? -8388608 : 8388607;
    // Frequency and phase both depend on the channel, so swapped or duplicated channels would show
    // up as wrong samples.
    double v = 0.97 * std::sin(0.013 * frame * (channel + 1) + channel);
    // OR-ing in 0x5B keeps the low byte from being zero: 0x5B alone rounds down and 0xDB rounds
    // up, so a converter that merely cuts the low byte off fails.
    return int32_t(std::lround(v * 8388607.0)) | 0x5B;
}

// Rounds to the nearest 16-bit value and clamps. An exact half would need a low byte of 0x80,
// which source24 does not produce, so the direction of ties does not matter.
int16_t rounded16(int32_t s24) {
    long v = std::lround(s24 / 256.0);
    return int16_t(std::max(-32768L, std::min(32767L, v)));
}

// Writes the samples in `format` with libsndfile and returns the file's bytes.
std::string writeAudio(const std::string& path, int format, int channels) {
    SF_INFO info{};
    info.samplerate = 32000;
    info.channels = channels;
    info.format = format;
    SNDFILE* sf = sf_open(path.c_str(), SFM_WRITE, &info);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the caller gets an empty string.
    EXPECT_NE(sf, nullptr) << sf_strerror(nullptr);
    if (!sf) return "";
    std::vector<int> frames(size_t(kFrames) * size_t(channels));
    // Frames are interleaved. Multiplying by 256 moves 24 bits to the top of an int without
    // overflow: -8388608 * 256 is exactly the smallest 32-bit value.
    for (int f = 0; f < kFrames; ++f)
        for (int c = 0; c < channels; ++c)
            frames[size_t(f * channels + c)] = source24(f, c) * 256;  // left-justified
    // 16-bit encodings keep the top 16 bits; libsndfile truncates, so the source is rounded
    // first to make the stored samples the reference ones.
    if ((format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16)
        for (int& v : frames) v = int(rounded16(v / 256)) * 65536;
    // Makes libsndfile scale integers to the range -1 to 1 when the file holds floating-point
    // samples. A 32-bit float has 24 significant bits, so these samples survive it exactly.
    sf_command(sf, SFC_SET_SCALE_INT_FLOAT_WRITE, nullptr, SF_TRUE);
    sf_writef_int(sf, frames.data(), kFrames);
    // Closing completes the header and flushes the data, so it has to come before the file is read
    // back.
    sf_close(sf);
    return testsupport::readFile(path);
}

// Returns an empty vector when the wave cannot be parsed, which the caller's size check then
// catches. The bytes are taken as little-endian 16-bit pairs, whatever bitsPerSample says.
std::vector<int16_t> samplesOf(const std::string& wave, WaveInfo& info) {
    std::vector<int16_t> out;
    if (!parseWave(reinterpret_cast<const uint8_t*>(wave.data()), wave.size(), info)) return out;
    out.resize(info.dataSize / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = int16_t(info.samples[2 * i] | (info.samples[2 * i + 1] << 8));
    return out;
}

}  // namespace

TEST(SoundConversion, EveryEncodingBecomesTheSame16BitSamples) {
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        int format, channels;
        int tolerance;  // 0: exact
    } cases[] = {
        {"wave 24-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 0},
        {"wave 32-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_32, 1, 0},
        {"wave float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 0},
        {"wave double", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 0},
        {"extensible 16-bit", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2, 0},
        {"extensible 24-bit", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 1, 0},
        {"aiff 16-bit", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, 2, 0},
        {"aiff 24-bit", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 1, 0},
        {"flac 16-bit", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 0},
        {"flac 24-bit", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, 0},
        {"ogg vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 2500},
        {"six channels", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 6, 0},
    };
    // Each case overwrites the same file, and convertSound gets only its bytes, so the format has
    // to be recognised from the content.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string wave, error;
        ASSERT_TRUE(convertSound(writeAudio(dir.file("in"), c.format, c.channels), wave, error))
            << error;
        WaveInfo info;
        std::vector<int16_t> got = samplesOf(wave, info);
        // Stereo stays stereo; one channel and six channels both come out as mono.
        const int outChannels = c.channels == 2 ? 2 : 1;
        ASSERT_TRUE(wavePlayable(info));
        EXPECT_EQ(info.bitsPerSample, 16);
        EXPECT_EQ(info.channels, outChannels);
        EXPECT_EQ(info.sampleRate, 32000u);
        // Has to stop the test on a mismatch, because the loop below indexes `got` by this size.
        ASSERT_EQ(got.size(), size_t(kFrames) * size_t(outChannels));
        int worst = 0;
        for (int f = 0; f < kFrames; ++f) {
            for (int ch = 0; ch < outChannels; ++ch) {
                int16_t want;
                if (c.channels <= 2) {
                    want = rounded16(source24(f, ch));
                } else {
                    // The channels are averaged before the only rounding. At frame 7 three
                    // channels at each extreme sum to -3 / 8388608, which comes out as 0.
                    double sum = 0;
                    for (int k = 0; k < c.channels; ++k) sum += source24(f, k) / 8388608.0;
                    want = int16_t(std::lround(sum / c.channels * 32768.0));
                }
                if (c.tolerance && f == 7) continue;  // a lossy codec may ring at the step
                worst = std::max(worst, std::abs(got[size_t(f * outChannels + ch)] - want));
            }
        }
        EXPECT_LE(worst, c.tolerance);
    }
}

TEST(SoundConversion, RefusalsNameTheReason) {
    std::string wave, error;
    EXPECT_FALSE(convertSound("plain text, not audio", wave, error));
    EXPECT_NE(error.find("not an audio file"), std::string::npos) << error;

    // 381 s at 8 kHz: longer than the game's limit of about six minutes at the mixer's rate.
    testsupport::TempDir dir;
    SF_INFO info{};
    info.samplerate = 8000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* sf = sf_open(dir.file("long.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(sf, nullptr);
    std::vector<int> silence(8000);
    for (int s = 0; s < 381; ++s) sf_writef_int(sf, silence.data(), 8000);
    sf_close(sf);
    // `error` still holds the first refusal's text, so comparing the whole string also shows that
    // it is replaced and not appended to.
    EXPECT_FALSE(convertSound(testsupport::readFile(dir.file("long.wav")), wave, error));
    EXPECT_EQ(error, "too long: 381 s, the game plays at most 380 s");
}

// Every faulty `copy` line is reported at its own line, all in one run, and the good sounds
// around them are still checked.
TEST(SoundBuild, CopyFaultsAreReportedAtEachCopyLine) {
    ContentFixture f;
    f.write("bad1.wav", "not audio");
    f.write("bad2.wav", "RIFF\4\0\0\0WAVE");
    testsupport::TempDir dir;
    f.write("deep.wav", writeAudio(dir.file("d.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1));
    // Each sound takes three lines, which puts the copy lines at 2, 5, 8 and 11.
    f.write("x.sfx",
            "sound A.WAV\n  copy bad1.wav\nend\n"
            "sound B.WAV\n  copy deep.wav\nend\n"
            "sound C.WAV\n  copy missing.wav\nend\n"
            "sound D.WAV\n  copy bad2.wav\nend\n");
    auto r = f.build();
    EXPECT_EQ(r.exitCode, 1);
    const std::string sfx = f.content() + "/x.sfx:";
    EXPECT_NE(r.err.find(sfx + "2: cannot use bad1.wav: not a RIFF WAVE file"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(sfx + "8: cannot read " + f.content() + "/missing.wav"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(sfx + "11: cannot use bad2.wav: "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(sfx + "5:"), std::string::npos) << r.err;
}

TEST(SoundBuild, ConvertedFilesAreWrittenAs16BitPcm) {
    ContentFixture f;
    testsupport::TempDir dir;
    f.write("rec.flac", writeAudio(dir.file("r.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2));
    f.write("x.sfx", "sound A.WAV\n  copy rec.flac\nend\n");
    auto r = f.build();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string wave, error;
    // The expected bytes come from converting the same file directly, so the build must store that
    // result unchanged.
    ASSERT_TRUE(convertSound(testsupport::readFile(f.content() + "/rec.flac"), wave, error));
    EXPECT_EQ(f.output("SOUND/A.WAV"), wave);
}

// Apart from the long file, these are encodings that convertSound accepts: `wav info` judges a
// file as it stands, without converting it.
TEST(WavInfo, GivesTheReasonOfEachRefusal) {
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        int format, seconds;
        const char* reason;
    } cases[] = {
        {"extensible", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 1, "WAVE_FORMAT_EXTENSIBLE"},
        {"24-bit", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1, "24-bit PCM; the game plays 8 or 16 bits"},
        {"float", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, "format tag 3 is not PCM"},
        {"too long", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 381,
         "too long: 381 s, the game plays at most 380 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SF_INFO info{};
        info.samplerate = 8000;
        info.channels = 1;
        info.format = c.format;
        const std::string file = dir.file(std::string(c.name) + ".wav");
        SNDFILE* sf = sf_open(file.c_str(), SFM_WRITE, &info);
        ASSERT_NE(sf, nullptr);
        std::vector<short> silence(8000);
        for (int s = 0; s < c.seconds; ++s) sf_writef_short(sf, silence.data(), 8000);
        sf_close(sf);
        auto r = testsupport::run({testsupport::toolBinary(), "wav", "info", file});
        EXPECT_EQ(r.exitCode, 1);
        // Searching backwards from position 0 can match only at the start, so the message must
        // begin with the path and the reason, but may go on after them.
        EXPECT_EQ(r.err.rfind(file + ": " + c.reason, 0), 0u) << r.err;
    }
}
