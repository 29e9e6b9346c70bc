// The content we ship builds cleanly and holds what the engine reaches by name and number:
// the stage's project and slot layout, the player's actions, TEXT.SPR's layout, the aura,
// the fixed sounds and the stage music.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "assets/images.h"
#include "assets/sprites.h"
#include "audio/wave.h"
#include "script/project.h"
#include "support/support.h"

namespace {

using Pixels = std::vector<int>;  // -1 transparent, else the 5-6-5 colour
struct Image {
    int width = 0, height = 0;
    Pixels pixels;
    int at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Frame `f` of a run-length sprite set, read the way the engine draws it.
Image frameImage(const SpriteSet& set, int f) {
    Image img{set.frameWidths[f], set.frameHeights[f], {}};
    img.pixels.assign(size_t(img.width) * size_t(img.height), -1);
    const uint8_t* p = set.frameData.data() + set.frameOffsets[f];
    size_t at = 2;
    for (int row = 0; row < (p[0] | p[1] << 8); ++row) {
        int x = 0;
        for (int k = 0, segments = p[at++]; k < segments; ++k) {
            x += (p[at] | p[at + 1] << 8) / 2;
            const int len = (p[at + 2] | p[at + 3] << 8) / 2;
            at += 4;
            for (int i = 0; i < len; ++i, at += 2, ++x)
                img.pixels[size_t(row) * size_t(img.width) + size_t(x)] = p[at] | p[at + 1] << 8;
        }
    }
    return img;
}

class BundledContent : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir = new testsupport::TempDir;
        result = new testsupport::RunResult(
            testsupport::run({testsupport::toolBinary(), "build",
                              testsupport::sourceDir() + "/content", dir->file("data")}));
    }
    static void TearDownTestSuite() {
        delete result;
        delete dir;
    }
    static std::string data(const std::string& path) {
        std::string p = dir->file("data/" + path);
        return testsupport::fileExists(p) ? testsupport::readFile(p) : std::string();
    }
    static std::unique_ptr<SpriteSet> sprites(const std::string& base) {
        auto set = std::make_unique<SpriteSet>();
        readSpriteFile(*set, data("DATA/" + base + ".SPR"), 1);
        readAnimationFile(*set, data("DATA/" + base + ".ANI"));
        readMaskFile(*set, data("DATA/" + base + ".CBM"));
        return set;
    }
    static int steps(const SpriteSet& set, int action) {
        return action < set.actionCount ? set.actions[action].length : 0;
    }
    static testsupport::TempDir* dir;
    static testsupport::RunResult* result;
};
testsupport::TempDir* BundledContent::dir = nullptr;
testsupport::RunResult* BundledContent::result = nullptr;

TEST_F(BundledContent, BuildsWithoutErrors) {
    EXPECT_EQ(result->exitCode, 0) << result->err;
    EXPECT_EQ(result->err, "");
}

TEST_F(BundledContent, FirstStageNamesItsAssetsInSlotOrder) {
    std::string prj = data("DATA/STAGE02.PRJ");
    ProjectFileContents c;
    ASSERT_TRUE(parseProjectFile(prj, c)) << c.problem;
    ASSERT_GE(c.spriteSetNames.size(), 3u);
    for (const std::string& name : {c.tileSetName, c.tileMapName})
        EXPECT_NE(data("DATA/" + name), "") << name;
    for (const std::string& name : c.spriteSetNames) EXPECT_NE(data("DATA/" + name), "") << name;
    EXPECT_EQ(c.terrainLayer, 2);
    EXPECT_GE(c.objectCount, 5);
    EXPECT_NE(data("DATA/loading.HDR"), "");
    EXPECT_EQ(data("music/MUSIC02.MSD").substr(0, 4), "MThd");
}

TEST_F(BundledContent, PlayerSetHasEveryActionOfEveryPowerLevel) {
    ProjectFileContents c;
    ASSERT_TRUE(parseProjectFile(data("DATA/STAGE02.PRJ"), c));
    std::string player = c.spriteSetNames[0];
    auto set = sprites(player.substr(0, player.find('.')));
    // idle, walk, attack, airborne, hurt, special at levels 1, 2, 3, 4 and 0
    const int levels[5][6] = {{0, 1, 2, 5, 4, 6},
                              {9, 10, 11, 12, 13, 14},
                              {15, 16, 17, 18, 19, 20},
                              {21, 22, 23, 24, 25, 26},
                              {27, 28, 29, 30, 31, 32}};
    for (const auto& level : levels) {
        for (int a : level) EXPECT_GE(steps(*set, a), 1) << "action " << a;
        EXPECT_EQ(steps(*set, level[3]), 4) << "airborne action " << level[3];
        EXPECT_GE(steps(*set, level[2]), 2) << "the attack fires on step 1";
        EXPECT_GE(steps(*set, level[5]), 2) << "the special throws on step 1";
    }
    for (int a : {3, 7, 8}) EXPECT_GE(steps(*set, a), 1) << "action " << a;
    for (int i = 0; i < set->frameCount; ++i)
        EXPECT_FALSE(set->masks[i].maskBytes.empty()) << "frame " << i;

    std::string effects = c.spriteSetNames[1];
    auto fx = sprites(effects.substr(0, effects.find('.')));
    for (int a : {1, 5, 6, 7, 8, 9, 10}) EXPECT_GE(steps(*fx, a), 1) << "effects action " << a;
}

