// The desert, volcano and sky-fortress stages, built from the bundled content and played
// headless: each opens in automatic mode, then hands over to the player, who stands on the
// ground where the map put it.  The desert also calls the ruin-hall scene once and comes
// back, remembering in a global variable that it did; a death after one of the desert's or
// the volcano's lanterns starts the stage again there; the volcano's raft carries the
// courier over the lava; the fortress brings its warden in and counts its hits on a gauge.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/support.h"

namespace {

using testsupport::jsonNumber;

std::string jsonText(const std::string& json, const std::string& key) {
    size_t at = json.find("\"" + key + "\":\"");
    if (at == std::string::npos) return {};
    at += key.size() + 4;
    return json.substr(at, json.find('"', at) - at);
}

// Whether the screenshot has a white pixel inside the box: the heads-up display's "SCORE"
// caption is white, the desert sky behind it never is.
bool whiteIn(const std::string& pngPath, int x0, int y0, int x1, int y1) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, pngPath.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
    for (int y = y0; y < y1 && y < int(image.height); ++y)
        for (int x = x0; x < x1 && x < int(image.width); ++x) {
            const uint8_t* px = &rgb[(size_t(y) * image.width + size_t(x)) * 3];
            if (px[0] >= 0xF8 && px[1] >= 0xFC && px[2] >= 0xF8) return true;
        }
    return false;
}

struct Stage {
    const char* project;
    const char* music;
    const char* back;  // back picture file in DATA/
    int playerY;       // the ground line the player starts on
    int handOver;      // passes after which the player must have control
};

class StagesB : public ::testing::TestWithParam<Stage> {
  protected:
    // One build of the content for every test of this file.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<testsupport::TempDir>();
        built_ = testsupport::run({testsupport::toolBinary(), "build",
                                   testsupport::sourceDir() + "/content", dir_->file("data")});
    }
    static void TearDownTestSuite() { dir_.reset(); }

    static std::string play(const std::string& project, int passes,
                            const std::string& data = "data", const std::string& input = "") {
        std::string state = dir_->file(data + project + "." + std::to_string(passes) + ".json");
        std::vector<std::string> argv{testsupport::gameBinary(),
                                      "--headless",
                                      "--data",
                                      dir_->file(data),
                                      "--config-dir",
                                      dir_->file("cfg"),
                                      "--project",
                                      project,
                                      "--passes",
                                      std::to_string(passes),
                                      "--state-json",
                                      state};
        if (!input.empty()) {
            argv.push_back("--input");
            argv.push_back(input);
        }
        auto r = testsupport::run(argv);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return testsupport::readFile(state);
    }

    static std::unique_ptr<testsupport::TempDir> dir_;
    static testsupport::RunResult built_;
};
std::unique_ptr<testsupport::TempDir> StagesB::dir_;
testsupport::RunResult StagesB::built_;

