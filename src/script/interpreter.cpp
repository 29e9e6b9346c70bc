// The interpreter's pass loop and its own commands: modes, flow, variables, waits, speech,
// menus, random numbers, key tests, global variables and project flow.  The commands that act
// on the stage are in world_commands.cpp; all of them dispatch through one table.
#include "script/interpreter.h"

#include <cstring>
#include <new>
#include <string>

#include "audio/sound.h"
#include "common/random.h"
#include "platform/platform.h"
#include "render/display.h"
#include "render/layers.h"
#include "script/keys.h"
#include "script/keywords.h"
#include "script/project.h"
#include "script/world_commands.h"
#include "world/camera.h"
#include "world/objects.h"

ScriptState scriptState;
int32_t passInstructionBudget = kPassInstructionBudget;

namespace {
bool gBudgetReported = false;  // the runaway loop is named once, not on every pass
}  // namespace

void resetScriptState() {
    gBudgetReported = false;
    resetScriptControl();
    scriptState.~ScriptState();
    new (&scriptState) ScriptState{};
}

void clearScriptRegisters() {
    clearVariables();
    scriptState.followObject = -1;
    scriptState.speechSavedMode = 0;
    scriptState.selectSavedMode = 0;
    scriptState.menuCursor = 0;
    scriptState.menuCount = 0;
    scriptState.manualMode = 1;
    scriptState.delayRunning = 0;
}

// ---- operand decoding ---------------------------------------------------------------------

int32_t readOperand() {
    const int32_t pc = scriptState.pc++;
    // A failed compilation can leave a cut-off instruction at the very end of the stream.
    if (pc < 0 || pc >= kCodeSize) return 0;
    return scriptProgram.code[pc];
}

int32_t decodeValue(int32_t code, int32_t threshold) {
    if (code >= threshold) return code - 1000;
    if (code < 0 || code >= kMaxVariables) return 0;
    return variableTable.values[code];
}

int32_t readValue() {
    return decodeValue(readOperand(), 1000);
}
int32_t readValueOrNone() {
    return decodeValue(readOperand(), 999);
}

int32_t* readVariable() {
    const int32_t index = readOperand();
    if (index < 0 || index >= kMaxVariables) return nullptr;
    return &variableTable.values[index];
}

const char* readString(int32_t* storedLength) {
    const int32_t length = readOperand();
    const int32_t offset = readOperand();
    if (storedLength) *storedLength = 0;
    if (length < 1 || offset < 0 || offset > kStringPoolSize - length ||
        scriptProgram.strings[offset + length - 1] != 0) {
        return "";
    }
    if (storedLength) *storedLength = length;
    return scriptProgram.strings + offset;
}