// A shot is spawned 50 pixels above the courier's feet (x, y - 50); the effects set's step
// offsets are what make it show at his hand.  The hand is the far end of his outstretched arm
// in the attack frame that fires (level 1, step 1): every shot step must sit there, its near
// edge at the hand and its middle at the hand's height (mirroring puts it on the other side).
TEST_F(BundledContent, TheShotShowsAtTheCouriersHand) {
    auto player = sprites("PLAYER");
    const SpriteStep& attack = player->steps[player->actions[2].first + 1];
    const Image frame = frameImage(*player, attack.frame);
    const int w = frame.width;
    int handColumn = -1, handTop = -1, handBottom = -1;
    for (int c = w - 1; c >= 0 && handColumn < 0; --c)
        for (int r = 0; r < frame.height; ++r)
            if (frame.at(c, r) >= 0) {
                handColumn = c;
                if (handTop < 0) handTop = int(r);
                handBottom = int(r);
            }
    ASSERT_GE(handColumn, 0);
    // In pixels from the courier's position (his feet), as placement puts frames.
    const int handX = attack.dx + handColumn,
              handY = (attack.dy + handTop + attack.dy + handBottom) / 2;
    EXPECT_GT(handX, 0) << "the arm reaches ahead of him";

    auto fx = sprites("EFFECTS");
    for (int action = 5; action <= 10; ++action)
        for (int s = 0; s < steps(*fx, action); ++s) {
            const SpriteStep& shot = fx->steps[fx->actions[action].first + s];
            const int middle = -50 + shot.dy + fx->frameHeights[shot.frame] / 2;
            EXPECT_NEAR(middle, handY, 6) << "action " << action << " step " << s;
            EXPECT_NEAR(shot.dx, handX, 8) << "action " << action << " step " << s;
        }
}

TEST_F(BundledContent, TextAndAuraSetsFollowTheirLayouts) {
    auto text = sprites("TEXT");
    EXPECT_EQ(text->setKind, 0);  // the energy fill is cut from the sheet by its rectangle
    EXPECT_NE(
        data("DATA/" + std::string(text->imageName, 0, std::string(text->imageName).find('.')) +
             ".HDR"),
        "");
    const int expected[9] = {1, 10, 1, 10, 1, 1, 1, 2, 3};
    for (int a = 0; a < 9; ++a) EXPECT_EQ(steps(*text, a), expected[a]) << "TEXT.SPR action " << a;
    const SpriteStep& frame = text->steps[text->actions[7].first];
    const SpriteStep& fill = text->steps[text->actions[7].first + 1];
    EXPECT_GE(text->frameWidths[frame.frame], 200);
    EXPECT_EQ(text->frameWidths[fill.frame], 200);  // 2 pixels per point of energy

    auto aura = sprites("CHANGE");
    for (int a = 0; a < 3; ++a) EXPECT_GE(steps(*aura, a), 1) << "CHANGE.SPR action " << a;
}

