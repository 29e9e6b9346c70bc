// The --state-json dump shows what a script computed, as UTF-8.
#include "script/project_fixture.h"
#include "shell/state_dump.h"
#include "world/player.h"

namespace testsupport {
namespace {

using StateDumpTest = ProjectTest;

// One pass runs the script, then the dump is compared in pieces. Variable b starts at 0, so taking
// 2 away shows as -2, and the globals list slot 3 alone, by its index.
TEST_F(StateDumpTest, TheDumpShowsVariablesGlobalsCameraAndTheLiveObjects) {
    RecordBytes hero = placedRecord(1, 0, 12.5, 300, 2, 1, 1);
    hero.setDouble(rec::airborne, 1).setDouble(rec::verticalSpeed, -40).setInt(rec::hitState, 2);
    // The file name is stored as a script would name it: code page 949 bytes.
    std::string cp949Name;
    ASSERT_TRUE(utf8ToCp949("장면.PRJ", cp949Name));
    writeScene(cp949Name,
               "변수 점수, b\n대입(점수, 7)\n뺄셈(b, 2)\n전역변수쓰기(3, 7)\n카메라(160, 20)\n"
               "자동모드\n",
               {hero, placedRecord(300, 1, 40, 50)});
    ASSERT_EQ(loadProject(cp949Name.c_str()), 1);
    objects.records[5].kind = 99;  // stale, above the live records
    passes(1);
    playerState.weapon = 2;

    // The 12 is only echoed as the pass count; a single pass has run.
    const std::string json = stateDumpJson(12);
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix.
    EXPECT_EQ(json.rfind("{\"passes\":12,\"progress\":{\"stage\":", 0), 0u) << json;
    const char* parts[] = {
        "\"gameComplete\":0},\"script\":{\"pc\":",
        "\"manualMode\":0,\"frameRate\":30,\"followObject\":-1,\"backMode\":0,",
        "\"variables\":[{\"name\":\"점수\",\"value\":7},{\"name\":\"b\",\"value\":-2}],"
        "\"globals\":{\"3\":7}}",
        "\"camera\":{\"x\":160,\"y\":20},\"projectDepth\":0,\"currentProject\":\"장면.PRJ\","
        "\"objectCount\":2,\"playerIndex\":0,",
        "\"objects\":[{\"kind\":1,\"x\":12.5,\"y\":300,\"action\":2,\"step\":1,\"facing\":1,"
        "\"airborne\":1,\"verticalSpeed\":-40,\"energy\":100,\"hitState\":2,\"removeFlag\":0},"
        "{\"kind\":300,",
        "\"removeFlag\":0}],\"player\":{\"weapon\":2,\"jumpCount\":0}}",
    };
    // Each piece is looked for separately, so fields between the pieces may change without failing
    // the test, but a reordering within one does fail it.
    for (const char* part : parts)
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
    // The stale record in slot 5 lies above the count of 2, and the dump must stop there.
    EXPECT_EQ(json.find("\"kind\":99"), std::string::npos);

    const std::string path = data_.file("state.json");
    ASSERT_TRUE(writeStateDump(path, 12));
    EXPECT_EQ(readFile(path), json + "\n");
    // The directory does not exist, and the writer reports that by returning false.
    EXPECT_FALSE(writeStateDump(data_.file("no/such/dir/state.json"), 12));
}

}  // namespace
}  // namespace testsupport
