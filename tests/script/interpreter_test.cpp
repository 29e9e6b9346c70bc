/*
 * Runs small compiled scripts through the interpreter one pass at a time and checks what each pass
 * leaves behind. A test loads source text, sets variables, registers, keys or the clock, runs a
 * pass, then reads the shared globals such as scriptState, variableTable and keyState. The state
 * is set after the load, because a variable can be found by name only once its script has declared
 * it. Many checks turn on where a pass stops: a marker variable assigned by the next command stays
 * 0 until a later pass reaches it.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/random.h"
#include "interpreter_fixture.h"
#include "script/keywords.h"

namespace {

// ---- the pass loop -------------------------------------------------------------------------

TEST_F(InterpreterTest, ProgramWithoutAPassEnderRunsToItsEndInOnePass) {
    load("변수a\r\n대입(a,3)\r\n덧셈(a,4)\r\n뺄셈(a,2)\r\n");
    pass();
    EXPECT_EQ(var("a"), 5);
    EXPECT_EQ(scriptState.pc, scriptProgram.codeLength);
    pass();
    EXPECT_EQ(var("a"), 5);
}

TEST_F(InterpreterTest, ZeroAndUnknownOpcodesAreSteppedOver) {
    // The load declares a, so its name resolves; the code is then overwritten by hand. Number
    // operands are stored with 1000 added, so 1009 assigns 9 to slot 0. The assignment takes three
    // ints, and the two stepped-over opcodes in front of it bring codeLength to 5.
    load("변수a\r\n대입(a,3)\r\n");
    scriptProgram.code[0] = 0;
    scriptProgram.code[1] = 99;
    scriptProgram.code[2] = OpAssign;
    scriptProgram.code[3] = 0;
    scriptProgram.code[4] = 1009;
    scriptProgram.codeLength = 5;
    pass();
    EXPECT_EQ(var("a"), 9);
}

TEST_F(InterpreterTest, ArithmeticWrapsAt32Bits) {
    // The assignment copies b into a, and the addition then doubles it: 0x7FFFFFFF + 0x7FFFFFFF is
    // 0xFFFFFFFE, which is -2 as a signed 32-bit value.
    load("변수a,b\r\n대입(a,b)\r\n덧셈(a,a)\r\n");
    var("b") = 0x7FFFFFFF;
    pass();
    EXPECT_EQ(var("a"), -2);
}

TEST_F(InterpreterTest, CameraIsClampedIntoTheMapAtTheEndOfEveryPass) {
    load("수동모드\r\n");
    view.maxScrollX = 300;
    view.maxScrollY = 200;
    camera.x = -5;
    camera.y = 900;
    pass();
    EXPECT_EQ(camera.x, 0);
    EXPECT_EQ(camera.y, 200);
}

// ---- comparisons and jumps ---------------------------------------------------------------

TEST_F(InterpreterTest, CompareJumpsToItsEndWhenTheTestFails) {
    const struct {
        const char* sign;
        int32_t value;
        int32_t ran;
    } cases[] = {
        {"<", 5, 0}, {"<", 4, 1}, {"=", 5, 1}, {"=", 6, 0}, {">", 6, 1}, {">", 5, 0},
    };
    for (const auto& c : cases) {
        load(std::string("변수v,r\r\n비교하기(v,") + c.sign +
             ",5)\r\n대입(r,1)\r\n비교끝\r\n덧셈(r,10)\r\n");
        var("v") = c.value;
        pass();
        // The addition after the comparison's end runs either way, so a skipped body gives 10 and
        // a body that ran gives 11. A result of 0 or 1 would mean the jump went past the end or
        // the script stopped there.
        EXPECT_EQ(var("r"), c.ran * 1 + 10) << c.sign << " " << c.value;
    }
}

TEST_F(InterpreterTest, GotoLoopRunsOneRoundPerPassAndRepeatLoopsWithinThePass) {
    // The goto ends the pass after its jump, so three passes add exactly 3 to n.
    load("변수n\r\n@top\r\n덧셈(n,1)\r\n가기top\r\n");
    pass();
    pass();
    pass();
    EXPECT_EQ(var("n"), 3);

    // The repeat jumps without ending the pass, so n climbs from 1 to 5 in one go. At 5 the test n
    // < 5 fails, the jump skips the repeat, and the long delay holds the script through the second
    // pass.
    load("변수n\r\n@top\r\n덧셈(n,1)\r\n비교하기(n,<,5)\r\n반복top\r\n비교끝\r\n지연(100000)\r\n");
    pass();
    EXPECT_EQ(var("n"), 5);
    pass();
    EXPECT_EQ(var("n"), 5);
}

TEST_F(InterpreterTest, ALoopThatNeverEndsItsPassIsCutAtTheBudgetAndResumesNextPass) {
    platform::Options options;
    options.headless = true;
    options.verbose = true;
    platform::configure(options);
    // m counts the runs of the line before the loop: a pass that started the program again
    // instead of resuming in the loop would run it twice.
    load("변수n,m\r\n덧셈(m,1)\r\n@top\r\n덧셈(n,1)\r\n반복top\r\n");
    testing::internal::CaptureStderr();
    pass();
    const int32_t first = var("n");
    // Each round is two instructions of three and two ints; the cut may fall between them.
    EXPECT_GE(first, kPassInstructionBudget / 2 - 1);
    EXPECT_LE(first, kPassInstructionBudget / 2 + 1);
    pass();
    // The second pass gets a budget of its own and adds about as many rounds as the first. The
    // tolerance of 1 covers a cut that falls between the addition and the jump.
    EXPECT_NEAR(var("n"), 2 * first, 1);
    EXPECT_EQ(var("m"), 1);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("without ending; stopped at position"), std::string::npos) << log;
    // The first and last match coincide only when the word occurs once, so two passes cut at the
    // budget produced a single message.
    EXPECT_EQ(log.find("position"), log.rfind("position")) << "named once: " << log;
}

// ---- speech, selection and delay -------------------------------------------------------------

TEST_F(InterpreterTest, SpeechWaitsForEnterOrSpaceAndRestoresTheMode) {
    for (int32_t startMode : {1, 0}) {
        load("변수x\r\n얼굴(3,1,2)\r\n말하기(\"Hello there\",World)\r\n대입(x,1)\r\n");
        scriptState.manualMode = startMode;
        scriptState.frameRate = 50;
        pass();
        EXPECT_STREQ(scriptState.speechLine1, "Hello there");
        EXPECT_STREQ(scriptState.speechLine2, "World");
        EXPECT_EQ(scriptState.manualMode, 0);
        // The mode is saved with 1 added, so a saved manual mode of 0 is stored as 1 and stays
        // distinct from 0, which means that nothing is saved.
        EXPECT_EQ(scriptState.speechSavedMode, startMode + 1);
        EXPECT_EQ(scriptState.faceSet, 3);

        scriptState.speechLine1[0] = 0;
        pass();  // still waiting: the lines are copied again
        EXPECT_STREQ(scriptState.speechLine1, "Hello there");
        EXPECT_EQ(var("x"), 0);

        // The round that starts in mode 1 ends the speech with Enter, the other with Space, so
        // both keys are covered.
        press(startMode ? "RETURN" : "SPACE");
        pass();
        EXPECT_EQ(scriptState.manualMode, startMode);
        EXPECT_EQ(scriptState.speechSavedMode, 0);
        EXPECT_EQ(scriptState.faceSet, -1);
        EXPECT_EQ(frameClock.period, 250000 / 50);
        EXPECT_EQ(var("x"), 0);  // the speech ended this pass
        press("");
        pass();
        EXPECT_EQ(var("x"), 1);
    }
}

TEST_F(InterpreterTest, SelectionStoresTheCursorAndEmptiesTheMenu) {
    load("변수s\r\n메뉴(First)\r\n메뉴(Second)\r\n선택(s)\r\n");
    // The 7 shows when the selection writes its result: it survives while the menu waits, and the
    // later 0 must then be the stored cursor, not the variable's starting value.
    var("s") = 7;
    pass();
    EXPECT_EQ(scriptState.menuCount, 2);
    EXPECT_STREQ(scriptState.menuItems[1], "Second");
    EXPECT_EQ(scriptState.manualMode, 0);
    EXPECT_EQ(var("s"), 7);
    pass();
    EXPECT_EQ(scriptState.menuCount, 2);  // waiting on the selection, the items stay

    press("SPACE");
    const uint32_t before = platform::tickCount();
    pass();
    EXPECT_GE(platform::tickCount() - before, 500u);  // the confirmation pause
    EXPECT_EQ(var("s"), 0);
    EXPECT_EQ(scriptState.menuCount, 0);
    EXPECT_EQ(scriptState.menuCursor, 0);
    EXPECT_EQ(scriptState.manualMode, 1);
    EXPECT_EQ(scriptState.selectSavedMode, 0);
}

TEST_F(InterpreterTest, MenuBeyondItsCapacityIgnoresTheItem) {
    // The item of 99 characters is kept whole, while the one of 100 is dropped rather than cut
    // short, so the count stays at 1.
    load("메뉴(" + std::string(99, 'a') + ")\r\n메뉴(" + std::string(100, 'b') + ")\r\n");
    pass();
    EXPECT_EQ(scriptState.menuCount, 1);
    EXPECT_EQ(std::string(scriptState.menuItems[0]), std::string(99, 'a'));

    load("메뉴(x)\r\n");
    scriptState.menuCount = kMenuCapacity;
    pass();
    EXPECT_EQ(scriptState.menuCount, kMenuCapacity);
}

TEST_F(InterpreterTest, DelayEndsOnTheFirstPassPastItsTime) {
    load("변수x,d\r\n지연(100)\r\n대입(x,1)\r\n");
    atMilliseconds(1000);
    pass();
    EXPECT_EQ(scriptState.delayRunning, 1);
    EXPECT_EQ(scriptState.delayStart, 1000u);
    atMilliseconds(1100);
    // Exactly 100 ms have elapsed here, and the delay still runs: it ends only when the elapsed
    // time exceeds its length, as at 1101.
    pass();
    EXPECT_EQ(scriptState.delayRunning, 1);
    atMilliseconds(1101);
    pass();
    EXPECT_EQ(scriptState.delayRunning, 0);
    // The pass that ends the delay does no more than that; the assignment waits for the next one.
    EXPECT_EQ(var("x"), 0);
    pass();
    EXPECT_EQ(var("x"), 1);
}

TEST_F(InterpreterTest, DelayOfZeroNeedsTheClockToMoveAndANegativeDelayNeverEnds) {
    load("지연(0)\r\n수동모드\r\n");
    scriptState.manualMode = 0;
    atMilliseconds(10);
    pass();
    pass();
    EXPECT_EQ(scriptState.delayRunning, 1);
    atMilliseconds(11);
    pass();
    EXPECT_EQ(scriptState.delayRunning, 0);

    // The subtraction makes d -5. The mode is set to 0 after the load so that the command behind
    // the delay would show if it were ever reached.
    load("변수d\r\n뺄셈(d,5)\r\n지연(d)\r\n수동모드\r\n");
    scriptState.manualMode = 0;
    pass();
    atMilliseconds(4000000);
    pass();
    EXPECT_EQ(scriptState.delayRunning, 1);
    EXPECT_EQ(scriptState.manualMode, 0);
}

// ---- keys, random numbers, faces, globals ------------------------------------------------

TEST_F(InterpreterTest, KeyTestConsumesThePressAndSpaceEndsThePass) {
    load("변수k,m\r\n키검사(k,SPACE)\r\n대입(m,1)\r\n");
    press("SPACE");
    pass();
    EXPECT_EQ(var("k"), 1);
    EXPECT_EQ(var("m"), 0);
    EXPECT_EQ(keyState[KeySpace].pressed, 0);
    EXPECT_EQ(scriptState.spaceStop, 1);
    press("");
    pass();  // the next sample clears the stop and the script goes on
    EXPECT_EQ(scriptState.spaceStop, 0);
    EXPECT_EQ(var("m"), 1);

    // Unlike Space, a test of UP lets the pass go on, so all three tests run in one pass. Taking
    // the press clears only the pressed flag; held stays 1 while the key is down.
    load("변수k,m,n\r\n키검사(k,UP)\r\n키검사(m,UP)\r\n키검사(n,LEFT)\r\n");
    press("UP");
    pass();
    EXPECT_EQ(var("k"), 1);
    EXPECT_EQ(var("m"), 0);  // the first test took the press
    EXPECT_EQ(var("n"), 0);
    EXPECT_EQ(keyState[KeyUp].pressed, 0);
    EXPECT_EQ(keyState[KeyUp].held, 1);
    EXPECT_EQ(scriptState.pc, scriptProgram.codeLength);
}

TEST_F(InterpreterTest, KeyWordsFollowTheScriptOrder) {
    // The first name is the script's word and the second the name given to press; they differ for
    // ALT and ENTER.
    const struct {
        const char* word;
        const char* key;
    } cases[] = {{"DOWN", "DOWN"},
                 {"RIGHT", "RIGHT"},
                 {"CONTROL", "CONTROL"},
                 {"ALT", "MENU"},
                 {"ENTER", "RETURN"}};
    for (const auto& c : cases) {
        load(std::string("변수k\r\n키검사(k,") + c.word + ")\r\n");
        press(c.key);
        pass();
        EXPECT_EQ(var("k"), 1) << c.word;
    }
}

TEST_F(InterpreterTest, RandomNumbersComeFromTheSharedGenerator) {
    load("변수a,b,c\r\n아무개(a,1)\r\n아무개(b,10)\r\n아무개(c,32768)\r\n");
    // The reset makes the sequence known, and the three commands draw from it in order. A limit of
    // 1 can only give 0 but still uses up a value, which is why b gets the second one.
    resetRandomGenerator();
    pass();
    EXPECT_EQ(var("a"), 0);
    EXPECT_EQ(var("b"), 5);     // 18467 * 10 / 32768
    EXPECT_EQ(var("c"), 6334);  // the third value itself
    for (int i = 0; i < 200; ++i) {
        // Rewinding pc runs the same code again without a reload, while the generator carries on,
        // so each round draws fresh values.
        scriptState.pc = 0;
        pass();
        EXPECT_EQ(var("a"), 0);
        EXPECT_GE(var("b"), 0);
        EXPECT_LE(var("b"), 9);
    }
}

TEST_F(InterpreterTest, FaceKillCountAndGlobalVariables) {
    load(
        "변수k,g\r\n얼굴(4,5,6)\r\n죽인개수(k)\r\n전역변수쓰기(7,-1)\r\n전역변수쓰기(8,k)\r\n"
        "전역변수읽기(g,8)\r\n전역변수쓰기(1000,3)\r\n전역변수쓰기(-1,3)\r\n전역변수읽기(k,1000)"
        "\r\n");
    scriptState.killCount = 12;
    pass();
    EXPECT_EQ(scriptState.faceSet, 4);
    EXPECT_EQ(scriptState.faceAction, 5);
    EXPECT_EQ(scriptState.faceStep, 6);
    // The script's -1 is compiled as 999, which a command reading variables below 1000 would take
    // for a slot; here it must arrive as the number -1.
    EXPECT_EQ(scriptState.globalVariables[7], -1);
    EXPECT_EQ(scriptState.globalVariables[8], 12);
    EXPECT_EQ(var("g"), 12);
    EXPECT_EQ(var("k"), 12);  // index 1000 names no global: nothing read, nothing written
    // Reaching the end shows that the out-of-range indexes 1000 and -1 do not stop the script.
    EXPECT_EQ(scriptState.pc, scriptProgram.codeLength);
}

TEST_F(InterpreterTest, FrameRateRestartsTheClockAndEndsThePass) {
    load("변수x\r\n초당프레임(60)\r\n대입(x,1)\r\n");
    pass();
    EXPECT_EQ(scriptState.frameRate, 60);
    // The division is between integers, so 60 frames per second gives a period of 4166.
    EXPECT_EQ(frameClock.period, 250000 / 60);
    EXPECT_EQ(var("x"), 0);
    pass();
    EXPECT_EQ(var("x"), 1);
}

// ---- modes, exit and clearing the registers -------------------------------------------------

TEST_F(InterpreterTest, ExitBlanksTheScreenAndClearsTheRegisters) {
    load("변수a\r\n자동모드\r\n대입(a,4)\r\n나가기\r\n대입(a,9)\r\n");
    // These registers are set away from their cleared values so that the exit's resets can be
    // seen. The global variable is the exception: it must keep its 5.
    scriptState.followObject = 3;
    scriptState.menuCount = 2;
    scriptState.delayRunning = 1;
    scriptState.globalVariables[0] = 5;
    pass();
    EXPECT_EQ(variableTable.count, 0);
    EXPECT_EQ(variableTable.values[0], 0);
    EXPECT_EQ(scriptState.manualMode, 1);
    EXPECT_EQ(scriptState.followObject, -1);
    EXPECT_EQ(scriptState.menuCount, 0);
    EXPECT_EQ(scriptState.delayRunning, 0);
    EXPECT_EQ(scriptState.globalVariables[0], 5);
    // The next pass goes on after the exit, with the variable slot still addressed by index.
    pass();
    // The exit emptied the table, so a can no longer be found by name and the test reads slot 0
    // directly.
    EXPECT_EQ(variableTable.values[0], 9);
}

}  // namespace
