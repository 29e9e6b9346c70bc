/*
 * Builds WAVE images as strings in memory, parses them and compares the converted samples with
 * worked-out values. A table of intact and damaged images drives parseWave, which fills a WaveInfo
 * whose sample pointer refers into the image, so the string has to stay unchanged while the
 * WaveInfo is in use. The conversion tests then hand that WaveInfo to convertWave with a target
 * rate and expect interleaved 16-bit stereo. One test goes through createSoundObjectFromMemory
 * instead, to see which formats load at all.
 */
#include "audio/wave.h"

#include <gtest/gtest.h>

#include "audio/sound.h"
#include "audio_fixtures.h"

using namespace audiofixture;

namespace {

const std::string kFmt = chunk("fmt ", format(1, 1, 22050, 16));
// Four 16-bit samples make 8 bytes, the dataSize expected wherever this chunk is accepted.
const std::string kData = chunk("data", pcm16({1, 2, 3, 4}));

// The RIFF and chunk lengths stay as written, so they promise more bytes than are left. `cut` must
// not exceed the file size, or the unsigned subtraction wraps and nothing is cut.
std::string truncated(const std::string& file, size_t cut) {
    return file.substr(0, file.size() - cut);
}

// `name` becomes part of the test's name, so it has to be unique and made of letters, digits and
// underscores.
struct ParseCase {
    const char* name;
    std::string file;
    bool ok;
    uint32_t dataSize;  // when ok
};

class ParseWave : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseWave, AcceptsOrRejects) {
    const ParseCase& c = GetParam();
    WaveInfo w;
    const char* reason = nullptr;
    const bool ok = parseWave(bytes(c.file), c.file.size(), w, &reason);
    // Stops here on a mismatch, so the checks below never read a WaveInfo from a parse that went
    // the wrong way.
    ASSERT_EQ(ok, c.ok) << (reason ? reason : "");
    if (ok) {
        EXPECT_EQ(w.dataSize, c.dataSize);
        // The samples point at the data chunk's contents inside the image.
        ASSERT_GE(w.samples, bytes(c.file));
        // Equality is allowed: in fmt_then_data the 8 sample bytes end exactly where the image
        // ends.
        ASSERT_LE(w.samples + w.dataSize, bytes(c.file) + c.file.size());
    } else {
        EXPECT_NE(reason, nullptr);
    }
}

// Has to stay below kFmt and kData, since constants in one source file are initialised from top to
// bottom.
const std::string kGood = riff(kFmt + kData);

// Cutting 8 + 4 bytes removes the samples and the chunk's length, leaving just the id "data". In
// data_past_riff_length the length covers "WAVE" and the fmt chunk, so the data chunk lies
// outside. In huge_skipped_chunk, 0xFFFFFFFF plus a pad byte is 0 in 32 bits; a wrapped walk would
// go on at the fmt chunk right behind the header and accept the file.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseWave,
    ::testing::Values(
        ParseCase{"fmt_then_data", kGood, true, 8},
        ParseCase{"data_before_fmt", riff(kData + kFmt), true, 8},
        ParseCase{"fmt_of_12_bytes", riff(chunk("fmt ", format(1, 1, 22050, 16, 12)) + kData),
                  false, 0},
        ParseCase{"fmt_of_14_bytes", riff(chunk("fmt ", format(1, 1, 22050, 16, 14)) + kData), true,
                  8},
        ParseCase{"odd_chunk_then_pad", riff(chunk("LIST", "abc") + kFmt + kData), true, 8},
        // Without the pad byte the next chunk header is read one byte early.
        ParseCase{"odd_chunk_without_pad", riff(chunk("LIST", "abc", false) + kFmt + kData), false,
                  0},
        ParseCase{"odd_data_chunk", riff(kFmt + chunk("data", "xyz")), true, 3},
        ParseCase{"unknown_chunks_skipped",
                  riff(chunk("fact", le32(4)) + kFmt + chunk("cue ", "") + kData), true, 8},
        ParseCase{"cut_inside_data", truncated(kGood, 3), false, 0},
        ParseCase{"cut_inside_chunk_header", truncated(riff(kFmt + kData), 8 + 4), false, 0},
        ParseCase{"header_only", kGood.substr(0, 12), false, 0},
        ParseCase{"shorter_than_header", kGood.substr(0, 10), false, 0},
        ParseCase{"empty", std::string(), false, 0},
        ParseCase{"not_riff", "RIFX" + kGood.substr(4), false, 0},
        ParseCase{"not_wave", kGood.substr(0, 8) + "AVI " + kGood.substr(12), false, 0},
        ParseCase{"no_data", riff(kFmt), false, 0}, ParseCase{"no_fmt", riff(kData), false, 0},
        // Chunks beyond the RIFF length are not part of the file.
        ParseCase{"data_past_riff_length",
                  "RIFF" + le32(4 + uint32_t(kFmt.size())) + "WAVE" + kFmt + kData, false, 0},
        // A skipped chunk claiming 4 GB must not wrap the walk round to the start.
        ParseCase{"huge_skipped_chunk",
                  "RIFF" + le32(0xFFFFFFF0u) + "WAVE" + "junk" + le32(0xFFFFFFFFu) + kFmt + kData,
                  false, 0},
        ParseCase{"huge_data_chunk", riff(kFmt + "data" + le32(0xFFFFFFFFu) + "abcd"), false, 0}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(ParseWaveFormat, ReadsTheFormatAndWorksOutBitsOfAShortFormat) {
    std::string file = riff(chunk("fmt ", format(1, 2, 11025, 8)) + chunk("data", "abcd"));
    WaveInfo w;
    ASSERT_TRUE(parseWave(bytes(file), file.size(), w));
    EXPECT_EQ(w.formatTag, 1);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.sampleRate, 11025u);
    EXPECT_EQ(w.blockAlign, 2);
    EXPECT_EQ(w.bitsPerSample, 8);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.samples), w.dataSize), "abcd");

    // The 14-byte format has no bit count; stereo with 4-byte frames is 16 bits.
    file = riff(chunk("fmt ", format(1, 2, 44100, 16, 14)) + chunk("data", "abcd"));
    // Parsed again because assigning to `file` may move its bytes, which leaves the old sample
    // pointer dangling.
    ASSERT_TRUE(parseWave(bytes(file), file.size(), w));
    EXPECT_EQ(w.formatSize, 14u);
    EXPECT_EQ(w.bitsPerSample, 16);
}

