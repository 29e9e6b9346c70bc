// plombira-tool's sound and music commands, run as the stage author runs them.
#include <gtest/gtest.h>

#include "../audio/audio_fixtures.h"
#include "audio/wave.h"
#include "platform/synth.h"
#include "support/support.h"

using namespace audiofixture;
using testsupport::run;
using testsupport::toolBinary;

namespace {

// The JSON goes to standard output even for a file the game cannot use. The exit code and a
// message starting with the path then tell it from a usable one.
TEST(WavInfoTool, ReportsTheFormatAndWhetherTheGameCanUseIt) {
    testsupport::TempDir dir;
    // Ten 16-bit samples give the dataSize of 20. The float file keeps the fields it was read
    // with, while the last one, whose format is not accepted, shows zero in each field.
    struct {
        std::string file;
        int exitCode;
        std::string json;
    } cases[] = {
        {wave16(1, 22050, std::vector<int16_t>(10, 3)), 0,
         R"({"usable":true,"formatTag":1,"channels":1,"sampleRate":22050,"bitsPerSample":16,"dataSize":20})"},
        // Float samples parse but the game cannot play them.
        {riff(chunk("fmt ", format(3, 2, 48000, 32)) + chunk("data", std::string(16, '\0'))), 1,
         R"({"usable":false,"formatTag":3,"channels":2,"sampleRate":48000,"bitsPerSample":32,"dataSize":16})"},
        {riff(chunk("fmt ", format(1, 1, 8000, 8, 12)) + chunk("data", "ab")), 1,
         R"({"usable":false,"formatTag":0,"channels":0,"sampleRate":0,"bitsPerSample":0,"dataSize":0})"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file("x.wsw");
        testsupport::writeFile(path, c.file);
        const testsupport::RunResult r = run({toolBinary(), "wav", "info", path, "--json"});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, c.json + "\n");
        if (c.exitCode) {
            EXPECT_EQ(r.err.rfind(path + ": ", 0), 0u) << r.err;
        }
    }
    EXPECT_EQ(run({toolBinary(), "wav", "info", dir.file("missing.wav"), "--json"}).exitCode, 1);
    // An unknown subcommand is a usage error, so 2 where the missing file gives 1.
    EXPECT_EQ(run({toolBinary(), "wav", "frobnicate"}).exitCode, 2);
}

// A file cut short would play as a shorter piece; it is refused before any soundfont is looked
// for, naming what is missing.
TEST(MusicRenderTool, ATruncatedFileIsReported) {
    testsupport::TempDir dir;
    const std::string whole = midiPiece(4, 48);
    // Builds a two-track file by hand: a 14-byte header (4 for the tag, 4 for the length, 6 of
    // data) for format 1 with 2 tracks, then the track of the one-track piece twice.
    const std::string twoTracks =
        "MThd" + be32(6) + std::string{0, 1, 0, 2, 0, 96} + whole.substr(14) + whole.substr(14);
    // Each cut falls at a chosen place. Twelve bytes end inside the header and 14 right after it.
    // Cutting twoTracks at whole.size() ends exactly after its first track. Twenty bytes more take
    // in the second track's 8-byte chunk header and 12 bytes of its events.
    const struct {
        std::string bytes;
        const char* message;
    } cases[] = {
        {whole.substr(0, whole.size() - 3), "the file ends inside track 1 of 1"},
        {whole.substr(0, 12), "not a standard MIDI file"},
        {whole.substr(0, 14), "the file ends after 0 of its 1 tracks"},
        {twoTracks.substr(0, whole.size()), "the file ends after 1 of its 2 tracks"},
        {twoTracks.substr(0, whole.size() + 20), "the file ends inside track 2 of 2"},
    };
    const std::string path = dir.file("MUSIC02.MSD");
    for (const auto& c : cases) {
        testsupport::writeFile(path, c.bytes);
        // The soundfont named here does not exist, so getting the MIDI message shows that the
        // piece is checked first.
        const testsupport::RunResult r =
            run({toolBinary(), "music", "render", path, dir.file("out.wav"), "--seconds", "1",
                 "--soundfont", dir.file("none.sf2")});
        EXPECT_EQ(r.exitCode, 1) << c.message;
        EXPECT_EQ(r.err, path + ": " + c.message + "\n");
        // A refused piece must leave no output file behind.
        EXPECT_FALSE(testsupport::fileExists(dir.file("out.wav")));
    }
}

TEST(MusicRenderTool, RendersExactlyTheAskedLengthLoopingThePiece) {
    // Rendering needs a soundfont, which a machine may not have.
    if (platform::findSoundfont().empty()) GTEST_SKIP() << "no soundfont on this machine";
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("MUSIC02.MSD"), midiPiece(2, 48));  // half a second
    const testsupport::RunResult r = run({toolBinary(), "music", "render", dir.file("MUSIC02.MSD"),
                                          dir.file("out.wav"), "--seconds", "1.5"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string out = testsupport::readFile(dir.file("out.wav"));
    WaveInfo w;
    ASSERT_TRUE(parseWave(bytes(out), out.size(), w));
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.sampleRate, 44100u);
    EXPECT_EQ(w.bitsPerSample, 16);
    // 1.5 seconds at 44100 Hz is 66150 frames of two 16-bit samples, 4 bytes each. ASSERT, because
    // peak reads samples by index and relies on this length.
    ASSERT_EQ(w.dataSize, 66150u * 4);
    // The piece sounds in each of its three plays, not only the first.
    auto peak = [&](double from, double to) {
        // Finds the loudest sample of either channel between two times. The samples are
        // interleaved, hence two for each frame, and are put together from two bytes, low byte
        // first.
        int m = 0;
        for (size_t i = size_t(from * 44100) * 2; i < size_t(to * 44100) * 2; ++i)
            m = std::max(m, std::abs(int(int16_t(w.samples[i * 2] | w.samples[i * 2 + 1] << 8))));
        return m;
    };
    // The piece lasts half a second, so plays start at 0, 0.5 and 1.0. Each window lies inside one
    // play, so sound from one cannot count for another.
    EXPECT_GT(peak(0.0, 0.4), 300);
    EXPECT_GT(peak(0.55, 0.9), 300);
    EXPECT_GT(peak(1.05, 1.4), 300);

    testsupport::writeFile(dir.file("NOT.MSD"), "RIFF....WAVE");
    EXPECT_EQ(run({toolBinary(), "music", "render", dir.file("NOT.MSD"), dir.file("o.wav"),
                   "--seconds", "1"})
                  .exitCode,
              1);
    // A length of zero and a missing length are both usage errors, though the piece itself is
    // good.
    EXPECT_EQ(run({toolBinary(), "music", "render", dir.file("MUSIC02.MSD"), dir.file("o.wav"),
                   "--seconds", "0"})
                  .exitCode,
              2);
    EXPECT_EQ(
        run({toolBinary(), "music", "render", dir.file("MUSIC02.MSD"), dir.file("o.wav")}).exitCode,
        2);
}

// A sound is measured over its sounding part: a square wave of amplitude 8192 (-12.04 dB of
// full scale) reads the same with or without the silence around it, and half as loud reads
// 6 dB lower; silence reads as such.  Pieces are rendered and their spread is reported.
TEST(MusicLoudnessTool, MeasuresSoundsOverTheirSoundingPartAndPiecesOverARender) {
    testsupport::TempDir dir;
    // 2000 samples of a wave with a period of 20, with the same number of silent samples before
    // and after. At 22050 Hz the wave lasts 2000 / 22050 = 0.091 seconds.
    auto square = [](int amplitude, size_t quiet) {
        std::vector<int16_t> s(quiet, 0);
        for (int i = 0; i < 2000; ++i) s.push_back(int16_t(i % 20 < 10 ? amplitude : -amplitude));
        s.resize(s.size() + quiet, 0);
        return s;
    };
    testsupport::writeFile(dir.file("a.wav"), wave16(1, 22050, square(8192, 0)));
    testsupport::writeFile(dir.file("b.wav"), wave16(1, 22050, square(8192, 30000)));
    // The samples are shared between two channels, so 1000 frames at 11025 Hz again last 0.091
    // seconds. An amplitude of 4096 is an eighth of full scale, -18.06 dB.
    testsupport::writeFile(dir.file("c.wav"), wave16(2, 11025, square(4096, 500)));
    // Nothing sounds here, so the length is 0 and the level is null, since silence has no finite
    // value in decibels.
    testsupport::writeFile(dir.file("d.wav"), wave16(1, 22050, std::vector<int16_t>(100, 0)));
    testsupport::RunResult r =
        run({toolBinary(), "music", "loudness", dir.file("a.wav"), dir.file("b.wav"),
             dir.file("c.wav"), dir.file("d.wav"), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "{\"files\":[{\"file\":\"" + dir.file("a.wav") +
                         "\",\"kind\":\"sound\",\"seconds\":0.091,\"rmsDb\":-12.04},"
                         "{\"file\":\"" +
                         dir.file("b.wav") +
                         "\",\"kind\":\"sound\",\"seconds\":0.091,\"rmsDb\":-12.04},"
                         "{\"file\":\"" +
                         dir.file("c.wav") +
                         "\",\"kind\":\"sound\",\"seconds\":0.091,\"rmsDb\":-18.06},"
                         "{\"file\":\"" +
                         dir.file("d.wav") +
                         "\",\"kind\":\"sound\",\"seconds\":0,\"rmsDb\":null}],"
                         "\"musicSpreadDb\":null}\n");

    // A file that is neither is named, and the others are still measured.
    testsupport::writeFile(dir.file("x.wav"), "RIFF....WAVE");
    // Without --json each file gets a line of text with rounded numbers. One bad file makes the
    // exit code 1 even though the other is measured.
    r = run({toolBinary(), "music", "loudness", dir.file("x.wav"), dir.file("a.wav")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind(dir.file("x.wav") + ": ", 0), 0u) << r.err;
    EXPECT_EQ(r.out, dir.file("a.wav") + ": -12.0 dB RMS (sound, 0.09 s sounding)\n");
    EXPECT_EQ(run({toolBinary(), "music", "loudness"}).exitCode, 2);
    EXPECT_EQ(
        run({toolBinary(), "music", "loudness", dir.file("a.wav"), "--seconds", "-1"}).exitCode, 2);

    // The skip comes only here because the checks above need no soundfont and so run on every
    // machine.
    if (platform::findSoundfont().empty()) GTEST_SKIP() << "no soundfont on this machine";
    testsupport::writeFile(dir.file("HIGH.MSD"), midiPiece(4, 48));
    testsupport::writeFile(dir.file("LOW.MSD"), midiPiece(4, 48, 48));
    r = run({toolBinary(), "music", "loudness", dir.file("HIGH.MSD"), dir.file("LOW.MSD"),
             "--seconds", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The levels depend on the soundfont, so only the form is checked: a negative level, the 2
    // seconds asked for, and a closing line for the music as a whole.
    EXPECT_NE(r.out.find(dir.file("HIGH.MSD") + ": -"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" dB RMS (music, 2.00 s)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nmusic: "), std::string::npos) << r.out;
}

}  // namespace
