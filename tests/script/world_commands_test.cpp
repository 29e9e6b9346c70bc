// The world commands, run through the real compiler and interpreter over a small project.
#include <cstring>

#include "render/display.h"
#include "script/project_fixture.h"

namespace testsupport {
namespace {

// Gives the tests one route: scene() writes a project, loads it and so compiles its script,
// passes() then runs the interpreter, and the tests read the global object table, camera and
// script state. Values a test puts into those globals by hand go in after scene(), so that loading
// cannot replace them. A 가기 ends the pass, so a loop built with it runs once per pass, while most
// other commands share a pass. Tests that load several scenes call resetAll() before each one.
class WorldCommandsTest : public ProjectTest {
  protected:
    // Loads a project with the given records whose script declares `a` and `b` and then runs
    // `body`.
    void scene(const std::string& body, std::vector<RecordBytes> records = {}) {
        writeScene("W.PRJ", "변수 a, b\n" + body, std::move(records));
        ASSERT_EQ(loadProject("W.PRJ"), 1);
        ASSERT_GT(scriptProgram.codeLength, 0) << body;
    }
    static RecordBytes at(double x, double y = 100) { return placedRecord(1, 0, x, y); }
};

// The object snaps to the target once two more steps would reach it: at 70, 70 + 20 is short of
// 100, so it steps to 80; at 80, 80 + 20 reaches 100 and pass 9 covers both. That last jump leaves
// the followed camera at 80, and later passes move neither.
TEST_F(WorldCommandsTest, MovingStepsTowardTheTargetAndArrivesEarlyWithoutMovingTheCamera) {
    scene("자동모드\n따라가기(0, 0, 0)\n@walk\n가로이동(0, 100, 10)\n가기 walk\n", {at(0)});
    const double xs[] = {10, 20, 30, 40, 50, 60, 70, 80, 100, 100};
    const int32_t cameras[] = {10, 20, 30, 40, 50, 60, 70, 80, 80, 80};
    for (int i = 0; i < 10; ++i) {
        passes(1);
        EXPECT_EQ(objects.records[0].x, xs[i]) << "pass " << i + 1;
        EXPECT_EQ(camera.x, cameras[i]) << "pass " << i + 1;
    }
}

TEST_F(WorldCommandsTest, MovingDownwardsAndUpwardsUsesTheSameRuleOnY) {
    // Both moves run in the same pass, since a move does not end it. Record 0 is far from its
    // target (0 + 20 is below 35) and takes a plain step to 10.
    scene("세로이동(0, 35, 10)\n세로이동(1, 0, 10)\n", {at(0, 0), at(0, 15)});
    passes(1);
    EXPECT_EQ(objects.records[0].y, 10.0);
    EXPECT_EQ(objects.records[1].y, 0.0);  // 0 >= 15 - 10 - 10: the last step covers two
    EXPECT_EQ(camera.y, 0);                // manual mode: the camera is not the script's
}

TEST_F(WorldCommandsTest, ScrollingWithWaitTakesOneStepPerPassAndGoesOnAfterArriving) {
    scene("가로스크롤(100, 30, TRUE)\n대입(a, 1)\n");
    // The last step is cut short: 90 + 30 would pass 100, so the camera stops on 100. The arriving
    // pass still ends at the scroll command, which is why a stays 0 until the fifth pass.
    const int32_t cameras[] = {30, 60, 90, 100};
    for (int32_t expected : cameras) {
        passes(1);
        EXPECT_EQ(camera.x, expected);
        EXPECT_EQ(variable("a"), 0);
    }
    passes(1);
    EXPECT_EQ(variable("a"), 1);
}

// Without waiting, the command repeats its steps of 30 until it reaches 100, all inside one pass,
// and the next instruction follows at once.
TEST_F(WorldCommandsTest, ScrollingWithoutWaitArrivesWithinThePass) {
    scene("세로스크롤(100, 30, FALSE)\n대입(a, 1)\n");
    passes(1);
    EXPECT_EQ(camera.y, 100);
    EXPECT_EQ(variable("a"), 1);
}

TEST_F(WorldCommandsTest, ScrollingPastTheMapEdgeNeverArrives) {
    scene("가로스크롤(2000, 100, TRUE)\n대입(a, 1)\n");
    // Thirty passes of 100 would cover 3000, well beyond the target of 2000, so a still being 0
    // shows that the pull back to the map edge holds the script at this command for good.
    passes(30);
    EXPECT_EQ(camera.x, view.maxScrollX);  // pulled back at the end of every pass
    EXPECT_EQ(variable("a"), 0);
}

TEST_F(WorldCommandsTest, AScrollStepOfZeroOrLessArrivesAtOnce) {
    for (const char* step : {"0", "b"}) {  // b holds -5
        SCOPED_TRACE(step);
        // A fresh state for each step value; otherwise the camera would already stand at 70 and 40
        // and the second round would prove nothing.
        resetAll();
        scene(std::string("대입(b, 0)\n뺄셈(b, 5)\n가로스크롤(70, ") + step +
              ", TRUE)\n대입(a, 1)\n세로스크롤(40, " + step + ", FALSE)\n대입(a, 2)\n");
        passes(1);
        EXPECT_EQ(camera.x, 70);
        EXPECT_EQ(variable("a"), 0);  // the waiting form still ends the pass it arrives in
        passes(1);
        EXPECT_EQ(camera.y, 40);
        EXPECT_EQ(variable("a"), 2);
    }
}

// From 99 a step of 2 would reach 101, so x is held at 100 and that execution already counts as
// the first of the rest. After 48 more the counter is 49 and the object still faces right. The
// camera's 88 is the new x of 98 less the follow offset of 10.
TEST_F(WorldCommandsTest, PatrolRestsFiftyExecutionsAtTheRightEndAndStepsBackAsItTurns) {
    RecordBytes r = at(99);
    r.setInt(rec::rangeLeft, 20).setInt(rec::rangeRight, 100).setInt(rec::facing, 1);
    scene("자동모드\n따라가기(0, 10, 0)\n@top\n자동이동(0, 0, 2)\n가기 top\n", {r});
    passes(1);
    EXPECT_EQ(objects.records[0].x, 100.0);
    EXPECT_EQ(objects.records[0].counter, 1);
    passes(48);
    EXPECT_EQ(objects.records[0].facing, 1);
    EXPECT_EQ(objects.records[0].counter, 49);
    // The fiftieth execution at the end turns the object and takes the first step back,
    // moving the followed camera with it.
    passes(1);
    EXPECT_EQ(objects.records[0].x, 98.0);
    EXPECT_EQ(objects.records[0].facing, 0);
    EXPECT_EQ(objects.records[0].counter, 0);
    EXPECT_EQ(camera.x, 88);
    passes(1);
    EXPECT_EQ(objects.records[0].x, 96.0);
}

// Unlike the right end, the fiftieth execution here turns the object and clears the counter but
// leaves x at 20. The first execution has already held x at 20, since 21 - 2 falls below the
// range.
TEST_F(WorldCommandsTest, PatrolTurnsAtTheLeftEndAndStepsRightOnlyOnTheNextExecution) {
    RecordBytes r = at(21);
    r.setInt(rec::rangeLeft, 20).setInt(rec::rangeRight, 100).setInt(rec::facing, 0);
    scene("@top\n자동이동(0, 0, 2)\n가기 top\n", {r});
    passes(50);
    EXPECT_EQ(objects.records[0].x, 20.0);
    EXPECT_EQ(objects.records[0].facing, 1);
    EXPECT_EQ(objects.records[0].counter, 0);
    passes(1);
    EXPECT_EQ(objects.records[0].x, 22.0);
}

TEST_F(WorldCommandsTest, PatrolOfTheFollowedObjectMovesTheCameraInAutomaticMode) {
    RecordBytes r = at(50);
    r.setInt(rec::rangeLeft, 0).setInt(rec::rangeRight, 500);
    // Following first puts the camera at 50 - 10 = 40; the patrol step of 5 then moves object and
    // camera together, to 45 and 35.
    scene("자동모드\n따라가기(0, 10, 0)\n자동이동(0, 0, 5)\n", {r});
    passes(1);
    EXPECT_EQ(objects.records[0].x, 45.0);  // facing 0 walks toward smaller x
    EXPECT_EQ(camera.x, 35);
}

TEST_F(WorldCommandsTest, ObjectCommandChangesOnlyTheFieldsNotGivenAsMinusOne) {
    // The operands are index, kind, sprite set, x, y, action, step and facing. Facing has no -1
    // form here: a word such as X leaves it alone, and TRUE sets it to 1.
    scene("오브젝트(0, -1, -1, 250, -1, -1, -1, X)\n오브젝트(1, 7, 3, -1, 40, 2, 5, TRUE)\n",
          {placedRecord(10, 1, 5, 6, 2, 3, 0), placedRecord(10, 1, 5, 6, 2, 3, 0)});
    const ObjectRecord before = objects.records[0];
    passes(1);
    // Comparing the whole record against a copy with x alone changed also catches a write to a
    // field that no operand names.
    ObjectRecord expected = before;
    expected.x = 250;
    EXPECT_EQ(std::memcmp(&objects.records[0], &expected, sizeof expected), 0);
    const ObjectRecord& b = objects.records[1];
    EXPECT_EQ(b.kind, 7);
    EXPECT_EQ(b.spriteSet, 3);
    EXPECT_EQ(b.x, 5.0);
    EXPECT_EQ(b.y, 40.0);
    EXPECT_EQ(b.action, 2);
    EXPECT_EQ(b.step, 5);
    EXPECT_EQ(b.facing, 1);
}

// The commands run in order within one pass, so record 0 leaves the ground with the speed of 2000
// in force at the start, and record 2 with the 1500 set just before its jump. Record 1 is already
// airborne and keeps its own speed.
TEST_F(WorldCommandsTest, JumpStartsOnlyFromTheGround) {
    RecordBytes flying = at(0);
    flying.setDouble(rec::airborne, 1.0).setDouble(rec::verticalSpeed, -300);
    scene("점프(0)\n점프(1)\n중력설정(80, 1500)\n점프(2)\n", {at(0), flying, at(0)});
    passes(1);
    EXPECT_EQ(objects.records[0].airborne, 1.0);
    EXPECT_EQ(objects.records[0].verticalSpeed, 2000.0);
    EXPECT_EQ(objects.records[1].verticalSpeed, -300.0);
    EXPECT_EQ(objects.records[2].verticalSpeed, 1500.0);
    EXPECT_EQ(gravity, 80);
}

// The new object takes index 2, behind the two loaded ones, and can be queried in the same pass.
// Its energy of 100 comes from the command, not from an operand. Coordinates are cut toward zero:
// 12.9 reads as 12 and -7.5 as -7, where rounding down would give -8.
TEST_F(WorldCommandsTest, CreatedObjectsAreAppendedAndTheQueriesReadThem) {
    RecordBytes hurt = at(12.9, -7.5);
    hurt.setInt(rec::attribute, 2).setInt(rec::touching, 1).setDouble(rec::airborne, 1.0);
    scene(
        "생성(300, 40, 50, 2, 1, TRUE)\n정보읽기(a, 2, TYPE)\n정보읽기(b, 1, DEATH)\n"
        "변수 c, d, e, f, g\n정보읽기(c, 0, DEATH)\n정보읽기(d, 1, JUMP)\n"
        "가로좌표(e, 1)\n세로좌표(f, 1)\n충돌(g, c, 1)\n",
        {at(0), hurt});
    passes(1);
    ASSERT_EQ(objects.count, 3);
    const ObjectRecord& made = objects.records[2];
    EXPECT_EQ(made.x, 40.0);
    EXPECT_EQ(made.spriteSet, 2);
    EXPECT_EQ(made.action, 1);
    EXPECT_EQ(made.facing, 1);
    EXPECT_EQ(made.energy, 100.0);
    EXPECT_EQ(variable("a"), 300);
    EXPECT_EQ(variable("b"), 1);
    EXPECT_EQ(variable("d"), 1);
    EXPECT_EQ(variable("e"), 12);
    EXPECT_EQ(variable("f"), -7);
    EXPECT_EQ(variable("g"), 1);
    EXPECT_EQ(variable("c"), 2);  // overwritten by the collision query's attribute
}

TEST_F(WorldCommandsTest, CreationIntoAFullTableIsRefusedAndTheScriptGoesOn) {
    scene("생성(300, 40, 50, 2, 1, TRUE)\n대입(a, 1)\n", {at(0)});
    // The table is filled by raising the count after loading. The last record is kept for
    // comparison because a refused creation must not overwrite it.
    objects.count = kObjectCapacity;
    const ObjectRecord last = objects.records[kObjectCapacity - 1];
    passes(1);
    EXPECT_EQ(objects.count, kObjectCapacity);
    EXPECT_EQ(std::memcmp(&objects.records[kObjectCapacity - 1], &last, sizeof last), 0);
    EXPECT_EQ(variable("a"), 1);
}

// The camera goes to the object's position less the offsets, with the fraction dropped: 400.7 -
// 100 gives 300 and 330.2 - 50 gives 280. Following -1 still stores its offsets but does not move
// the camera, so x remains 300 to the end.
TEST_F(WorldCommandsTest, FollowingPutsTheCameraAtOnceAndMinusOneStopsIt) {
    scene(
        "따라가기(1, 100, 50)\n변수 c, d\n화면가로좌표(c)\n화면세로좌표(d)\n"
        "따라가기(-1, 5, 5)\n카메라(-1, 20)\n",
        {at(0), at(400.7, 330.2)});
    passes(1);
    EXPECT_EQ(variable("c"), 300);
    EXPECT_EQ(variable("d"), 280);
    EXPECT_EQ(scriptState.followObject, -1);
    EXPECT_EQ(scriptState.followOffsetX, 5);
    EXPECT_EQ(camera.x, 300);  // -1 leaves the camera's x alone
    EXPECT_EQ(camera.y, 20);
}

// The last operand of 동작 picks the animation mode: TRUE gives 100 and FALSE 200. 멈춤 then clears
// mode and step of record 1 but keeps its action 4, and record 0 still shows the 200.
TEST_F(WorldCommandsTest, SettingsCommandsStoreTheirValues) {
    scene(
        "지형(1)\n스크롤영역(10, 20, 600, 400)\n플레이어(1)\n숨기기(0)\n바꾸기(1, TRUE)\n"
        "동작(1, 4, TRUE)\n동작(0, 2, FALSE)\n멈춤(1)\n",
        {at(0), placedRecord(1, 0, 0, 0, 0, 3)});
    passes(1);
    EXPECT_EQ(terrainLayer, 1);
    const int32_t area[4] = {10, 20, 600, 400};
    EXPECT_EQ(std::memcmp(scriptState.scrollArea, area, sizeof area), 0);
    EXPECT_EQ(objects.playerIndex, 1);
    EXPECT_EQ(objects.records[0].visible, 0);
    EXPECT_EQ(objects.records[0].action, 2);
    EXPECT_EQ(objects.records[0].animMode, 200);
    EXPECT_EQ(objects.records[1].facing, 1);
    EXPECT_EQ(objects.records[1].action, 4);
    EXPECT_EQ(objects.records[1].animMode, 0);  // stopped after the action set 100
    EXPECT_EQ(objects.records[1].step, 0);
}

// Every object command given an index outside the table, and the sound commands given slot
// 50, do nothing, and the script carries on with the next instruction in the same pass.
TEST_F(WorldCommandsTest, OperandsOutsideTheTablesMakeTheCommandDoNothing) {
    const char* commands[] = {"가로이동(2, 100, 10)",
                              "세로이동(-1, 100, 10)",
                              "동작(2, 4, TRUE)",
                              "멈춤(2)",
                              "따라가기(2, 0, 0)",
                              "오브젝트(-1, 7, 7, 7, 7, 7, 7, TRUE)",
                              "바꾸기(2, TRUE)",
                              "보이기(2)",
                              "숨기기(2)",
                              "충돌(a, b, 2)",
                              "가로좌표(a, 2)",
                              "세로좌표(a, 2)",
                              "플레이어(2)",
                              "자동이동(2, 0, 5)",
                              "정보읽기(a, 2, TYPE)",
                              "점프(2)",
                              "소리(50, TRUE)",
                              "소리등록(50, X.WAV, 1)",
                              "소리(b, FALSE)"};
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        resetAll();
        soundBank.soundAvailable = 1;  // so the sound commands get as far as their slot
        // With two records, index 2 is the first one outside the table. b becomes -3 - 6 = -9 to
        // serve as a negative slot. a keeps 5 unless a query writes its result, and b reaching 9
        // shows that the script went on.
        scene(std::string("대입(a, 5)\n대입(b, -3)\n뺄셈(b, 6)\n") + command + "\n대입(b, 9)\n",
              {at(10), at(20)});
        const ObjectTable before = objects;
        const int32_t cameraX = camera.x, follow = scriptState.followObject;
        passes(1);
        EXPECT_EQ(std::memcmp(before.records, objects.records, sizeof before.records), 0);
        EXPECT_EQ(objects.playerIndex, before.playerIndex);
        EXPECT_EQ(camera.x, cameraX);
        EXPECT_EQ(scriptState.followObject, follow);
        EXPECT_EQ(variable("a"), 5);
        EXPECT_EQ(variable("b"), 9);
        EXPECT_EQ(soundBank.stageSounds[0], nullptr);
        soundBank.soundAvailable = 0;
    }
}

// TRUE is matched as a whole word and FALSE by its first letters, both in any case: TRUEX.BMP is a
// picture name, while falsely counts as FALSE. Both words store the name FALSE, so the mode alone
// tells them apart.
TEST_F(WorldCommandsTest, BackBackgroundEmptiesSlotZeroThenSetsItsMode) {
    struct Case {
        const char* name;
        int32_t mode;
        const char* imageName;
    } cases[] = {
        {"TRUE", 2, "FALSE"},  {"true", 2, "FALSE"},    {"TRUEX.BMP", 3, "TRUEX.BMP"},
        {"FALSE", 1, "FALSE"}, {"falsely", 1, "FALSE"}, {"SKY.BMP", 3, "SKY.BMP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetAll();
        scene(std::string("후면배경(") + c.name + ")\n");
        // A surface is put into the slot by hand, so finding it empty afterwards proves that the
        // command released it.
        imageSlots.slots[0] = createImageSurface(4, 4);
        passes(1);
        EXPECT_EQ(imageSlots.slots[0], nullptr);  // no such picture in the data
        EXPECT_EQ(scriptState.backMode, c.mode);
        EXPECT_STREQ(scriptState.backImageName, c.imageName);
    }
}

TEST_F(WorldCommandsTest, FrontBackgroundFalseEmptiesSlotOneAndKeepsTheName) {
    scene("전면배경(MIST.BMP)\n가기 next\n@next\n전면배경(FALSE)\n");
    for (int pass = 0; pass < 2; ++pass) {
        // The slot is filled again before each pass because each pass runs one of the two
        // commands, and each must empty it by itself. The second one leaves MIST.BMP as the name,
        // where the back background would store FALSE.
        imageSlots.slots[1] = createImageSurface(4, 4);
        passes(1);
        EXPECT_EQ(imageSlots.slots[1], nullptr);
        EXPECT_STREQ(scriptState.frontImageName, "MIST.BMP");
    }
}

}  // namespace
}  // namespace testsupport
