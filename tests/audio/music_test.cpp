#include "audio/music.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "audio/mixer.h"
#include "audio/sound.h"
#include "audio_fixtures.h"
#include "platform/platform.h"
#include "platform/synth.h"
#include "support/support.h"

using namespace audiofixture;

namespace {

// The music state machine, rendered offline through the real synthesiser.  Needs a General
// MIDI soundfont on the machine; without one these tests are skipped.
class Music : public ::testing::Test {
  protected:
    void SetUp() override {
        if (platform::findSoundfont().empty()) GTEST_SKIP() << "no soundfont on this machine";
        resetMusicPlayer();
        mixer.sampleRate = 44100;
        mixer.running = 1;
        platform::takeMusicEnded();
    }
    void TearDown() override {
        resetMusicPlayer();
        mixer.running = 0;
        mixer.musicVolume = mixer.effectsVolume = 100;
        mixer.musicPaused = 0;
    }

    // Mixes up to `seconds` of audio in device-sized pieces; true when an end was signalled,
    // which is what the message pump would turn into the music-ended message.  `loud` says
    // whether anything was heard.
    bool mixUntilEnd(double seconds, bool* loud = nullptr) {
        std::vector<int16_t> out(1024 * 2);
        for (int done = 0; done < seconds * 44100; done += 1024) {
            mixAudio(out.data(), 1024);
            for (int16_t v : out)
                if (loud && (v > 200 || v < -200)) *loud = true;
            if (platform::takeMusicEnded()) return true;
        }
        return false;
    }

    // What the window procedure does with the music-ended message.
    void windowProcedureOnMusicEnded() {
        if (musicPlayer.loopMusic == 1) replayMusic();
    }