// Eight-bit samples are unsigned around 0x80, so a sample becomes (byte - 128) * 256: 0xFF gives
// 127 * 256 = 32512 and 0x40 gives -64 * 256 = -16384. Each result appears twice, for left and
// right.
TEST(ConvertWave, EightBitMonoBecomesSignedStereo) {
    // The casts are needed where char is signed, as braces refuse a narrowing 0x80 or 0xFF. The
    // braces also keep the zero byte, at which a string literal would end.
    const std::string file = riff(chunk("fmt ", format(1, 1, 44100, 8)) +
                                  chunk("data", std::string{char(0x80), char(0xFF), 0, 0x40}));
    WaveInfo w;
    ASSERT_TRUE(parseWave(bytes(file), file.size(), w));
    std::vector<int16_t> out;
    ASSERT_TRUE(convertWave(w, 44100, out));
    EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 32512, 32512, -32768, -32768, -16384, -16384}));
}

TEST(ConvertWave, SixteenBitStereoAtTheMixerRateIsCopied) {
    const std::vector<int16_t> samples{100, -100, 32767, -32768, 5, 6};
    const std::string file = wave16(2, 44100, samples);
    WaveInfo w;
    ASSERT_TRUE(parseWave(bytes(file), file.size(), w));
    std::vector<int16_t> out;
    ASSERT_TRUE(convertWave(w, 44100, out));
    EXPECT_EQ(out, samples);
}

TEST(ConvertWave, OtherRatesAreResampledLinearly) {
    const std::string file = wave16(1, 22050, {0, 1000, 2000, -2000});
    WaveInfo w;
    ASSERT_TRUE(parseWave(bytes(file), file.size(), w));
    std::vector<int16_t> out;
    ASSERT_TRUE(convertWave(w, 44100, out));
    // Twice as many frames; the new ones halfway between their neighbours, the last held.
    EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 500, 500, 1000, 1000, 1500, 1500, 2000, 2000, 0, 0,
                                         -2000, -2000, -2000, -2000}));
    // Halving the rate takes frames 0 and 2 without averaging in their neighbours. The vector
    // still holds the earlier result, so this also shows that convertWave replaces its contents
    // instead of appending.
    ASSERT_TRUE(convertWave(w, 11025, out));
    EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 2000, 2000}));
}

TEST(ConvertWave, OnlyPcmOfEightOrSixteenBitsInOneOrTwoChannelsLoads) {
    struct {
        std::string fmt;
        bool playable;
    } cases[] = {
        {format(1, 1, 8000, 16), true},   {format(1, 2, 96000, 8), true},
        {format(3, 1, 44100, 32), false},  // float
        {format(2, 1, 44100, 4), false},   // ADPCM
        {format(1, 1, 44100, 24), false}, {format(1, 3, 44100, 16), false},
        {format(1, 0, 44100, 16), false}, {format(1, 1, 0, 16), false},
    };
    // 48 bytes divide evenly into frames of 1, 2, 3, 4 and 6 bytes, so the 24-bit and
    // three-channel cases are not refused merely for a partial frame.
    for (const auto& c : cases) {
        const std::string file =
            riff(chunk("fmt ", c.fmt) + chunk("data", std::string(48, '\x10')));
        SoundObject* sound = createSoundObjectFromMemory(bytes(file), file.size(), 1);
        EXPECT_EQ(sound != nullptr, c.playable)
            << "tag " << int(uint8_t(c.fmt[0])) << " channels " << int(uint8_t(c.fmt[2]))
            << " bits " << int(uint8_t(c.fmt[14]));
        destroySoundObject(sound);
    }
}

TEST(ConvertWave, NoWholeFrameOrAnAbsurdLengthIsRefused) {
    std::vector<int16_t> out;
    std::string file = riff(chunk("fmt ", format(1, 2, 44100, 16)) + chunk("data", "ab"));
    WaveInfo w;
    ASSERT_TRUE(parseWave(bytes(file), file.size(), w));
    // Two bytes are half of a 4-byte stereo frame. The file itself parses, so the refusal has to
    // come from the conversion.
    EXPECT_FALSE(convertWave(w, 44100, out));
    // One frame a second stretched to the mixer rate would need gigabytes.
    file = riff(chunk("fmt ", format(1, 1, 1, 8)) + chunk("data", std::string(4096, '\x80')));
    ASSERT_TRUE(parseWave(bytes(file), file.size(), w));
    // 4096 one-byte frames at 1 Hz would become 4096 * 44100 = 180,633,600 frames.
    EXPECT_FALSE(convertWave(w, 44100, out));
    EXPECT_TRUE(out.empty());
}

}  // namespace
