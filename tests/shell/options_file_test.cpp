// The options file: its defaults written on first start, what each line may say, and the
// bindings and volumes it hands on.
#include "shell/options_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../audio/audio_fixtures.h"
#include "audio/mixer.h"
#include "audio/sound.h"
#include "platform/headless/headless.h"
#include "platform/key_bits.h"
#include "platform/platform.h"
#include "support/support.h"

namespace {

using namespace testsupport;

// Each test gets its own empty temporary directory, since gtest builds a new fixture object per
// test, so no options file exists until a test or loadOptionsFile() writes one. The bindings and
// mixer volumes outlive the fixture: without the resets in TearDown(), the effects volume of 0
// that ends the last test would carry over.
class OptionsFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Options options;
        options.headless = true;
        options.configDir = config_.path();
        platform::configure(options);
        platform::headless::reset();
    }
    void TearDown() override {
        platform::resetBindings();
        platform::headless::reset();
        mixer.musicVolume = mixer.effectsVolume = 100;
        platform::configure(platform::Options{});
    }
    TempDir config_;
};

// Three sources of defaults have to agree: the text written to disk, the values a GameOptions is
// constructed with, and the platform's actionKey(). A default changed in only one of them fails
// here.
TEST_F(OptionsFileTest, FirstStartWritesEveryDefaultAndReadingItBackChangesNothing) {
    const GameOptions first = loadOptionsFile();
    const std::string text = readFile(config_.file("plombira.ini"));
    EXPECT_EQ(text, defaultOptionsText());
    for (const char* line :
         {"key.jump = CONTROL\n", "key.attack = ALT\n", "pad.confirm = START\n",
          "pad.leave = BACK\n", "music_volume = 100\n", "fullscreen = yes\n", "scale = 2\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }

    std::vector<std::string> problems;
    const GameOptions reread = parseOptions("plombira.ini", text, problems);
    EXPECT_TRUE(problems.empty());
    const GameOptions defaults;
    for (int a = 0; a < platform::ActionCount; ++a) {
        EXPECT_EQ(reread.keys[a], platform::actionKey(a));
        EXPECT_EQ(first.keys[a], defaults.keys[a]);
        EXPECT_EQ(reread.buttons[a], defaults.buttons[a]);
    }
    // A second start reads the file and leaves it as it is.
    writeFile(config_.file("plombira.ini"), "key.jump = z\n");
    // The lower-case z comes back as the key code 'Z', and the one-line file is not topped up with
    // the options it lacks.
    EXPECT_EQ(loadOptionsFile().keys[platform::ActionJump], 'Z');
    EXPECT_EQ(readFile(config_.file("plombira.ini")), "key.jump = z\n");
}

TEST_F(OptionsFileTest, EachGoodLineSetsItsOptionAndEachBadOneIsReportedWithItsNumber) {
    const std::string text =
        "# comment\n"
        "key.jump = Z   # after a value too\n"
        "pad.attack=b\n"
        "music_volume = 40\n"
        "effects_volume = 0\n"
        "fullscreen = no\n"
        "scale = 3\n"
        "\n"
        "speed = 9\n"
        "key.jump = SHIFTLOCK\n"
        "pad.special = TRIGGER\n"
        "music_volume = 101\n"
        "effects_volume = -1\n"
        "fullscreen = maybe\n"
        "scale = 9\n"
        "key.fly = A\n"
        "just words\n";
    std::vector<std::string> problems;
    const GameOptions o = parseOptions("p.ini", text, problems);
    EXPECT_EQ(o.keys[platform::ActionJump], 'Z');  // the bad line 10 did not undo line 2
    EXPECT_EQ(o.buttons[platform::ActionAttack], platform::PadB);
    EXPECT_EQ(o.buttons[platform::ActionSpecial], platform::PadY);
    EXPECT_EQ(o.musicVolume, 40);
    EXPECT_EQ(o.effectsVolume, 0);
    EXPECT_FALSE(o.fullscreen);
    EXPECT_EQ(o.scale, 3);
    const std::vector<std::string> expected = {
        "p.ini:9: unknown option \"speed\"; the default is used",
        "p.ini:10: unknown key \"SHIFTLOCK\" for key.jump; the default is used",
        "p.ini:11: unknown pad button \"TRIGGER\" for pad.special; the default is used",
        "p.ini:12: bad volume \"101\" for music_volume (0 to 100); the default is used",
        "p.ini:13: bad volume \"-1\" for effects_volume (0 to 100); the default is used",
        "p.ini:14: bad value \"maybe\" for fullscreen (yes or no); the default is used",
        "p.ini:15: bad scale \"9\" for scale (1 to 8); the default is used",
        "p.ini:16: unknown option \"key.fly\"; the default is used",
        "p.ini:17: expected `name = value`; the default is used",
    };
    // Comparing whole vectors fixes order and count: nine messages, and none for the comment, the
    // blank line or the good lines.
    EXPECT_EQ(problems, expected);
}

// The game keeps asking for an action's original key code, and the binding decides which physical
// key answers. With jump on Z, pressing Z reads as VkControl; Ctrl, now attack, reads as VkMenu.
TEST_F(OptionsFileTest, AMovedKeyReadsAsItsActionAndTheKeyItLeftIsDead) {
    GameOptions o;
    o.keys[platform::ActionJump] = 'Z';
    o.keys[platform::ActionAttack] = platform::VkControl;  // attack takes jump's old key
    applyOptions(o);
    std::string error;
    ASSERT_TRUE(platform::headless::parseInputScript(
        "keys", "0 Z down\n0 CONTROL down\n0 MENU down\n0 SPACE down\n", error))
        << error;
    EXPECT_TRUE(platform::keyIsDown(platform::VkControl));  // Z: jump
    EXPECT_TRUE(platform::keyIsDown(platform::VkMenu));     // Ctrl: attack
    EXPECT_TRUE(platform::keyIsDown(platform::VkSpace));    // untouched
    EXPECT_FALSE(platform::keyIsDown('Z'));
    EXPECT_EQ(platform::routeKey(platform::VkMenu), 0);  // Alt lost attack to Ctrl
    EXPECT_EQ(platform::boundKey(platform::ActionJump), 'Z');
    // A pad button also yields the action's original code, not its new key: PadA gives VkControl
    // although jump sits on Z.
    EXPECT_EQ(platform::padButtonKey(platform::PadA), platform::VkControl);
    EXPECT_EQ(platform::padButtonKey(platform::PadGuide), platform::VkPause);
}

TEST_F(OptionsFileTest, TheVolumesScaleTheEffectsThatPlay) {
    using namespace audiofixture;
    // Three stereo frames with opposite signs left and right, so swapped or merged channels would
    // show.
    const std::string file = wave16(2, 44100, {1000, -1000, 1000, -1000, 1000, -1000});
    SoundObject* sound = createSoundObjectFromMemory(bytes(file), file.size(), 1);
    ASSERT_NE(sound, nullptr);
    struct Case {
        int volume;
        int16_t left;
    } cases[] = {{100, 1000}, {40, 400}, {0, 0}};
    for (const Case& c : cases) {
        GameOptions o;
        o.effectsVolume = c.volume;
        applyOptions(o);
        // The cases share one sound, so it is rewound and restarted before each mix.
        sound->buffers[0].position = 0;
        sound->buffers[0].playing = 1;
        // The filler matches no expected sample, so at volume 0 the mixer has to write silence
        // rather than leave the buffer alone.
        std::vector<int16_t> out(6, 12345);
        mixAudio(out.data(), 3);
        EXPECT_EQ(out[0], c.left) << c.volume;
        EXPECT_EQ(out[1], -c.left) << c.volume;
    }
    destroySoundObject(sound);
}

}  // namespace