    // Four notes of a quarter second: one second of music.
    const std::string piece = midiPiece(4, 48);
};

TEST_F(Music, APieceEndsAndLoopsFromTheStart) {
    ASSERT_EQ(startMusicData(piece, 1), 1);
    EXPECT_EQ(musicPlayer.state, MusicPlaying);
    EXPECT_EQ(musicPlayer.loopMusic, 1);
    bool loud = false;
    ASSERT_TRUE(mixUntilEnd(3.0, &loud));
    EXPECT_TRUE(loud);
    EXPECT_EQ(musicPlayer.state, MusicEnded);
    // It took about the piece's length, and the end is told once.
    EXPECT_GE(musicPlayer.framesPlayed, 44100u * 9 / 10);
    EXPECT_LE(musicPlayer.framesPlayed, 44100u * 13 / 10);
    EXPECT_EQ(platform::takeMusicEnded(), 0);

    windowProcedureOnMusicEnded();
    EXPECT_EQ(musicPlayer.state, MusicPlaying);
    EXPECT_EQ(musicPlayer.framesPlayed, 0u);
    loud = false;
    EXPECT_TRUE(mixUntilEnd(3.0, &loud));
    EXPECT_TRUE(loud);
}

TEST_F(Music, WithoutLoopThePieceStaysSilentAtItsEnd) {
    ASSERT_EQ(startMusicData(piece, 0), 1);
    ASSERT_TRUE(mixUntilEnd(3.0));
    windowProcedureOnMusicEnded();
    EXPECT_EQ(musicPlayer.state, MusicEnded);
    EXPECT_FALSE(mixUntilEnd(1.0));  // the last notes die away
    bool loud = false;
    EXPECT_FALSE(mixUntilEnd(0.5, &loud));
    EXPECT_FALSE(loud);
}

TEST_F(Music, AStoppedPieceNeverRestarts) {
    ASSERT_EQ(startMusicData(piece, 1), 1);
    mixUntilEnd(0.3);
    EXPECT_EQ(stopMusic(), 1);
    EXPECT_EQ(musicPlayer.state, MusicIdle);
    bool loud = false;
    EXPECT_FALSE(mixUntilEnd(2.0, &loud));
    EXPECT_FALSE(loud);
    // A late end message finds nothing to replay.
    EXPECT_EQ(replayMusic(), 0);
    EXPECT_EQ(musicPlayer.state, MusicIdle);

    // An end already seen but not yet delivered is withdrawn by the stop.
    ASSERT_EQ(startMusicData(piece, 1), 1);
    std::vector<int16_t> out(1024 * 2);
    while (musicPlayer.state == MusicPlaying) mixAudio(out.data(), 1024);
    stopMusic();
    EXPECT_EQ(platform::takeMusicEnded(), 0);
}

TEST_F(Music, ANewPieceReplacesTheOldOneAndItsEnd) {
    ASSERT_EQ(startMusicData(piece, 1), 1);
    std::vector<int16_t> out(1024 * 2);
    while (musicPlayer.state == MusicPlaying) mixAudio(out.data(), 1024);
    // The old piece's end was seen by the mixer; a new piece starts before it is delivered.
    const std::string longer = midiPiece(8, 48, 40);
    ASSERT_EQ(startMusicData(longer, 0), 1);
    EXPECT_EQ(platform::takeMusicEnded(), 0);
    EXPECT_EQ(musicPlayer.piece, longer);
    EXPECT_EQ(musicPlayer.loopMusic, 0);
    mixAudio(out.data(), 1024);
    // Even a stale end message that slipped through does not restart the playing piece.
    EXPECT_EQ(replayMusic(), 0);
    EXPECT_EQ(musicPlayer.framesPlayed, 1024u);
    // The new piece runs its own two seconds.
    EXPECT_FALSE(mixUntilEnd(1.5));
    EXPECT_TRUE(mixUntilEnd(1.5));
}

TEST_F(Music, FailuresLeaveSilenceAndTheLoopFlag) {
    ASSERT_EQ(startMusicData(piece, 1), 1);
    EXPECT_EQ(startMusicData("not a midi file at all", 0), 0);
    EXPECT_EQ(musicPlayer.state, MusicIdle);  // the old piece was closed first
    EXPECT_EQ(musicPlayer.loopMusic, 1);
    EXPECT_EQ(startMusicData("MThd", 0), 0);
    // A MIDI header whose track is missing or cut short cannot be opened either, nor one that
    // promises fifteen tracks and holds none (the synthesiser's player never finished reading it).
    const std::string noTracks =
        std::string("MThd\0\0\0\6\0\1\0\x0f\x01\x21", 14) + std::string(64, '\xff');
    for (const std::string& broken : {piece.substr(0, 14), piece.substr(0, 26), noTracks}) {
        EXPECT_EQ(startMusicData(broken, 0), 0) << broken.size();
        EXPECT_EQ(musicPlayer.state, MusicIdle);
        EXPECT_EQ(musicPlayer.loopMusic, 1);
    }

    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("music/MUSIC02.MSD"), piece);
    platform::Options saved = platform::options(), options = saved;
    options.dataRoot = dir.path();
    platform::configure(options);
    EXPECT_EQ(startMusic("music\\MUSIC09.MSD", 0), 0);
    EXPECT_EQ(musicPlayer.state, MusicIdle);
    EXPECT_EQ(musicPlayer.loopMusic, 1);
    EXPECT_EQ(startMusic(("music\\" + std::string(300, 'x') + ".MSD").c_str(), 0), 0);
    EXPECT_EQ(startMusic("music\\music02.msd", 0), 1);
    EXPECT_EQ(musicPlayer.loopMusic, 0);
    platform::configure(saved);

    // Nothing pulls audio from the mixer: no music can play.
    mixer.running = 0;
    EXPECT_EQ(startMusicData(piece, 1), 0);
    EXPECT_EQ(musicPlayer.state, MusicIdle);
}

// The options file's two volumes: the music's scales the music bus alone, the effects' leaves
// it as it is.  Each pair hears the same opening, after the last one's reverb has died away.
TEST_F(Music, TheMusicVolumeScalesTheMusicAndTheEffectsVolumeLeavesItAlone) {
    std::vector<int16_t> out(1024 * 2);
    auto openingLevel = [&](int music, int effects) {
        stopMusic();
        for (int done = 0; done < 44100; done += 1024) mixAudio(out.data(), 1024);
        mixer.musicVolume = music;
        mixer.effectsVolume = effects;
        EXPECT_EQ(startMusicData(piece, 0), 1);
        double squares = 0;
        long samples = 0;
        for (int done = 0; done < 44100 / 2; done += 1024) {
            mixAudio(out.data(), 1024);
            for (int16_t v : out) squares += double(v) * v;
            samples += long(out.size());
        }
        return std::sqrt(squares / double(samples));
    };
    // A synthesiser fresh from opening plays its first notes a little softer: one opening
    // first, unmeasured.
    openingLevel(100, 100);
    const double full = openingLevel(100, 100);
    ASSERT_GT(full, 300.0);
    EXPECT_NEAR(openingLevel(30, 100) / full, 0.30, 0.02);
    EXPECT_NEAR(openingLevel(100, 0) / full, 1.0, 0.02);
    EXPECT_EQ(openingLevel(0, 100), 0.0);
}