// The courier is drawn once: the screens and the life icon reuse the player's level-0 frames
// (the look a run starts with), so each picture holds one of those frames pixel for pixel,
// at the size it has in play.  A second drawing (once blue and four times the size) fails.
TEST_F(BundledContent, TheCourierOnTheScreensAndTheLifeIconIsThePlayersOwnFrame) {
    auto player = sprites("PLAYER");
    auto frameOf = [&](int action) {
        return frameImage(*player, player->steps[player->actions[action].first].frame);
    };
    auto picture = [&](const std::string& name) {
        DecodedPicture pic;
        EXPECT_EQ(decodePicture(data("DATA/" + name), 1, pic), 1) << name;
        return Image{pic.header.width, pic.header.height,
                     Pixels(pic.pixels.begin(), pic.pixels.end())};
    };
    // Somewhere in `big`, every opaque pixel of `small` at the same place.
    auto holds = [](const Image& big, const Image& small) {
        for (int y = 0; y + small.height <= big.height; ++y)
            for (int x = 0; x + small.width <= big.width; ++x) {
                bool all = true;
                for (int j = 0; j < small.height && all; ++j)
                    for (int i = 0; i < small.width && all; ++i)
                        all = small.at(i, j) < 0 || small.at(i, j) == big.at(x + i, y + j);
                if (all) return true;
            }
        return false;
    };
    const int walk = 28, hurt = 31, idle = 27;  // level 0
    EXPECT_TRUE(holds(picture("TITLE.HDR"), frameOf(walk)));
    EXPECT_TRUE(holds(picture("loading.HDR"), frameOf(walk)));
    EXPECT_TRUE(holds(picture("CONTINUE.HDR"), frameOf(hurt)));
    EXPECT_TRUE(holds(picture("end-grp.HDR"), frameOf(idle)));

    // The life icon is a part of the idle frame, opaque where the frame is.
    auto text = sprites("TEXT");
    const Image sheet = picture("TEXT.HDR");
    const ScreenRect& r = text->frameRects[text->steps[text->actions[6].first].frame];
    Image life{r.right - r.left, r.bottom - r.top, {}};
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const int v = sheet.at(x, y);
            life.pixels.push_back(v == 0 ? -1 : v);
        }
    EXPECT_GE(life.width, 20);
    EXPECT_TRUE(holds(frameOf(idle), life));
}

// The captions, banners and menus are drawn from one font; TEXT.SPR action 9 holds it as the
// text drawer reads a character (step = code - '0', 'A' at 17).  Read from the built sheet
// as the engine reads a frame, every letter must differ from every other in enough of its
// letter pixels to be told apart at a glance: once M, N, W and H shared all but one or two
// of their 5 x 7 cells, and "MEADOW" read "HEADOW".
TEST_F(BundledContent, EveryLetterOfTheFontCanBeToldFromEveryOther) {
    auto text = sprites("TEXT");
    ASSERT_GE(steps(*text, 9), 43) << "action 9 runs from '0' to 'Z'";
    DecodedPicture sheet;
    ASSERT_EQ(decodePicture(data("DATA/TEXT.HDR"), 1, sheet), 1);
    const int sheetWidth = sheet.header.width;
    const uint16_t white = 0xFFFF;  // the letters' body; the outline and the key are not ink
    struct Glyph {
        char letter;
        std::set<std::pair<int, int>> ink;
    };
    std::vector<Glyph> glyphs;
    for (char c = 'A'; c <= 'Z'; ++c) {
        const SpriteStep& step = text->steps[text->actions[9].first + (c - '0')];
        const ScreenRect& r = text->frameRects[step.frame];
        Glyph g{c, {}};
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (sheet.pixels[size_t(y) * size_t(sheetWidth) + size_t(x)] == white)
                    g.ink.insert({x - r.left, y - r.top});
        EXPECT_GE(g.ink.size(), 20u) << c << " has hardly any ink";
        glyphs.push_back(std::move(g));
    }
    // Frames sit at their top-left corner, so letters are compared as they stand on a line.
    for (size_t i = 0; i < glyphs.size(); ++i)
        for (size_t j = i + 1; j < glyphs.size(); ++j) {
            const Glyph &a = glyphs[i], &b = glyphs[j];
            size_t differing = 0;
            for (const auto& p : a.ink) differing += b.ink.count(p) == 0;
            for (const auto& p : b.ink) differing += a.ink.count(p) == 0;
            const size_t smaller = std::min(a.ink.size(), b.ink.size());
            EXPECT_GE(differing * 10, smaller) << a.letter << " and " << b.letter << " differ in "
                                               << differing << " of " << smaller << " pixels";
        }
}

TEST_F(BundledContent, FixedSoundsAreUsableWaves) {
    for (const char* name : {"mirk.wsw", "foot.WSW", "JMP.WSW", "at01.WSW", "at02.WSW", "eats.WSW",
                             "kill.WSW", "bobom.WSW", "trans.WSW", "b-trans.WSW", "MOVE.wsw",
                             "MOVE.WAV", "CLICK.wsw", "CLICK.WAV"}) {
        std::string bytes = data(std::string("SOUND/") + name);
        WaveInfo w;
        EXPECT_TRUE(parseWave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), w))
            << name;
        EXPECT_TRUE(wavePlayable(w)) << name;
    }
}

