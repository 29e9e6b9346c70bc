// Synthesised sounds and text scores: the WAVE files parse with the engine's own reader, the
// scores are standard MIDI files with the notes written.
#include <gtest/gtest.h>

#include "audio/wave.h"
#include "tools/content_fixture.h"

namespace {

uint32_t be32(const std::string& s, size_t at) {
    return uint32_t((uint8_t)s[at]) << 24 | uint32_t((uint8_t)s[at + 1]) << 16 |
           uint32_t((uint8_t)s[at + 2]) << 8 | uint32_t((uint8_t)s[at + 3]);
}

TEST(SoundBuild, SynthesisedAndCopiedWavesParseUnderEveryName) {
    ContentFixture f;
    f.write("sounds/s.sfx",
            "# two names, one sound\nsound JMP.WSW jmp.wav\n  wave square\n  duration 0.1\n  pitch "
            "200 800\nend\n"
            "sound COPY.WAV\n  copy JMP.src\nend\n");
    ContentFixture other;
    other.write("x.sfx", "sound A.WAV\n  wave noise\n  duration 0.05\nend\n");
    ASSERT_EQ(other.build().exitCode, 0);
    f.write("sounds/JMP.src", other.output("SOUND/A.WAV"));
    auto r = f.build();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string jmp = f.output("SOUND/JMP.WSW");
    EXPECT_EQ(jmp, f.output("SOUND/jmp.wav"));
    WaveInfo w;
    ASSERT_TRUE(parseWave(reinterpret_cast<const uint8_t*>(jmp.data()), jmp.size(), w));
    EXPECT_EQ(w.formatTag, 1);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.bitsPerSample, 16);
    EXPECT_EQ(w.dataSize, 2u * 2205u);  // 0.1 s at 22050 Hz
    // Not silent: the square wave swings both ways.
    int16_t lo = 0, hi = 0;
    for (uint32_t i = 0; i + 1 < w.dataSize; i += 2) {
        int16_t s = int16_t(w.samples[i] | (w.samples[i + 1] << 8));
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    }
    EXPECT_LT(lo, -5000);
    EXPECT_GT(hi, 5000);
    EXPECT_EQ(f.output("SOUND/COPY.WAV"), other.output("SOUND/A.WAV"));
}

// A copied file is checked with the game's wave reader: one the game could not load fails the
// build, named with the reason.
TEST(SoundBuild, CopiedWavesTheGameCannotLoadAreRefused) {
    auto wave = [](uint16_t formatTag, bool withData) {
        std::string fmt = std::string("fmt \x10\0\0\0", 8);
        const uint8_t body[16] = {
            uint8_t(formatTag), 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0};
        fmt.append(reinterpret_cast<const char*>(body), 16);
        std::string data = withData ? std::string("data\4\0\0\0\0\0\0\0", 12) : "";
        std::string riff = "WAVE" + fmt + data;
        std::string size(4, '\0');
        for (int i = 0; i < 4; ++i) size[size_t(i)] = char((riff.size() >> (8 * i)) & 0xFF);
        return "RIFF" + size + riff;
    };
    struct Case {
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"not a wave at all", "not a RIFF WAVE file"},
        {wave(1, false), "no \"data\" chunk"},
        {wave(3, true), "the game plays only 8- or 16-bit PCM waves"},
    };
    for (const Case& c : cases) {
        ContentFixture f;
        f.write("rec.wav", c.bytes);
        f.write("x.sfx", "sound A.WAV\n  copy rec.wav\nend\n");
        auto r = f.build();
        EXPECT_EQ(r.exitCode, 1) << c.reason;
        EXPECT_NE(r.err.find(f.content() + "/x.sfx:2: cannot use rec.wav: " + c.reason),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(f.output("SOUND/A.WAV"), "");
    }
    // The same file with a data chunk and PCM samples is copied as it is.
    ContentFixture f;
    f.write("rec.wav", wave(1, true));
    f.write("x.sfx", "sound A.WAV\n  copy rec.wav\nend\n");
    ASSERT_EQ(f.build().exitCode, 0);
    EXPECT_EQ(f.output("SOUND/A.WAV"), wave(1, true));
}

TEST(MusicBuild, ScoreBecomesAFormatOneMidiFile) {
    ContentFixture f;
    f.write("m.score",
            "file SONG.MSD\ntempo 120\nloop 4\n"
            "track lead channel 1 program 74\n  o4 l4 c e g >c< | [r8 c8]2 r2\n"
            "track drums channel 10\n  o2 c1 c1\n");
    auto r = f.build();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string m = f.output("music/SONG.MSD");
    ASSERT_GE(m.size(), 14u);
    EXPECT_EQ(m.substr(0, 4), "MThd");
    EXPECT_EQ(be32(m, 4), 6u);
    EXPECT_EQ(m[9], 1);   // format 1
    EXPECT_EQ(m[11], 3);  // conductor + two tracks
    EXPECT_EQ((uint8_t)m[12] << 8 | (uint8_t)m[13], 480);
    // Tempo 120 = 500000 microseconds a quarter; the loop point is marked.
    EXPECT_NE(m.find(std::string("\xFF\x51\x03\x07\xA1\x20", 6)), std::string::npos);
    EXPECT_NE(m.find("loopStart"), std::string::npos);
    EXPECT_NE(m.find(std::string("\xC0\x49", 2)), std::string::npos);  // program 74 on channel 1
    // Note-ons of the lead: c4 = 60, e 64, g 67, c5 72, then the repeated c4; drums on 10.
    std::string ons;
    for (size_t i = 0; i + 2 < m.size(); ++i)
        if ((uint8_t)m[i] == 0x90 && m[i + 2] != 0) ons += char(m[i + 1]);
    EXPECT_EQ(ons, std::string("\x3C\x40\x43\x48\x3C\x3C", 6));
    EXPECT_NE(m.find(std::string("\x99\x24", 2)), std::string::npos);
    // Every track chunk is whole and ends with end-of-track.
    size_t at = 14;
    int chunks = 0;
    while (at + 8 <= m.size()) {
        ASSERT_EQ(m.substr(at, 4), "MTrk");
        size_t len = be32(m, at + 4);
        ASSERT_LE(at + 8 + len, m.size());
        EXPECT_EQ(m.substr(at + 8 + len - 3, 3), std::string("\xFF\x2F\x00", 3));
        at += 8 + len;
        ++chunks;
    }
    EXPECT_EQ(at, m.size());
    EXPECT_EQ(chunks, 3);
}

}  // namespace