// A paused stage holds its music: nothing is heard and the piece keeps its place, so after the
// pause it plays out its remaining half second rather than ending or starting again.
TEST_F(Music, PausedMusicIsSilentAndGoesOnFromWhereItStopped) {
    ASSERT_EQ(startMusicData(piece, 0), 1);
    EXPECT_FALSE(mixUntilEnd(0.5));
    const uint64_t before = musicPlayer.framesPlayed;
    mixer.musicPaused = 1;
    std::vector<int16_t> out(1024 * 2);
    int peak = 0;
    for (int done = 0; done < 2 * 44100; done += 1024) {
        mixAudio(out.data(), 1024);
        for (int16_t v : out) peak = std::max(peak, std::abs(int(v)));
    }
    EXPECT_EQ(peak, 0);
    EXPECT_EQ(musicPlayer.framesPlayed, before);
    EXPECT_EQ(platform::takeMusicEnded(), 0);

    mixer.musicPaused = 0;
    bool loud = false;
    ASSERT_TRUE(mixUntilEnd(1.5, &loud));
    EXPECT_TRUE(loud);
    EXPECT_GE(musicPlayer.framesPlayed, 44100u * 9 / 10);
    EXPECT_LE(musicPlayer.framesPlayed, 44100u * 13 / 10);
}

TEST_F(Music, AMissingSoundfontMeansNoMusicSaidOnce) {
    closeMusic();
    platform::Options saved = platform::options(), options = saved;
    options.soundfont = "/nonexistent/plombira-test.sf2";
    platform::configure(options);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(startMusicData(piece, 1), 0);
    EXPECT_EQ(startMusicData(piece, 1), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(musicPlayer.state, MusicIdle);
    platform::configure(saved);
    closeMusic();
    const std::string line = "cannot load the soundfont /nonexistent/plombira-test.sf2";
    ASSERT_NE(err.find(line), std::string::npos) << err;
    EXPECT_EQ(err.find(line), err.rfind(line)) << err;
    EXPECT_EQ(startMusicData(piece, 1), 1);  // the next start with a good soundfont plays
}

}  // namespace

namespace {

// The end of a piece crosses from the audio thread to the window procedure through the
// message pump, and a withdrawn end never arrives.
TEST(MusicEndedMessage, ThePumpDeliversASignalledEndOnce) {
    platform::Options saved = platform::options(), options = saved;
    options.headless = true;
    platform::configure(options);
    platform::Message m;
    while (platform::peekMessage()) platform::getMessage(m);  // whatever earlier tests left

    platform::signalMusicEnded();
    ASSERT_EQ(platform::peekMessage(), 1);
    ASSERT_EQ(platform::getMessage(m), 1);
    EXPECT_EQ(m.type, platform::MessageMusicEnded);
    EXPECT_EQ(m.param, platform::kMusicNotifySuccessful);
    EXPECT_EQ(platform::peekMessage(), 0);

    platform::signalMusicEnded();
    platform::withdrawMusicEnded();
    EXPECT_EQ(platform::peekMessage(), 0);
    platform::configure(saved);
}

}  // namespace

namespace {

TEST(SoundfontSearch, OptionThenEnvironmentListThenTheSystem) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("a.sf2"), "x");
    testsupport::writeFile(dir.file("b.sf2"), "x");
    const char* oldEnv = std::getenv("SDL_SOUNDFONTS");
    const std::string savedEnv = oldEnv ? oldEnv : "";
    platform::Options saved = platform::options(), options = saved;

    options.soundfont = "";
    platform::configure(options);
    ::unsetenv("SDL_SOUNDFONTS");
    const std::string system = platform::findSoundfont();  // whatever this machine has, or ""
    const std::string missing = dir.file("none.sf2");
    struct {
        std::string option, env, expected;
    } cases[] = {
        {dir.file("a.sf2"), dir.file("b.sf2"), dir.file("a.sf2")},  // the option wins
        {"", missing + ";" + dir.file("b.sf2") + ":" + dir.file("a.sf2"), dir.file("b.sf2")},
        {"", missing + ":" + dir.path(), system},  // a directory is not a soundfont
        {"", "", system},
    };
    for (const auto& c : cases) {
        options.soundfont = c.option;
        platform::configure(options);
        ::setenv("SDL_SOUNDFONTS", c.env.c_str(), 1);
        EXPECT_EQ(platform::findSoundfont(), c.expected) << c.option << " | " << c.env;
    }
    platform::configure(saved);
    if (oldEnv)
        ::setenv("SDL_SOUNDFONTS", savedEnv.c_str(), 1);
    else
        ::unsetenv("SDL_SOUNDFONTS");
}

}  // namespace

