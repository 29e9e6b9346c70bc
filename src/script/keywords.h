// The script language's keyword table and opcodes.  Keywords are code page 949 byte strings
// (two bytes per Hangul syllable); the Hangul sits in a comment beside each one.
#pragma once

#include <cstdint>

// Opcodes as they appear in the compiled instruction stream, one per row of opcodes.h.  0 and
// anything above kLastOpcode never come out of the compiler; the interpreter skips them.
enum Opcode : int32_t {
#define PLOMBIRA_OPCODE(name, value, handler) Op##name = value,
#include "script/opcodes.h"
};

constexpr int32_t kOpcodeValues[] = {
#define PLOMBIRA_OPCODE(name, value, handler) value,
#include "script/opcodes.h"
};
constexpr int32_t kOpcodeCount = sizeof kOpcodeValues / sizeof kOpcodeValues[0];

// Tables indexed by opcode (the keywords here, the interpreter's handlers) rely on the rows
// being numbered 1, 2, 3, ... in order, so the last opcode is also the count.
constexpr bool opcodesNumberedInOrder() {
    for (int32_t i = 0; i < kOpcodeCount; ++i) {
        if (kOpcodeValues[i] != i + 1) return false;
    }
    return true;
}
static_assert(opcodesNumberedInOrder(), "opcodes.h rows must be numbered 1, 2, 3, ... in order");
constexpr int32_t kLastOpcode = kOpcodeCount;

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

constexpr int kOperandKindCount = OperandEndAddress + 1;

// One word an operand may be written as, and the int it compiles to.
struct OperandWord {
    const char* word;  // in full, as the tools write it back
    int32_t compared;  // leading bytes of a token compared with it (ASCII letters without case)
    int32_t code;
};

// The words of each operand kind, indexed by kind, in the order the compiler tries them.
// Kinds written as names, numbers or text (and the unwritten end address) have none.
struct OperandWords {
    OperandKind kind;
    const OperandWord* words;
    int32_t count;
};
extern const OperandWords kOperandWords[kOperandKindCount];

// 1 and the code of the first word of `kind` that `token` begins with; 0 when none does.
int32_t matchOperandWord(OperandKind kind, const char* token, int32_t* code);
// The word of `kind` that compiles to `code`, or nullptr when no word does (the three-way
// flag's "anything else", and every kind without words).
const char* operandWordFor(OperandKind kind, int32_t code);

constexpr int kMaxOperands = 8;

struct Keyword {
    const char* bytes;  // code page 949, compared over `length` leading bytes of a line
    int32_t length;     // byte length of `bytes`
    Opcode opcode;
    int32_t size;            // ints of the whole instruction, opcode included
    int32_t minusOneIsNone;  // 1: value operands use the threshold 999, so -1 reads as -1
    OperandKind operands[kMaxOperands];
    int32_t operandCount;
    const char* gloss;  // English meaning, for tools and documents
};

constexpr int kKeywordCount = kOpcodeCount;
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
