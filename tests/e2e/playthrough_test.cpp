// A player's first minute: the bundled game from the title menu into the meadow, then right
// across its first screen, over the hill and down its far side, with scripted keys; the state
// dump shows where the run got to.
#include <gtest/gtest.h>

#include <string>

#include "support/support.h"

namespace {

using testsupport::jsonNumber;

using testsupport::readFile;
using testsupport::run;
using testsupport::TempDir;
using testsupport::writeFile;

TEST(Playthrough, TitleIntoTheMeadowAndOverTheFirstHill) {
    TempDir dir;
    auto built = run({testsupport::toolBinary(), "build", testsupport::sourceDir() + "/content",
                      dir.file("data")});
    ASSERT_EQ(built.exitCode, 0) << built.err;

    // Enter on the title's first item (start) once its menu answers, then hold Right from
    // just after the stage's opening pan has handed over.
    writeFile(dir.file("keys.txt"),
              "1700 RETURN down\n1800 RETURN up\n"
              "7500 RIGHT down\n16500 RIGHT up\n");
    const std::string state = dir.file("state.json");
    auto r = run({testsupport::gameBinary(), "--headless", "--data", dir.file("data"),
                  "--config-dir", dir.file("cfg"), "--input", dir.file("keys.txt"), "--passes",
                  "460", "--state-json", state});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string json = readFile(state);

    EXPECT_NE(json.find("\"currentProject\":\"STAGE02.PRJ\""), std::string::npos) << json;
    EXPECT_EQ(jsonNumber(json, "stage"), 1);
    EXPECT_EQ(jsonNumber(json, "lives"), 3);
    EXPECT_EQ(jsonNumber(json, "manualMode"), 1);
    // The two gems beside the start were walked through.
    EXPECT_GE(jsonNumber(json, "score"), 20);
    // The camera followed the courier past the first screen.
    EXPECT_GT(jsonNumber(json, "x", json.find("\"camera\":")), 0);

    // The courier walked up the hill's slope (it rises from x 384 to 448), across its top
    // and down the far slope, and stands on the meadow's ground line beyond it.
    const size_t player = json.find("\"objects\":");
    ASSERT_NE(player, std::string::npos);
    EXPECT_EQ(jsonNumber(json, "kind", player), 1);
    EXPECT_GT(jsonNumber(json, "x", player), 720) << json;
    EXPECT_EQ(jsonNumber(json, "y", player), 511) << json;
    EXPECT_EQ(jsonNumber(json, "airborne", player), 0);
    EXPECT_GT(jsonNumber(json, "energy", player), 0);
}

}  // namespace
