// The script language's keyword table and opcodes.  Keywords are code page 949 byte strings
// (two bytes per Hangul syllable); the Hangul sits in a comment beside each one.
#pragma once

#include <cstdint>

// Opcodes as they appear in the compiled instruction stream.  0 and anything above
// OpReadGlobal never come out of the compiler; the interpreter skips them.
enum Opcode : int32_t {
    OpManualMode = 1,
    OpAutoMode = 2,
    OpSpeak = 3,
    OpDelay = 4,
    OpMoveX = 5,
    OpMoveY = 6,
    OpAction = 7,
    OpStop = 8,
    OpFrameRate = 9,
    OpFollow = 10,
    OpCamera = 11,
    OpObject = 12,
    OpScrollX = 13,
    OpScrollY = 14,
    OpTurn = 15,
    OpShow = 16,
    OpHide = 17,
    OpCreate = 18,
    OpCollision = 19,
    OpCompare = 20,
    OpCompareEnd = 21,
    OpMenu = 22,
    OpSelect = 23,
    OpGoto = 24,
    OpAdd = 25,
    OpSubtract = 26,
    OpAssign = 27,
    OpReadX = 28,
    OpReadY = 29,
    OpIllumination = 30,
    OpCallProject = 31,
    OpLoadProject = 32,
    OpSound = 33,
    OpRepeat = 34,
    OpPlayer = 35,
    OpTerrain = 36,
    OpScrollArea = 37,
    OpPatrol = 38,
    OpReadInfo = 39,
    OpGravity = 40,
    OpJump = 41,
    OpRandom = 42,
    OpRegisterSound = 43,
    OpBackBackground = 44,
    OpFrontBackground = 45,
    OpKeyCheck = 46,
    OpBattleMode = 47,
    OpFace = 48,
    OpKillCount = 49,
    OpEnd = 50,
    OpExit = 51,
    OpScreenX = 52,
    OpScreenY = 53,
    OpWriteGlobal = 54,
    OpReadGlobal = 55,
};
constexpr int32_t kLastOpcode = OpReadGlobal;

// How one operand is written in a command line and encoded in the instruction stream.
enum OperandKind : uint8_t {
    OperandValue,        // a variable name (its index) or a decimal literal + 1000
    OperandVariable,     // a declared variable name: its index
    OperandNumber,       // a decimal literal, as is
    OperandLabel,        // a label name: the instruction index of the label
    OperandString,       // two ints: byte length + 1, then the offset in the string pool
    OperandFlag,         // FALSE / TRUE -> 0 / 1
    OperandTriFlag,      // FALSE / TRUE / anything else -> 0 / 1 / -1
    OperandSoundWord,    // FALSE / TRUE / OFF -> 0 / 1 / 2
    OperandFieldWord,    // TYPE / JUMP / FRAME / FLIP / DEATH -> 0..4
    OperandKeyWord,      // UP DOWN LEFT RIGHT SPACE CONTROL ALT ENTER -> 0..7
    OperandCompareSign,  // first byte < = > -> -1 / 0 / 1
    OperandEndAddress,   // not written: the index of the matching end-of-compare line
};

constexpr int kMaxOperands = 8;

struct Keyword {
    const char* bytes;   // code page 949, compared over `length` leading bytes of a line
    int32_t length;      // byte length of `bytes`
    Opcode opcode;
    int32_t size;        // ints of the whole instruction, opcode included
    int32_t minusOneIsNone;  // 1: value operands use the threshold 999, so -1 reads as -1
    OperandKind operands[kMaxOperands];
    int32_t operandCount;
    const char* gloss;   // English meaning, for tools and documents
};

constexpr int kKeywordCount = 55;
extern const Keyword kKeywords[kKeywordCount];

// The declaration word "변수" (variable) and the label mark.
extern const char kDeclareWord[];
constexpr int32_t kDeclareWordLength = 4;
constexpr char kLabelMark = '@';

// The keyword a line begins with (ASCII letters compared without case), or nullptr.
const Keyword* findKeyword(const char* line);
// The table entry of an opcode, or nullptr for 0 and anything above kLastOpcode.
const Keyword* keywordForOpcode(int32_t opcode);

// Script words compare byte by byte with only the ASCII letters folded to lower case.
int32_t asciiLower(char c);
// 1 when the first `length` bytes of `text` equal `prefix` (a shorter text never matches).
int32_t startsWithNoCase(const char* text, const char* prefix, int32_t length);
// 1 when the two zero-terminated texts are equal.
int32_t equalsNoCase(const char* a, const char* b);
