// Calling a project and coming back: what the stack saves, what the return puts back, and the
// calls it refuses.
#include <cstring>

#include "assets/asset_fixtures.h"
#include "audio/audio_fixtures.h"
#include "render/text.h"
#include "script/project_fixture.h"
#include "shell/driver.h"

namespace testsupport {
namespace {

using ProjectStackTest = ProjectTest;

TEST_F(ProjectStackTest, ACallAndReturnRestoresCameraObjectsPlayerAndPositionButNotSounds) {
    writeScene("CALLER.PRJ",
               "변수 a\n대입(a, 1)\n카메라(100, 50)\n플레이어(2)\n자동모드\n"
               "오브젝트(1, -1, -1, 77, -1, -1, -1, X)\n프로젝트(CALLEE.PRJ)\n덧셈(a, 10)\n",
               {placedRecord(1, 0, 10, 0), placedRecord(1, 0, 20, 0), placedRecord(1, 0, 30, 0)});
    writeScene("CALLEE.PRJ", "덧셈(a, 100)\n카메라(0, 0)\n수동모드\n종료\n",
               {placedRecord(5, 0, 500, 0)});
    ASSERT_EQ(loadProject("CALLER.PRJ"), 1);
    soundBank.soundAvailable = 1;
    const std::string wave = audiofixture::wave16(1, 22050, {0, 100, -100, 0});
    soundBank.stageSounds[3] =
        createSoundObjectFromMemory(audiofixture::bytes(wave), wave.size(), 1);
    ASSERT_NE(soundBank.stageSounds[3], nullptr);

    passes(1);  // reaches the call, which acts on the next pass
    EXPECT_EQ(projectStack.depth, 0);
    passes(1);  // the callee runs up to its end, which also waits a pass
    EXPECT_EQ(projectStack.depth, 1);
    EXPECT_STREQ(projectStack.currentName, "CALLEE.PRJ");
    EXPECT_EQ(objects.count, 1);
    EXPECT_EQ(variable("a"), 101);  // the callee sees the caller's variables
    EXPECT_EQ(soundBank.stageSounds[3], nullptr);
    passes(1);  // back in the caller

    EXPECT_EQ(projectStack.depth, 0);
    EXPECT_STREQ(projectStack.currentName, "CALLER.PRJ");
    EXPECT_EQ(camera.x, 100);
    EXPECT_EQ(camera.y, 50);
    EXPECT_EQ(objects.count, 3);
    EXPECT_EQ(objects.records[1].x, 77.0);
    EXPECT_EQ(objects.records[2].x, 30.0);
    EXPECT_EQ(objects.playerIndex, 2);
    EXPECT_EQ(scriptState.manualMode, 0);
    EXPECT_EQ(projectStack.entries[0].savedSource, nullptr);
    EXPECT_EQ(variable("a"), 101);
    passes(1);  // the caller goes on right after its call
    EXPECT_EQ(variable("a"), 111);
    EXPECT_EQ(soundBank.stageSounds[3], nullptr);
    soundBank.soundAvailable = 0;
}

// A scene declares the caller's variables it uses again, so that it also compiles on its own
// (the content build checks every script alone): the name is already there, the lookup takes
// the caller's entry, and the scene changes the caller's value, not a fresh copy.
TEST_F(ProjectStackTest, ASceneThatDeclaresItsCallersVariableAgainSharesIt) {
    writeScene("CALLER.PRJ", "변수 a, b\n대입(a, 7)\n프로젝트(SCENE.PRJ)\n덧셈(a, 1)\n",
               {placedRecord(1, 0, 10, 0)});
    writeScene("SCENE.PRJ", "변수 a\n덧셈(a, 100)\n대입(b, a)\n종료\n");
    ASSERT_EQ(loadProject("CALLER.PRJ"), 1);
    passes(2);  // the call, then the scene up to its end
    EXPECT_STREQ(projectStack.currentName, "SCENE.PRJ");
    EXPECT_EQ(variable("a"), 107);
    EXPECT_EQ(variable("b"), 107);
    passes(2);  // back in the caller, which goes on after the call
    EXPECT_EQ(projectStack.depth, 0);
    EXPECT_EQ(variable("a"), 108);
}

TEST_F(ProjectStackTest, ALoadInsideACalledProjectStillReturnsToTheCallerAtItsEnd) {
    writeScene("A.PRJ", "변수 a\n프로젝트(B.PRJ)\n대입(a, 5)\n", {placedRecord(1, 0, 1, 2)});
    writeScene("B.PRJ", "불러오기(C.PRJ)\n");
    writeScene("C.PRJ", "종료\n");
    ASSERT_EQ(loadProject("A.PRJ"), 1);
    passes(3);
    EXPECT_STREQ(projectStack.currentName, "C.PRJ");
    EXPECT_EQ(projectStack.depth, 1);
    passes(2);
    EXPECT_STREQ(projectStack.currentName, "A.PRJ");
    EXPECT_EQ(projectStack.depth, 0);
    EXPECT_EQ(objects.count, 1);
    EXPECT_EQ(variable("a"), 5);
}

TEST_F(ProjectStackTest, TheEleventhNestedCallIsRefusedAndTheScriptGoesOn) {
    writeScene("SELF.PRJ", "변수 a, b\n덧셈(a, 1)\n프로젝트(SELF.PRJ)\n대입(b, 1)\n");
    ASSERT_EQ(loadProject("SELF.PRJ"), 1);
    passes(11);  // each call acts one pass after it was reached, in the callee's first pass
    EXPECT_EQ(projectStack.depth, 10);
    EXPECT_EQ(variable("b"), 0);
    passes(1);
    EXPECT_EQ(projectStack.depth, 10);
    EXPECT_EQ(variable("a"), 11);
    EXPECT_EQ(variable("b"), 1);
}

TEST_F(ProjectStackTest, ACallWithMoreThan806LiveRecordsIsRefused) {
    std::vector<RecordBytes> many(807, placedRecord(399, 0, 0, 0));
    writeScene("BIG.PRJ", "변수 b\n프로젝트(B.PRJ)\n대입(b, 1)\n", many);
    writeScene("B.PRJ", "종료\n");
    ASSERT_EQ(loadProject("BIG.PRJ"), 1);
    passes(2);
    EXPECT_EQ(projectStack.depth, 0);
    EXPECT_STREQ(projectStack.currentName, "BIG.PRJ");
    EXPECT_EQ(objects.count, 807);
    EXPECT_EQ(variable("b"), 1);
}

TEST_F(ProjectStackTest, AReturnShowsTheReloadedBackPictureAgain) {
    struct Case {
        const char* command;
        int32_t mode;
        const char* name;
    } cases[] = {{"후면배경(SKY.BMP)", 3, "SKY.BMP"}, {"후면배경(TRUE)", 1, "FALSE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        resetAll();
        writeScene("A.PRJ", std::string(c.command) + "\n전면배경(FOG.BMP)\n프로젝트(B.PRJ)\n");
        writeScene("B.PRJ", "후면배경(OTHER.BMP)\n전면배경(FALSE)\n종료\n");
        ASSERT_EQ(loadProject("A.PRJ"), 1);
        passes(3);
        ASSERT_EQ(projectStack.depth, 0);
        EXPECT_EQ(scriptState.backMode, c.mode);
        EXPECT_STREQ(scriptState.backImageName, c.name);
        EXPECT_STREQ(scriptState.frontImageName, "FOG.BMP");
    }
}

// A caller whose name does not fit the entry, and a callee whose name the loader refuses
// (longer than 19 bytes): either way nothing is pushed, and the caller goes on after the call
// with its objects as they are.  A later end then finds nothing to return to.
TEST_F(ProjectStackTest, ACallWhoseNamesDoNotFitIsRefusedAndPushesNothing) {
    const struct {
        const char* caller;
        const char* callee;
    } cases[] = {{"LONGERNAME14.PRJ", "B.PRJ"}, {"A.PRJ", "CALLEE-NAME-TOO-LONG.PRJ"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.callee);
        resetAll();
        writeScene(c.caller,
                   std::string("변수 b\n프로젝트(") + c.callee +
                       ")\n대입(b, 1)\n오브젝트(0, -1, -1, 60, -1, -1, -1, X)\n종료\n",
                   {placedRecord(1, 0, 10, 0)});
        writeScene("B.PRJ", "종료\n");
        ASSERT_EQ(loadProject(c.caller), 1);
        passes(2);
        EXPECT_EQ(projectStack.depth, 0);
        EXPECT_STREQ(projectStack.currentName, c.caller);
        EXPECT_EQ(projectStack.entries[0].savedSource, nullptr);
        EXPECT_EQ(variable("b"), 1);
        EXPECT_EQ(objects.records[0].x, 60.0);
        passes(1);  // the end acts at the top level: the object is not rewound to the call
        EXPECT_EQ(objects.records[0].x, 60.0);
        EXPECT_EQ(variableTable.count, 0);
    }
}

TEST_F(ProjectStackTest, EndAtTheTopLevelResumesNothing) {
    writeScene("A.PRJ", "변수 a\n대입(a, 3)\n종료\n대입(a, 4)\n");
    ASSERT_EQ(loadProject("A.PRJ"), 1);
    passes(2);
    EXPECT_EQ(resumeProject(), 0);
    EXPECT_EQ(variableTable.count, 0);  // the end cleared the variables
    EXPECT_STREQ(projectStack.currentName, "A.PRJ");
}

TEST_F(ProjectStackTest, TheStagesTextAndAuraSetsOutliveACalledSceneAndItsReturn) {
    // Both sets as the driver loads them after the stage's project: one image-set frame each.
    const std::string set = fixtures::sprFile(0, "TEXT.img", {{{0, 0, 4, 4}, 4, 4}});
    writeRaw("TEXT.SPR", set);
    writeRaw("CHANGE.SPR", set);
    writeScene("CALLER.PRJ", "프로젝트(SCENE.PRJ)\n");
    writeScene("SCENE.PRJ", "종료\n");
    ASSERT_EQ(loadProject("CALLER.PRJ"), 1);
    // A load at stage start, with the previous stage's sets released, brings none of them.
    EXPECT_EQ(spriteSets[kTextSpriteSlot].loaded, 0);
    ASSERT_EQ(loadSpriteSet(kTextSpriteSlot, "TEXT.SPR"), 1);
    ASSERT_EQ(loadSpriteSet(kChangeSpriteSlot, "CHANGE.SPR"), 1);

    passes(2);  // the call acts on the second pass
    ASSERT_STREQ(projectStack.currentName, "SCENE.PRJ");
    EXPECT_EQ(spriteSets[kTextSpriteSlot].loaded, 1);
    EXPECT_EQ(spriteSets[kChangeSpriteSlot].loaded, 1);
    passes(2);  // and the scene's end returns on the next
    ASSERT_STREQ(projectStack.currentName, "CALLER.PRJ");
    EXPECT_EQ(spriteSets[kTextSpriteSlot].loaded, 1);
    EXPECT_EQ(spriteSets[kChangeSpriteSlot].loaded, 1);
}

}  // namespace
}  // namespace testsupport