// The levels content/README.md sets: every piece, rendered for 30 s as the game plays it,
// within 3 dB RMS of every other; the fixed and menu sounds between -20 and -16 dB RMS over
// their sounding part, a few dB above the music (-21) rather than the 10 dB they once were.
TEST_F(BundledContent, MusicAndEffectsKeepTheirLevels) {
    // The pieces are mastered with the soundfont the build installs; another General MIDI set
    // voices them at other levels (FluidR3 spreads them by more than 8 dB), which says nothing
    // about the content.
    const std::string soundfont = "/usr/share/sounds/sf2/TimGM6mb.sf2";
    if (!testsupport::fileExists(soundfont)) GTEST_SKIP() << "no " << soundfont;
    std::vector<std::string> args = {
        testsupport::toolBinary(), "music", "loudness", "--soundfont", soundfont, "--json"};
    for (const char* piece :
         {"MUSIC01", "MUSIC02", "MUSIC03", "MUSIC04", "MUSIC05", "MUSIC07", "MUSIC09"})
        args.push_back(dir->file(std::string("data/music/") + piece + ".MSD"));
    const char* sounds[] = {"mirk.wsw", "foot.WSW", "JMP.WSW",   "at01.WSW",  "at02.WSW",
                            "eats.WSW", "kill.WSW", "bobom.WSW", "trans.WSW", "b-trans.WSW",
                            "MOVE.wsw", "MOVE.WAV", "CLICK.wsw", "CLICK.WAV"};
    for (const char* sound : sounds) args.push_back(dir->file(std::string("data/SOUND/") + sound));
    const testsupport::RunResult r = testsupport::run(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // {"file":"...","kind":"music"|"sound","seconds":S,"rmsDb":D} in the order given
    std::vector<std::pair<std::string, double>> levels;
    for (size_t at = r.out.find("\"kind\":\""); at != std::string::npos;
         at = r.out.find("\"kind\":\"", at + 1)) {
        const std::string kind = r.out.substr(at + 8, 5);
        const size_t db = r.out.find("\"rmsDb\":", at);
        ASSERT_NE(db, std::string::npos);
        levels.emplace_back(kind, std::strtod(r.out.c_str() + db + 8, nullptr));
    }
    ASSERT_EQ(levels.size(), args.size() - 6);
    double low = 0, high = -200;
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(levels[i].first, "music");
        low = std::min(low, levels[i].second);
        high = std::max(high, levels[i].second);
    }
    EXPECT_LE(high - low, 3.0) << r.out;
    for (size_t i = 7; i < levels.size(); ++i) {
        EXPECT_EQ(levels[i].first, "sound");
        EXPECT_GE(levels[i].second, -20.0) << sounds[i - 7];
        EXPECT_LE(levels[i].second, -16.0) << sounds[i - 7];
    }
}

// Every pixel the bundled pictures and sprite frames hold is a colour of the master palette
// (or the colour key), so the whole game keeps one palette.
TEST_F(BundledContent, EveryPixelComesFromTheMasterPalette) {
    std::set<uint16_t> palette = {0};
    std::istringstream legend(
        testsupport::readFile(testsupport::sourceDir() + "/content/art/palette.txt"));
    std::string line;
    while (std::getline(legend, line)) {
        if (line.size() < 9 || line[0] == '#' || line[2] != '#') continue;
        unsigned v = unsigned(std::stoul(line.substr(3, 6), nullptr, 16));
        palette.insert(uint16_t((((v >> 16) & 0xFF) >> 3) << 11 | (((v >> 8) & 0xFF) >> 2) << 5 |
                                ((v & 0xFF) >> 3)));
    }
    ASSERT_GE(palette.size(), 30u);
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir->file("data/DATA"))) {
        std::string name = entry.path().filename().string();
        std::string ext = name.substr(name.find('.') + 1);
        if (ext == "HDR") {
            DecodedPicture pic;
            ASSERT_EQ(decodePicture(testsupport::readFile(entry.path().string()), 1, pic), 1)
                << name;
            for (uint16_t px : pic.pixels) ASSERT_TRUE(palette.count(px)) << name << " has " << px;
            ++checked;
        } else if (ext == "SPR") {
            auto set = sprites(name.substr(0, name.find('.')));
            if (set->setKind != 1) continue;
            // Each segment's pixels follow its skip and length words.
            for (int f = 0; f < set->frameCount; ++f) {
                const uint8_t* p = set->frameData.data() + set->frameOffsets[f];
                size_t at = 2;
                for (int row = 0; row < (p[0] | p[1] << 8); ++row) {
                    int segments = p[at++];
                    for (int k = 0; k < segments; ++k) {
                        int len = (p[at + 2] | p[at + 3] << 8) / 2;
                        at += 4;
                        for (int i = 0; i < len; ++i, at += 2)
                            ASSERT_TRUE(palette.count(uint16_t(p[at] | p[at + 1] << 8)))
                                << name << " frame " << f;
                    }
                }
            }
            ++checked;
        }
    }
    EXPECT_GE(checked, 8);
}

}  // namespace