TEST_P(StagesB, OpensInAutomaticModeThenThePlayerStandsOnTheGround) {
    const Stage& s = GetParam();
    ASSERT_EQ(built_.exitCode, 0) << built_.err;
    EXPECT_TRUE(testsupport::fileExists(dir_->file(std::string("data/music/") + s.music)))
        << s.music;
    EXPECT_TRUE(testsupport::fileExists(dir_->file(std::string("data/DATA/") + s.back))) << s.back;

    std::string early = play(s.project, 60);
    size_t script = early.find("\"script\":");
    EXPECT_EQ(jsonNumber(early, "manualMode", script), 0);
    EXPECT_EQ(jsonNumber(early, "frameRate", script), 60);

    std::string late = play(s.project, s.handOver);
    script = late.find("\"script\":");
    EXPECT_EQ(jsonText(late, "currentProject"), s.project);
    EXPECT_EQ(jsonNumber(late, "projectDepth"), 0);
    EXPECT_EQ(jsonNumber(late, "manualMode", script), 1);
    EXPECT_EQ(jsonNumber(late, "stageCleared"), 0);
    size_t player = late.find("\"objects\":");
    EXPECT_EQ(jsonNumber(late, "kind", player), 1);
    EXPECT_EQ(jsonNumber(late, "y", player), s.playerY);
    EXPECT_EQ(jsonNumber(late, "airborne", player), 0);
    EXPECT_EQ(jsonNumber(late, "energy", player), 100);
    EXPECT_EQ(jsonNumber(late, "hitState", player), 0);
    EXPECT_NE(late.find("\"kind\":300"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Bundled, StagesB,
    ::testing::Values(Stage{"STAGE01.PRJ", "MUSIC01.MSD", "DESERTSK.HDR", 511, 700},
                      Stage{"STAGE03.PRJ", "MUSIC03.MSD", "VOLCANBK.HDR", 511, 400},
                      Stage{"STAGE07.PRJ", "MUSIC05.MSD", "FORTSKY.HDR", 511, 700}),
    [](const auto& info) { return std::string(info.param.project).substr(0, 7); });

// The desert's opening looks into the ruin hall (a called project) and returns to the stage,
// setting global 1; the caller's objects come back as they were.
TEST_F(StagesB, TheDesertCallsTheRuinHallOnceAndComesBack) {
    ASSERT_EQ(built_.exitCode, 0) << built_.err;
    std::string inHall = play("STAGE01.PRJ", 60);
    EXPECT_EQ(jsonText(inHall, "currentProject"), "RUINSIN.PRJ");
    EXPECT_EQ(jsonNumber(inHall, "projectDepth"), 1);
    EXPECT_EQ(inHall.find("\"globals\":{\"1\""), std::string::npos);

    // The call empties every sprite slot, the driver's text set in slot 99 too; the desert
    // lists it again, so its heads-up display is back once the hall has returned.
    const std::string shot = dir_->file("desert.png");
    auto r = testsupport::run({testsupport::gameBinary(), "--headless", "--data",
                               dir_->file("data"), "--config-dir", dir_->file("cfg"), "--project",
                               "STAGE01.PRJ", "--passes", "700", "--screenshot", shot});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(whiteIn(shot, 60, 6, 160, 30));

    std::string back = play("STAGE01.PRJ", 700);
    EXPECT_EQ(jsonText(back, "currentProject"), "STAGE01.PRJ");
    EXPECT_EQ(jsonNumber(back, "1", back.find("\"globals\":")), 1);
    size_t player = back.find("\"objects\":");
    EXPECT_EQ(jsonNumber(back, "x", player), 80);
    EXPECT_NE(back.find("\"kind\":250"), std::string::npos);
}

// A death after a lantern starts the stage again at it: the script finds the stage's number
// in global 500 and the lantern in global 500 + N, skips the opening and hands the courier
// over at the lantern with the camera on it and the lanterns passed lit.  The content is
// copied with the courier starting just before the desert's second and the volcano's third
// lantern; it touches it and walks into the nearest pit.
TEST_F(StagesB, ADeathAfterALanternStartsTheStageAgainThere) {
    namespace fs = std::filesystem;
    ASSERT_EQ(built_.exitCode, 0) << built_.err;
    struct Case {
        const char* project;
        const char* grid;
        const char* start;  // the courier's record in the copied map
        const char* keys;
        const char* global;  // 500 + the stage's table number
        int checkpoint;      // the lantern passed, counted from 1
        int checkpointX;
    };
    const Case cases[] = {
        {"STAGE01.PRJ", "stage01", "object kind=1 x=6250 y=511",
         "13000 RIGHT down\n14200 RIGHT up\n", "505", 2, 6280},
        {"STAGE03.PRJ", "stage03", "object kind=1 x=7740 y=511",
         "8000 RIGHT down\n8250 RIGHT up\n8300 LEFT down\n10900 LEFT up\n", "506", 3, 7784},
    };
    const std::string content = dir_->file("lantern-content");
    fs::copy(testsupport::sourceDir() + "/content", content, fs::copy_options::recursive);
    for (const Case& c : cases) {
        const std::string path = content + "/maps/" + c.grid + ".grid";
        std::string grid = testsupport::readFile(path);
        const std::string start = "object kind=1 x=80 y=511";
        size_t at = grid.find(start);
        ASSERT_NE(at, std::string::npos) << c.grid;
        grid.replace(at, start.size(), c.start);
        testsupport::writeFile(path, grid);
    }
    auto built =
        testsupport::run({testsupport::toolBinary(), "build", content, dir_->file("lantern-data")});
    ASSERT_EQ(built.exitCode, 0) << built.err;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.project);
        const std::string keys = dir_->file(std::string(c.grid) + "-lantern.txt");
        testsupport::writeFile(keys, c.keys);
        std::string json = play(c.project, 1000, "lantern-data", keys);
        EXPECT_EQ(jsonNumber(json, "lives"), 2);
        EXPECT_EQ(jsonNumber(json, "stageCleared"), 0);
        EXPECT_EQ(jsonNumber(json, "manualMode", json.find("\"script\":")), 1);
        EXPECT_EQ(jsonNumber(json, c.global, json.find("\"globals\":")), c.checkpoint);
        size_t player = json.find("\"objects\":");
        EXPECT_EQ(jsonNumber(json, "x", player), c.checkpointX);
        EXPECT_EQ(jsonNumber(json, "y", player), 511);
        EXPECT_EQ(jsonNumber(json, "x", json.find("\"camera\":")), c.checkpointX - 200);
        int lit = 0;
        for (size_t k = json.find("\"kind\":350"); k != std::string::npos;
             k = json.find("\"kind\":350", k + 1))
            lit += jsonNumber(json, "step", k) == 1;
        EXPECT_EQ(lit, c.checkpoint);
    }
}