namespace {

// Puts `pc` back on the opcode of the instruction being executed, so it runs again.
void repeatInstruction(int32_t opcode) {
    scriptState.pc -= keywordForOpcode(opcode)->size;
}

void copyText(char* out, int32_t outSize, const char* text) {
    std::strncpy(out, text, static_cast<size_t>(outSize) - 1);
    out[outSize - 1] = 0;
}

void releaseStageSoundsIfAvailable() {
    if (soundBank.soundAvailable == 1) releaseStageSounds();
}

bool enterOrSpacePressed() {
    return keyState[KeyEnter].pressed != 0 || keyState[KeySpace].pressed != 0;
}

// ---- modes and rate ---------------------------------------------------------------------

int32_t commandManualMode(ObjectTable&) {
    scriptState.manualMode = 1;
    return kPassContinues;
}

int32_t commandAutoMode(ObjectTable&) {
    scriptState.manualMode = 0;
    return kPassContinues;
}

int32_t commandFrameRate(ObjectTable&) {
    scriptState.frameRate = readValue();
    frameClock.start(scriptState.frameRate);
    return kPassEnds;
}

// ---- waits: speech, delay, selection ------------------------------------------------------

int32_t commandSpeak(ObjectTable&) {
    copyText(scriptState.speechLine1, kSpeechLineSize, readString());
    copyText(scriptState.speechLine2, kSpeechLineSize, readString());
    // The player control stops while the speech waits; the mode in force comes back after.
    if (scriptState.speechSavedMode == 0) {
        scriptState.speechSavedMode = scriptState.manualMode + 1;
        scriptState.manualMode = 0;
    }
    if (enterOrSpacePressed()) {
        frameClock.start(scriptState.frameRate);
        scriptState.manualMode = scriptState.speechSavedMode - 1;
        scriptState.faceSet = -1;
        scriptState.speechSavedMode = 0;
    } else {
        repeatInstruction(OpSpeak);
    }
    return kPassEnds;
}

int32_t commandDelay(ObjectTable&) {
    const uint32_t milliseconds = static_cast<uint32_t>(readValue());
    const uint32_t now = platform::tickCount();
    if (scriptState.delayRunning == 0) scriptState.delayStart = now;
    scriptState.delayRunning = 1;
    // Unsigned throughout: the tick count wraps, and a negative delay never ends.
    if (now - scriptState.delayStart > milliseconds) {
        scriptState.delayRunning = 0;
    } else {
        repeatInstruction(OpDelay);
    }
    return kPassEnds;
}

int32_t commandMenu(ObjectTable&) {
    int32_t length = 0;
    const char* text = readString(&length);
    if (scriptState.menuCount < 0 || scriptState.menuCount >= kMenuCapacity ||
        length > kMenuItemSize) {
        return kPassContinues;
    }
    copyText(scriptState.menuItems[scriptState.menuCount], kMenuItemSize, text);
    ++scriptState.menuCount;
    return kPassContinues;
}

int32_t commandSelect(ObjectTable&) {
    int32_t* variable = readVariable();
    if (!variable) return kPassContinues;
    if (scriptState.selectSavedMode == 0) {
        scriptState.selectSavedMode = scriptState.manualMode + 1;
        scriptState.manualMode = 0;
    }
    if (enterOrSpacePressed()) {
        busyWait(500);
        frameClock.start(scriptState.frameRate);
        *variable = scriptState.menuCursor;
        scriptState.manualMode = scriptState.selectSavedMode - 1;
        scriptState.selectSavedMode = 0;
        scriptState.menuCount = 0;
        scriptState.menuCursor = 0;
    } else {
        repeatInstruction(OpSelect);
    }
    return kPassEnds;
}

// ---- flow ---------------------------------------------------------------------------------

int32_t commandCompare(ObjectTable&) {
    const int32_t* variable = readVariable();
    const int32_t sign = readOperand();
    const int32_t number = readOperand();
    const int32_t endAddress = readOperand();
    if (!variable) return kPassContinues;
    const int32_t v = *variable;
    bool holds = true;
    if (sign == -1) holds = v < number;
    if (sign == 0) holds = v == number;
    if (sign == 1) holds = v > number;
    if (!holds) scriptState.pc = endAddress;
    return kPassContinues;
}

int32_t commandCompareEnd(ObjectTable&) {
    return kPassContinues;
}

// "가기" jumps and ends the pass, so a loop closed with it runs one round per pass.
int32_t commandGoto(ObjectTable&) {
    scriptState.pc = readOperand();
    return kPassEnds;
}

// "반복" jumps within the pass.
int32_t commandRepeat(ObjectTable&) {
    scriptState.pc = readOperand();
    return kPassContinues;
}

// ---- variables ----------------------------------------------------------------------------

// Script arithmetic is 32-bit and wraps.
int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t commandAdd(ObjectTable&) {
    int32_t* variable = readVariable();
    const int32_t value = readValue();
    if (variable) *variable = wrapAdd(*variable, value);
    return kPassContinues;
}

int32_t commandSubtract(ObjectTable&) {
    int32_t* variable = readVariable();
    const int32_t value = readValue();
    if (variable) {
        *variable =
            static_cast<int32_t>(static_cast<uint32_t>(*variable) - static_cast<uint32_t>(value));
    }
    return kPassContinues;
}

int32_t commandAssign(ObjectTable&) {
    int32_t* variable = readVariable();
    const int32_t value = readValue();
    if (variable) *variable = value;
    return kPassContinues;
}

int32_t commandRandom(ObjectTable&) {
    int32_t* variable = readVariable();
    const int32_t range = readValue();
    // Draw even when the result has nowhere to go: the shared sequence must not depend on it.
    const int32_t value = randomBelow(range);
    if (variable) *variable = value;
    return kPassContinues;
}

int32_t commandKillCount(ObjectTable&) {
    if (int32_t* variable = readVariable()) *variable = scriptState.killCount;
    return kPassContinues;
}

int32_t commandWriteGlobal(ObjectTable&) {
    const int32_t index = readValueOrNone();
    const int32_t value = readValueOrNone();
    if (index >= 0 && index < kGlobalVariableCount) scriptState.globalVariables[index] = value;
    return kPassContinues;
}

int32_t commandReadGlobal(ObjectTable&) {
    int32_t* variable = readVariable();
    const int32_t index = readValue();
    if (variable && index >= 0 && index < kGlobalVariableCount) {
        *variable = scriptState.globalVariables[index];
    }
    return kPassContinues;
}

// ---- keys and faces -----------------------------------------------------------------------

// Key words in the script's order: Up, Down, Left, Right, Space, Ctrl, Alt, Enter.
constexpr KeyIndex kKeyWordKeys[8] = {KeyUp,    KeyDown,    KeyLeft, KeyRight,
                                      KeySpace, KeyControl, KeyAlt,  KeyEnter};

int32_t commandKeyCheck(ObjectTable&) {
    int32_t* variable = readVariable();
    const int32_t word = readOperand();
    if (!variable) return kPassContinues;
    *variable = 0;
    if (word >= 0 && word < 8) {
        KeyFlags& key = keyState[kKeyWordKeys[word]];
        if (key.pressed == 1) {
            // The press is consumed: later tests and the player control no longer see it.
            *variable = 1;
            key.pressed = 0;
            if (kKeyWordKeys[word] == KeySpace) scriptState.spaceStop = 1;
        }
    }
    return scriptState.spaceStop == 1 ? kPassEnds : kPassContinues;
}

int32_t commandFace(ObjectTable&) {
    scriptState.faceSet = readValue();
    scriptState.faceAction = readValue();
    scriptState.faceStep = readValue();
    return kPassContinues;
}

// ---- project flow -------------------------------------------------------------------------

// A project command acts on the pass after the one that reached it: the first time it only
// ends the pass and stays where it is.
bool deferOnce(int32_t opcode) {
    if (scriptState.deferredStep == 0) {
        scriptState.deferredStep = 1;
        repeatInstruction(opcode);
        return true;
    }
    scriptState.deferredStep = 0;
    return false;
}

// Project names are copied out first: loading a project clears the string pool they live in.
constexpr int32_t kProjectNameCopy = 64;

int32_t commandCallProject(ObjectTable&) {
    char name[kProjectNameCopy];
    copyText(name, kProjectNameCopy, readString());
    if (deferOnce(OpCallProject)) return kPassEnds;
    // A callee the loader would refuse is refused before anything is pushed: a pushed caller
    // that kept running would be rewound to this call by its own next end.
    if (std::strlen(name) >= static_cast<size_t>(kCurrentNameSize)) {
        platform::logVerboseOnce(std::string("project call to \"") + name +
                                 "\" refused: the name is longer than 19 bytes");
        return kPassContinues;
    }
    // A refused suspension loads nothing; the script then goes on after the call.
    if (suspendProject()) loadProject(name);
    return kPassContinues;
}

int32_t commandLoadProject(ObjectTable&) {
    char name[kProjectNameCopy];
    copyText(name, kProjectNameCopy, readString());
    if (deferOnce(OpLoadProject)) return kPassEnds;
    clearScriptRegisters();
    loadProject(name);
    return kPassContinues;
}

int32_t commandEnd(ObjectTable&) {
    if (deferOnce(OpEnd)) return kPassEnds;
    releaseStageSoundsIfAvailable();
    // At the top level there is no caller to go back to: the script goes on after "종료".
    if (projectStack.depth == 0) {
        clearScriptRegisters();
    } else {
        resumeProject();
    }
    return kPassEnds;
}

int32_t commandExit(ObjectTable&) {
    fillBackBuffer(packColour(0, 0, 0));
    present(1);
    releaseStageSoundsIfAvailable();
    clearScriptRegisters();
    return kPassEnds;
}

// ---- the dispatch table -------------------------------------------------------------------

// Indexed by opcode, in the rows' order; slot 0 is never dispatched.
constexpr CommandHandler kHandlers[kLastOpcode + 1] = {
    nullptr,
#define PLOMBIRA_OPCODE(name, value, handler) handler,
#include "script/opcodes.h"
};

// A row copied with its neighbour's handler would still compile and dispatch the wrong
// command; holding every handler to its opcode's name catches it.
constexpr bool handlerNamedAfter(const char* handler, const char* opcodeName) {
    for (const char* prefix = "command"; *prefix; ++prefix, ++handler) {
        if (*handler != *prefix) return false;
    }
    for (; *opcodeName; ++opcodeName, ++handler) {
        if (*handler != *opcodeName) return false;
    }
    return *handler == 0;
}
#define PLOMBIRA_OPCODE(name, value, handler)         \
    static_assert(handlerNamedAfter(#handler, #name), \
                  "opcodes.h: the handler of Op" #name " is command" #name);
#include "script/opcodes.h"

}  // namespace

int32_t runScriptPass(ObjectTable& table) {
    sampleKeys();
    for (int32_t spent = 0;; ++spent) {
        if (spent >= passInstructionBudget) {
            if (!gBudgetReported) {
                gBudgetReported = true;
                platform::logVerboseOnce("script pass spent " +
                                         std::to_string(passInstructionBudget) +
                                         " instructions without ending; stopped at position " +
                                         std::to_string(scriptState.pc));
            }
            break;
        }
        const int32_t pc = scriptState.pc;
        if (pc < 0 || pc >= scriptProgram.codeLength || pc >= kCodeSize) break;
        const int32_t opcode = scriptProgram.code[pc];
        scriptState.pc = pc + 1;
        // Zeros (an empty or failed program) and unknown opcodes are stepped over.
        if (opcode < 1 || opcode > kLastOpcode) continue;
        if (kHandlers[opcode](table) == kPassEnds) break;
    }
    if (camera.x < 0) camera.x = 0;
    if (camera.y < 0) camera.y = 0;
    if (camera.x > view.maxScrollX) camera.x = view.maxScrollX;
    if (camera.y > view.maxScrollY) camera.y = view.maxScrollY;
    return 1;
}
