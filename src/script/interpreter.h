// The script interpreter: runs the compiled stream a little on every pass of the stage loop,
// until a command ends the pass.  Waiting commands (speech, delay, selection, scrolls that
// wait) put the program counter back on their own opcode and end the pass, so they run again
// on the next one.
#pragma once

#include <cstdint>

#include "script/compiler.h"
#include "world/control.h"

struct ObjectTable;
struct ObjectRecord;

constexpr int32_t kMenuCapacity = 100;
constexpr int32_t kMenuItemSize = 100;
constexpr int32_t kSpeechLineSize = 255;
constexpr int32_t kGlobalVariableCount = 1000;
constexpr int32_t kImageNameSize = 16;

// The interpreter's registers and the world settings scripts set.  Defaults are the values
// at program start; the first top-level project load changes a few of them.  The two the
// world reads on every pass are references into its `scriptControl`, so the block is reset
// in place, never copied.
struct ScriptState {
    int32_t pc = 0;
    int32_t& manualMode = scriptControl.manualMode;  // kept with the world, which obeys it
    int32_t speechSavedMode = 0;  // 0 idle, else manualMode + 1 saved when a speech began
    int32_t selectSavedMode = 0;  // the same for a menu selection
    int32_t delayRunning = 0;
    uint32_t delayStart = 0;   // tick count (ms) when the running delay started
    int32_t deferredStep = 0;  // a project command or end has ended one pass, acts next time
    int32_t spaceStop = 0;     // a key test consumed Space; cleared by sampleKeys
    int32_t followObject = 0;  // object the script keeps the camera on; -1 none
    int32_t followOffsetX = 320;
    int32_t followOffsetY = 300;
    int32_t (&scrollArea)[4] = scriptControl.scrollArea;  // the camera's dead zone
    int32_t frameRate = 30;                               // steps per second
    int32_t jumpSpeed = 2000;                             // hundredths of a pixel per pass
    char speechLine1[kSpeechLineSize] = {};
    char speechLine2[kSpeechLineSize] = {};
    int32_t faceSet = 0;  // sprite-set slot of the speaker's face; -1 none
    int32_t faceAction = 0;
    int32_t faceStep = 0;
    char menuItems[kMenuCapacity][kMenuItemSize] = {};
    int32_t menuCount = 0;
    int32_t menuCursor = 0;
    int32_t killCount = 0;
    int32_t globalVariables[kGlobalVariableCount] = {};  // survive loads, stages and runs
    int32_t backMode = 0;  // 0 none, 1 "FALSE", 2 "TRUE", 3 the picture in image slot 0
    char backImageName[kImageNameSize] = {};
    char frontImageName[kImageNameSize] = {};
};

extern ScriptState scriptState;
void resetScriptState();

// No real pass comes near this many instructions; a loop without a command that ends the
// pass would otherwise keep the window from ever being served again.
constexpr int32_t kPassInstructionBudget = 1'000'000;
// The budget in force: kPassInstructionBudget, lowered only where many scripts run in a row
// (the fuzzer), since a runaway loop of file loads spends seconds on a full budget.
extern int32_t passInstructionBudget;

// One pass: samples the keys, executes until a command ends the pass, the program ends or the
// pass has spent kPassInstructionBudget instructions (the next pass resumes where it stopped),
// then clamps the camera into the map.  Always returns 1.
int32_t runScriptPass(ObjectTable& table);

// What "불러오기(" (load), "종료" (end at depth 0) and "나가기" (exit) clear: every variable,
// the followed object, the waiting states and the menu; manual mode on.
void clearScriptRegisters();

// ---- operand decoding, for the command handlers -------------------------------------------
// Each reads the next int at `scriptState.pc` and advances it by one (a string by two).

// The raw int: numbers, words, flags, signs, labels and end addresses are used as they are.
int32_t readOperand();
// A value operand: a code below `threshold` is a variable index standing for its value, a
// code at or above it is the literal code - 1000.
int32_t decodeValue(int32_t code, int32_t threshold);
int32_t readValue();        // threshold 1000
int32_t readValueOrNone();  // threshold 999, so -1 (code 999) reads as -1: "unchanged"/"none"
// A variable operand: the value slot it names, or nullptr when the index is outside the
// table (the command should then do nothing).
int32_t* readVariable();
// A string operand: the zero-terminated text in the pool, and its stored length (the text
// plus its zero byte).  A pair that points outside the pool reads as "" with length 0.
const char* readString(int32_t* storedLength = nullptr);

// What a command handler returns.
constexpr int32_t kPassContinues = 1;
constexpr int32_t kPassEnds = 0;

// Every opcode dispatches through one table of these.  The handler runs with `pc` just past
// the opcode, reads its operands with the functions above and returns kPassContinues or
// kPassEnds.  To wait, it puts `pc` back on its own opcode and ends the pass.
using CommandHandler = int32_t (*)(ObjectTable& table);