// The volcano's lava is crossed on basalt rafts: a courier standing on the one over the
// first lava pit is carried to its far end without sinking.  The content is copied with the
// courier starting on that raft.
TEST_F(StagesB, TheVolcanoRaftCarriesTheCourierOverTheLava) {
    namespace fs = std::filesystem;
    ASSERT_EQ(built_.exitCode, 0) << built_.err;
    const std::string content = dir_->file("raft-content");
    fs::copy(testsupport::sourceDir() + "/content", content, fs::copy_options::recursive);
    std::string grid = testsupport::readFile(content + "/maps/stage03.grid");
    const std::string raft = "object kind=330 x=4313 y=512";
    ASSERT_NE(grid.find(raft), std::string::npos);
    const std::string start = "object kind=1 x=80 y=511";
    size_t at = grid.find(start);
    ASSERT_NE(at, std::string::npos);
    grid.replace(at, start.size(), "object kind=1 x=4313 y=511");
    testsupport::writeFile(content + "/maps/stage03.grid", grid);
    auto built =
        testsupport::run({testsupport::toolBinary(), "build", content, dir_->file("raft-data")});
    ASSERT_EQ(built.exitCode, 0) << built.err;

    // The raft shuttles 2 pixels a pass between the pit's edges (x 4288 to 4480) and waits
    // 20 passes at each end; after 80 passes it waits at the far end with the courier on it.
    std::string json = play("STAGE03.PRJ", 80, "raft-data");
    size_t player = json.find("\"objects\":");
    EXPECT_EQ(jsonNumber(json, "x", player), 4455);
    EXPECT_EQ(jsonNumber(json, "y", player), 511);
    EXPECT_EQ(jsonNumber(json, "airborne", player), 0);
    EXPECT_EQ(jsonNumber(json, "lives"), 3);
}

// A script variable's value from the state dump ({"name":"rc","value":3}), or -1.
int scriptVariable(const std::string& json, const std::string& name) {
    const std::string key = "{\"name\":\"" + name + "\",\"value\":";
    size_t at = json.find(key);
    if (at == std::string::npos) return -1;
    return std::stoi(json.substr(at + key.size()));
}