// Fifteen channels at full volume, each a four-note chord at full velocity, struck again every
// quarter second: far denser than a real arrangement, which is the point.
std::string denseChords() {
    std::string track;
    for (int ch = 0; ch < 16; ++ch) {
        if (ch == 9) continue;
        track += delta(0) + std::string{char(0xC0 | ch), char(ch * 8 + 1)};
        track += delta(0) + std::string{char(0xB0 | ch), 7, 127};
    }
    for (int beat = 0; beat < 8; ++beat) {
        for (int ch = 0; ch < 16; ++ch) {
            if (ch == 9) continue;
            for (int k = 0; k < 4; ++k)
                track += delta(0) + std::string{char(0x90 | ch), char(36 + ch * 3 + k * 4), 127};
        }
        track += delta(24) + std::string{char(0xFF), 0x01, 0};  // an empty text event
    }
    for (int ch = 0; ch < 16; ++ch)  // all notes off, half a beat after the last chord
        if (ch != 9) track += delta(ch ? 0 : 48) + std::string{char(0xB0 | ch), 123, 0};
    track += delta(48) + std::string{char(0xFF), char(0x2F), char(0)};
    return "MThd" + be32(6) + std::string{0, 0, 0, 1, 0, 96} + "MTrk" +
           be32(uint32_t(track.size())) + track;
}

TEST_F(Music, ADensePieceNeverReachesFullScale) {
    ASSERT_EQ(startMusicData(denseChords(), 0), 1);
    std::vector<int16_t> out(1024 * 2);
    int peak = 0;
    long atFullScale = 0;
    for (int done = 0; done < 3 * 44100; done += 1024) {
        mixAudio(out.data(), 1024);
        for (int16_t v : out) {
            peak = std::max(peak, std::abs(int(v)));
            atFullScale += v >= 32767 || v <= -32768;
        }
    }
    EXPECT_EQ(atFullScale, 0);
    EXPECT_GT(peak, 24000);  // loud enough to have reached the limiter
    EXPECT_LE(peak, 32000);
}

TEST_F(Music, AnEmptyPiecePlaysAsSilenceAndAPieceShortOfTracksIsRefused) {
    const std::string end = delta(0) + std::string{char(0xFF), char(0x2F), char(0)};
    const std::string name = delta(0) + std::string{char(0xFF), 0x03, 2, 'n', 'o'};
    const std::string empty = "MThd" + be32(6) + std::string{0, 1, 0, 2, 0, 96} + "MTrk" +
                              be32(uint32_t(end.size())) + end + "MTrk" +
                              be32(uint32_t(name.size() + end.size())) + name + end;
    ASSERT_EQ(startMusicData(empty, 1), 1);
    EXPECT_EQ(musicPlayer.state, MusicPlaying);
    // It never ends, so it is never replayed, and adds nothing: all that is heard is what an
    // earlier test's piece left dying away in the shared synthesiser's reverb.
    EXPECT_FALSE(mixUntilEnd(2.0));
    std::vector<int16_t> out(1024 * 2);
    int peak = 0;
    for (int done = 0; done < 44100; done += 1024) {
        mixAudio(out.data(), 1024);
        for (int16_t v : out) peak = std::max(peak, std::abs(int(v)));
    }
    EXPECT_EQ(platform::takeMusicEnded(), 0);
    EXPECT_LT(peak, 1000);
    // The same header promising a third track that is not there is no empty piece.
    std::string short3 = empty;
    short3[11] = 3;
    EXPECT_EQ(startMusicData(short3, 1), 0);
}
