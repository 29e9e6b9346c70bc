// Project flow through the interpreter: calls, loads and ends act on the pass after the one
// that reached them.
#include <gtest/gtest.h>

#include "script/project_fixture.h"

namespace {

class InterpreterFlowTest : public testsupport::ProjectTest {};

TEST_F(InterpreterFlowTest, CallAndEndEachWaitOnePassThenReturnAfterTheCall) {
    writeScene("MAIN.PRJ", "변수x\n대입(x,1)\n프로젝트(SUB.PRJ)\n대입(x,3)\n");
    writeScene("SUB.PRJ", "덧셈(x,10)\n종료\n");
    ASSERT_EQ(loadProject("MAIN.PRJ"), 1);

    passes(1);
    EXPECT_EQ(variable("x"), 1);
    EXPECT_EQ(scriptState.deferredStep, 1);
    EXPECT_EQ(projectStack.depth, 0);

    passes(1);  // suspends, loads the callee and runs it up to its end command
    EXPECT_EQ(projectStack.depth, 1);
    EXPECT_STREQ(projectStack.currentName, "SUB.PRJ");
    EXPECT_EQ(variable("x"), 11);  // the callee shares the caller's variables
    EXPECT_EQ(scriptState.deferredStep, 1);

    passes(1);  // the end acts: back in the caller, which goes on next pass
    EXPECT_EQ(projectStack.depth, 0);
    EXPECT_STREQ(projectStack.currentName, "MAIN.PRJ");
    EXPECT_EQ(scriptState.deferredStep, 0);
    EXPECT_EQ(variable("x"), 11);

    passes(1);
    EXPECT_EQ(variable("x"), 3);
}

TEST_F(InterpreterFlowTest, LoadClearsTheRegistersOnThePassAfterAndRunsTheNewScript) {
    writeScene("MAIN.PRJ", "변수x\n대입(x,4)\n자동모드\n불러오기(NEXT.PRJ)\n");
    writeScene("NEXT.PRJ", "변수y\n대입(y,2)\n");
    ASSERT_EQ(loadProject("MAIN.PRJ"), 1);
    passes(1);
    EXPECT_EQ(scriptState.manualMode, 0);
    EXPECT_EQ(scriptState.deferredStep, 1);
    EXPECT_STREQ(projectStack.currentName, "MAIN.PRJ");

    passes(1);
    EXPECT_STREQ(projectStack.currentName, "NEXT.PRJ");
    EXPECT_EQ(scriptState.manualMode, 1);
    EXPECT_EQ(variableTable.count, 1);
    EXPECT_EQ(variable("y"), 2);
    EXPECT_EQ(projectStack.depth, 0);
}

TEST_F(InterpreterFlowTest, EndAtTopLevelClearsTheRegistersAndGoesOn) {
    writeScene("MAIN.PRJ", "변수x\n대입(x,5)\n종료\n대입(x,7)\n");
    ASSERT_EQ(loadProject("MAIN.PRJ"), 1);
    scriptState.manualMode = 0;
    scriptState.followObject = 2;
    passes(1);
    EXPECT_EQ(variable("x"), 5);
    EXPECT_EQ(scriptState.manualMode, 0);

    passes(1);
    EXPECT_EQ(variableTable.count, 0);
    EXPECT_EQ(variableTable.values[0], 0);
    EXPECT_EQ(scriptState.manualMode, 1);
    EXPECT_EQ(scriptState.followObject, -1);

    passes(1);  // the instructions after the end still run, on the slot they name
    EXPECT_EQ(variableTable.values[0], 7);
}

}  // namespace