// The warden waits out of sight above its hall; when the courier drops into the hall the
// script takes control, settles the view on the hall, brings the warden down (it is record 1)
// and hands the fight to the player.  The content is copied with the courier starting on the
// gate walk, just short of the drop.
TEST_F(StagesB, TheWardenComesDownInItsHallAndItsDefeatClearsTheStage) {
    namespace fs = std::filesystem;
    ASSERT_EQ(built_.exitCode, 0) << built_.err;
    const std::string content = dir_->file("hall-content");
    fs::copy(testsupport::sourceDir() + "/content", content, fs::copy_options::recursive);
    std::string grid = testsupport::readFile(content + "/maps/stage07.grid");
    const std::string start = "object kind=1 x=80 y=511";
    size_t at = grid.find(start);
    ASSERT_NE(at, std::string::npos);
    grid.replace(at, start.size(), "object kind=1 x=6600 y=431");
    testsupport::writeFile(content + "/maps/stage07.grid", grid);
    auto built =
        testsupport::run({testsupport::toolBinary(), "build", content, dir_->file("hall-data")});
    ASSERT_EQ(built.exitCode, 0) << built.err;

    // Walk off the gate's ledge, then fire, hop and now and then throw a bomb.
    std::string events = "7000 RIGHT down\n8000 RIGHT up\n";
    for (int t = 9000, i = 0; t < 200000; t += 250, ++i) {
        const char* key = i % 16 == 5 ? " SPACE" : " MENU";
        events += std::to_string(t) + key + " down\n" + std::to_string(t + 80) + key + " up\n";
        if (i % 4 == 0)
            events += std::to_string(t + 100) + " CONTROL down\n" + std::to_string(t + 180) +
                      " CONTROL up\n";
    }
    const std::string keys = dir_->file("fight.txt");
    testsupport::writeFile(keys, events);

    std::string waiting = play("STAGE07.PRJ", 300, "hall-data", keys);
    size_t warden = waiting.find("\"kind\":110");
    ASSERT_NE(warden, std::string::npos);
    EXPECT_EQ(jsonNumber(waiting, "y", warden), -300);

    std::string entering = play("STAGE07.PRJ", 560, "hall-data", keys);
    EXPECT_EQ(jsonNumber(entering, "manualMode", entering.find("\"script\":")), 0);
    EXPECT_EQ(jsonNumber(entering, "x", entering.find("\"camera\":")), 6720);
    warden = entering.find("\"kind\":110");
    EXPECT_GT(jsonNumber(entering, "y", warden), -300);
    EXPECT_LT(jsonNumber(entering, "y", warden), 400);

    // The fight: the camera stays on the hall, and the gauge (record 2, kind 270) shows the
    // hits the script has counted from the warden's recoils, each worth 2 of its 84 energy
    // (a bomb 12).  Between recoils (the script's run counter rc at 0) the count is exact;
    // during one the hit is counted at its start and the energy taken at its end.
    bool sawPhase2 = false;
    for (int passes : {900, 1300, 1700, 2100, 2500}) {
        std::string fight = play("STAGE07.PRJ", passes, "hall-data", keys);
        SCOPED_TRACE(passes);
        EXPECT_EQ(jsonNumber(fight, "manualMode", fight.find("\"script\":")), 1);
        EXPECT_EQ(jsonNumber(fight, "x", fight.find("\"camera\":")), 6720);
        warden = fight.find("\"kind\":110");
        ASSERT_NE(warden, std::string::npos);
        const int energy = jsonNumber(fight, "energy", warden);
        const int wx = jsonNumber(fight, "x", warden);
        EXPECT_GE(wx, 6810);
        EXPECT_LE(wx, 7290 + 4);
        const int gauge = jsonNumber(fight, "step", fight.find("\"kind\":270"));
        EXPECT_EQ(gauge, scriptVariable(fight, "hits"));
        // The script's variables are those of its last pass, before this pass's update.
        if (scriptVariable(fight, "rc") == 0) {
            EXPECT_EQ(2 * gauge, 84 - energy);
        } else {
            EXPECT_GE(2 * gauge, 84 - energy);
            EXPECT_LE(2 * gauge, 84 - energy + 12);
        }
        // The phase follows the count: 2 from 14 hits, 3 from 28.
        EXPECT_EQ(scriptVariable(fight, "phase"), gauge >= 28 ? 3 : gauge >= 14 ? 2 : 1);
        sawPhase2 = sawPhase2 || gauge >= 14;
    }
    EXPECT_TRUE(sawPhase2);

    // The recorded clear of the whole stage leaves bombs lying on the hall's floor while the
    // courier's shots hit the warden: the gauge still counts only what the warden lost (a
    // bomb's 10 show once its recoil begins, two passes after the blast).
    const std::string clearKeys = testsupport::sourceDir() + "/tests/e2e/inputs/stage7.keys";
    for (int passes = 2600; passes <= 3800; passes += 150) {
        SCOPED_TRACE(passes);
        const std::string state = dir_->file("clear" + std::to_string(passes) + ".json");
        auto r = testsupport::run({testsupport::gameBinary(), "--headless", "--data",
                                   dir_->file("data"), "--config-dir", dir_->file("cfg"),
                                   "--project", "STAGE07.PRJ", "--stage", "7", "--input", clearKeys,
                                   "--passes", std::to_string(passes), "--state-json", state});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string json = testsupport::readFile(state);
        warden = json.find("\"kind\":110");
        ASSERT_NE(warden, std::string::npos);
        const int lost = 84 - jsonNumber(json, "energy", warden);
        const int gauge = jsonNumber(json, "step", json.find("\"kind\":270"));
        EXPECT_GE(2 * gauge, lost - 10);
        EXPECT_LE(2 * gauge, lost + 12);
    }

    // The warden's defeat scores 10000 and clears the stage, which ends a previewed run
    // (exit 1); the gauge is empty.
    const std::string state = dir_->file("won.json");
    auto won = testsupport::run({testsupport::gameBinary(), "--headless", "--data",
                                 dir_->file("hall-data"), "--config-dir", dir_->file("cfg"),
                                 "--project", "STAGE07.PRJ", "--input", keys, "--passes", "8000",
                                 "--state-json", state});
    EXPECT_EQ(won.exitCode, 1) << won.err;
    std::string end = testsupport::readFile(state);
    EXPECT_EQ(jsonNumber(end, "stageCleared"), 1);
    EXPECT_GE(jsonNumber(end, "score"), 10000);
    EXPECT_EQ(jsonNumber(end, "gameOver"), 0);
    warden = end.find("\"kind\":110");
    ASSERT_NE(warden, std::string::npos);  // destroyed, removed at its next visit
    EXPECT_EQ(jsonNumber(end, "removeFlag", warden), 1);
    EXPECT_EQ(jsonNumber(end, "step", end.find("\"kind\":270")), 42);

    // Played from the load screen as the table's stage 7 (the saved best stage), the same
    // fight completes the game: the driver shows the ending, Enter leaves it, and the title's
    // exit ends the program with the run's end in the state.
    std::string game =
        "1700 DOWN down\n1750 DOWN up\n1900 RETURN down\n2000 RETURN up\n"
        "6500 RETURN down\n6600 RETURN up\n14000 RIGHT down\n15000 RIGHT up\n";
    for (int t = 17000, i = 0; t < 85000; t += 250, ++i) {
        const char* key = i % 16 == 5 ? " SPACE" : " MENU";
        game += std::to_string(t) + key + " down\n" + std::to_string(t + 80) + key + " up\n";
        if (i % 4 == 0)
            game += std::to_string(t + 100) + " CONTROL down\n" + std::to_string(t + 180) +
                    " CONTROL up\n";
    }
    game +=
        "100000 RETURN down\n100100 RETURN up\n108000 DOWN down\n108050 DOWN up\n"
        "108200 DOWN down\n108250 DOWN up\n108400 DOWN down\n108450 DOWN up\n"
        "108600 RETURN down\n108700 RETURN up\n";
    const std::string gameKeys = dir_->file("game.txt");
    testsupport::writeFile(gameKeys, game);
    const std::string saved = dir_->file("saved");
    fs::create_directories(saved);
    testsupport::writeFile(saved + "/vemto.cfg", "7");
    const std::string finalState = dir_->file("final.json");
    auto finished = testsupport::run({testsupport::gameBinary(), "--headless", "--data",
                                      dir_->file("hall-data"), "--config-dir", saved, "--input",
                                      gameKeys, "--passes", "20000", "--state-json", finalState});
    EXPECT_EQ(finished.exitCode, 1) << finished.err;  // the title's exit
    std::string last = testsupport::readFile(finalState);
    EXPECT_EQ(jsonText(last, "currentProject"), "STAGE07.PRJ");
    EXPECT_EQ(jsonNumber(last, "gameComplete"), 1);
    EXPECT_EQ(jsonNumber(last, "stageCleared"), 1);
    EXPECT_GE(jsonNumber(last, "score"), 10000);
}

}  // namespace
