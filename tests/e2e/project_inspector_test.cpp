// plombira-tool project info: every field a project file holds, as the game would read it.
#include <gtest/gtest.h>

#include <string>

#include "support/project_builder.h"
#include "support/support.h"

namespace testsupport {
namespace {

// Builds a project file in memory, writes it to a temporary directory, runs the tool's "project
// info --json" on it and compares the printed text with what was put in. The first case sets many
// record fields to known values and looks for each one in the output. The second feeds a file cut
// off in the middle and then a path that does not exist, and checks the exit code and the error
// line along with whatever could still be read.
TEST(ProjectInspector, PrintsEveryNamedFieldOfEveryRecordAndTheScriptAsUtf8) {
    TempDir dir;
    ProjectBuilder p;
    p.tileSet = "MEADOW.TIL";
    p.tileMap = "MEADOW.MAP";
    p.spriteSets = {"HERO.SPR", "FX.SPR"};
    RecordBytes r = placedRecord(10, 1, 120.5, 300, 2, 3, 1);
    // This one table drives both the writing of the record and the search of the output, so a new
    // row is tested both ways. Values are kept as double for both kinds of field; the integers
    // here are small enough to be held exactly.
    const struct {
        const char* name;
        int offset;
        bool isDouble;
        double value;
    } fields[] = {
        {"boxLeft", rec::boxLeft, false, 41},
        {"boxTop", 44, false, 42},
        {"boxRight", 48, false, 43},
        {"boxBottom", 52, false, 44},
        {"rangeLeft", rec::rangeLeft, false, 50},
        {"rangeTop", rec::rangeTop, false, 51},
        {"rangeRight", rec::rangeRight, false, 52},
        {"rangeBottom", rec::rangeBottom, false, 53},
        {"animTimer", rec::animTimer, true, 6},
        {"stateTimer", rec::stateTimer, true, 7},
        {"airborne", rec::airborne, true, 1},
        {"verticalSpeed", rec::verticalSpeed, true, -2.5},
        {"mode", rec::mode, false, 61},
        {"attribute", rec::attribute, false, 2},
        {"param", rec::param, false, 63},
        {"moveX", rec::moveX, false, -4},
        {"hitState", rec::hitState, false, 1},
        {"removeFlag", rec::removeFlag, false, 1},
        {"counter", rec::counter, false, 49},
        {"aux", rec::aux, false, 65},
        {"lifeTimer", rec::lifeTimer, true, 8},
        {"contactDamage", rec::contactDamage, true, 9.5},
        {"touching", rec::touching, false, 1},
        {"animMode", rec::animMode, false, 100},
    };
    // isDouble picks the setter, because the two kinds are stored differently in the record.
    for (const auto& f : fields) {
        if (f.isDouble)
            r.setDouble(f.offset, f.value);
        else
            r.setInt(f.offset, static_cast<int32_t>(f.value));
    }
    p.records = {r, placedRecord(250, 3, 1000, 64)};
    p.script = scriptText("변수 a\n말하기(\"안녕 하세요\", 끝)\n");
    p.terrainLayer = 1;
    p.palette = "SUN.PLT";
    writeFile(dir.file("MEADOW.PRJ"), p.bytes());

    RunResult run =
        testsupport::run({toolBinary(), "project", "info", dir.file("MEADOW.PRJ"), "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string& out = run.out;
    // rfind with position 0 can only match at the very start, so a result of 0 means the output
    // begins with this text.
    EXPECT_EQ(out.rfind("{\"tileSet\":\"MEADOW.TIL\",\"tileMap\":\"MEADOW.MAP\","
                        "\"spriteSets\":[\"HERO.SPR\",\"FX.SPR\"],\"objects\":[{\"kind\":10,"
                        "\"spriteSet\":1,\"frame\":3,\"x\":120.5,\"y\":300,",
                        0),
              0u)
        << out;
    // %g drops trailing zeros, so 6 is looked for as "airborne"-style plain digits, like 1, and
    // -2.5 stays -2.5. The comma keeps a value from matching a longer one: 5 would not pass for
    // 50.
    for (const auto& f : fields) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "\"%s\":%g,", f.name, f.value);
        // animMode is expected last in its object, so a closing brace follows it instead of a
        // comma.
        if (std::string(f.name) == "animMode")
            std::snprintf(expected, sizeof expected, "\"animMode\":100}");
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\n" << out;
    }
    EXPECT_NE(out.find("\"action\":2,\"step\":3,"), std::string::npos);
    EXPECT_NE(out.find("\"energy\":100,"), std::string::npos);
    EXPECT_NE(out.find("\"visible\":1,"), std::string::npos);
    EXPECT_NE(out.find("\"facing\":1,"), std::string::npos);
    EXPECT_NE(out.find("{\"kind\":250,\"spriteSet\":3,\"frame\":0,\"x\":1000,\"y\":64,"),
              std::string::npos);
    // The script was given with bare \n but is expected with \r\n, and its quotes come out escaped
    // for JSON while the Korean text stays as UTF-8.
    EXPECT_NE(out.find("],\"script\":\"변수 a\\r\\n말하기(\\\"안녕 하세요\\\", 끝)\\r\\n\","
                       "\"terrainLayer\":1,\"palette\":\"SUN.PLT\"}\n"),
              std::string::npos)
        << out;
}

TEST(ProjectInspector, AShortFileShowsWhatItHoldsAndFailsWithItsReason) {
    TempDir dir;
    ProjectBuilder p;
    p.records = {placedRecord(1, 0, 5, 5), placedRecord(2, 0, 6, 6)};
    std::string bytes = p.bytes();
    // The sum is 294 bytes, which keeps the first record whole and ends inside the second.
    writeFile(dir.file("CUT.PRJ"), bytes.substr(0, 28 + 4 + 4 + 248 + 10));

    RunResult run =
        testsupport::run({toolBinary(), "project", "info", dir.file("CUT.PRJ"), "--json"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, dir.file("CUT.PRJ") +
                           ": file ends inside the object records (the game loads what comes "
                           "before)\n");
    // The failing run still prints its JSON: the complete record is listed, the partial one is
    // left out, and what would follow the cut shows an empty script, a null terrain layer and the
    // STANDARD.PLT palette.
    EXPECT_NE(run.out.find("\"objects\":[{\"kind\":1,"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("\"kind\":2,"), std::string::npos);
    EXPECT_NE(run.out.find("\"script\":\"\",\"terrainLayer\":null,\"palette\":\"STANDARD.PLT\"}"),
              std::string::npos)
        << run.out;

    RunResult missing =
        testsupport::run({toolBinary(), "project", "info", dir.file("NONE.PRJ"), "--json"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, dir.file("NONE.PRJ") + ": cannot open the file\n");
}

}  // namespace
}  // namespace testsupport
