// A player's first minute: the bundled game from the title menu into the meadow, then right
// through its first sections (the signboards, the log, the step, the ditch, the stone and the
// first beetle) to the first checkpoint lantern, pressing jump and attack again and again as
// a new player does; the state dump shows where the run got to.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/support.h"

namespace {

using testsupport::jsonNumber;

using testsupport::readFile;
using testsupport::run;
using testsupport::TempDir;
using testsupport::writeFile;

int count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(Playthrough, TitleIntoTheMeadowAndOnToTheFirstLantern) {
    TempDir dir;
    auto built = run({testsupport::toolBinary(), "build", testsupport::sourceDir() + "/content",
                      dir.file("data")});
    ASSERT_EQ(built.exitCode, 0) << built.err;

    // Enter on the title's first item (start) once its menu answers; Right held from about
    // when the stage's opening hands over, jump (Ctrl) tapped now and then and attack (Alt)
    // more often.
    std::string keys = "1700 RETURN down\n1800 RETURN up\n6500 RIGHT down\n";
    for (int t = 6600; t < 20000; t += 600) {
        const std::pair<int, const char*> round[] = {{0, "CONTROL down"}, {50, "MENU down"},
                                                     {100, "CONTROL up"}, {150, "MENU up"},
                                                     {350, "MENU down"},  {450, "MENU up"}};
        for (auto [dt, key] : round) keys += std::to_string(t + dt) + " " + key + "\n";
    }
    writeFile(dir.file("keys.txt"), keys);

    auto play = [&](int passes) {
        const std::string state = dir.file("state" + std::to_string(passes) + ".json");
        auto r =
            run({testsupport::gameBinary(), "--headless", "--data", dir.file("data"),
                 "--config-dir", dir.file("cfg" + std::to_string(passes)), "--input",
                 dir.file("keys.txt"), "--passes", std::to_string(passes), "--state-json", state});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return readFile(state);
    };

    // Before the lantern: its global is still 0 (unset) and record 1 shows it dark.
    const std::string before = play(500);
    EXPECT_EQ(jsonNumber(before, "500", before.find("\"globals\":")), 1) << before;
    EXPECT_EQ(before.find("\"501\":1"), std::string::npos) << before;
    const size_t lantern0 = before.find("\"kind\":280");
    ASSERT_NE(lantern0, std::string::npos);
    EXPECT_EQ(jsonNumber(before, "step", lantern0), 0);

    const std::string json = play(760);
    EXPECT_NE(json.find("\"currentProject\":\"STAGE02.PRJ\""), std::string::npos) << json;
    EXPECT_EQ(jsonNumber(json, "stage"), 1);
    EXPECT_EQ(jsonNumber(json, "lives"), 3);
    EXPECT_EQ(jsonNumber(json, "manualMode"), 1);
    // The first beetle (of eight) was shot on the way: its score came with it.
    EXPECT_EQ(count(json, "\"kind\":10,"), 7) << json;
    EXPECT_GE(jsonNumber(json, "score"), 100);

    // The courier passed the first lantern (record 1, at x 1960): it shows lit and the stage's
    // checkpoint global says 1, so a lost life now restarts there.
    const size_t player = json.find("\"objects\":");
    ASSERT_NE(player, std::string::npos);
    EXPECT_EQ(jsonNumber(json, "kind", player), 1);
    EXPECT_GT(jsonNumber(json, "x", player), 1960) << json;
    EXPECT_GT(jsonNumber(json, "energy", player), 0);
    const size_t lantern = json.find("\"kind\":280", player);
    ASSERT_NE(lantern, std::string::npos);
    EXPECT_EQ(jsonNumber(json, "x", lantern), 1960);
    EXPECT_EQ(jsonNumber(json, "step", lantern), 1);
    EXPECT_EQ(jsonNumber(json, "501", json.find("\"globals\":")), 1) << json;
    // The camera keeps the courier left of the middle, 280 pixels in from the view's left
    // edge (the camera moves first in a pass, so a running courier is up to a step further).
    const double onScreen =
        jsonNumber(json, "x", player) - jsonNumber(json, "x", json.find("\"camera\":"));
    EXPECT_GE(onScreen, 280);
    EXPECT_LE(onScreen, 284);
}

}  // namespace
