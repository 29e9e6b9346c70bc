// The keyword table, written as data.  Order is the opcode order; no keyword is a prefix of
// another, so the first match is the only one.
#include "script/keywords.h"

#include <cstddef>

// clang-format off
constexpr Keyword kKeywords[kKeywordCount] = {
    {"\xBC\xF6\xB5\xBF\xB8\xF0\xB5\xE5", 8, OpManualMode, 1, 0, {}, 0, "manual mode"},  // 수동모드
    {"\xC0\xDA\xB5\xBF\xB8\xF0\xB5\xE5", 8, OpAutoMode, 1, 0, {}, 0, "automatic mode"},  // 자동모드
    {"\xB8\xBB\xC7\xCF\xB1\xE2(", 7, OpSpeak, 5, 0, {OperandString, OperandString}, 2, "speak"},  // 말하기(
    {"\xC1\xF6\xBF\xAC(", 5, OpDelay, 2, 0, {OperandValue}, 1, "delay"},  // 지연(
    {"\xB0\xA1\xB7\xCE\xC0\xCC\xB5\xBF(", 9, OpMoveX, 4, 0, {OperandValue, OperandNumber, OperandValue}, 3, "move horizontally"},  // 가로이동(
    {"\xBC\xBC\xB7\xCE\xC0\xCC\xB5\xBF(", 9, OpMoveY, 4, 0, {OperandValue, OperandNumber, OperandValue}, 3, "move vertically"},  // 세로이동(
    {"\xB5\xBF\xC0\xDB(", 5, OpAction, 4, 0, {OperandValue, OperandValue, OperandFlag}, 3, "action"},  // 동작(
    {"\xB8\xD8\xC3\xE3(", 5, OpStop, 2, 0, {OperandValue}, 1, "stop"},  // 멈춤(
    {"\xC3\xCA\xB4\xE7\xC7\xC1\xB7\xB9\xC0\xD3(", 11, OpFrameRate, 2, 0, {OperandValue}, 1, "frames per second"},  // 초당프레임(
    {"\xB5\xFB\xB6\xF3\xB0\xA1\xB1\xE2(", 9, OpFollow, 4, 1, {OperandValue, OperandValue, OperandValue}, 3, "follow"},  // 따라가기(
    {"\xC4\xAB\xB8\xDE\xB6\xF3(", 7, OpCamera, 3, 1, {OperandValue, OperandValue}, 2, "camera"},  // 카메라(
    {"\xBF\xC0\xBA\xEA\xC1\xA7\xC6\xAE(", 9, OpObject, 9, 1, {OperandValue, OperandValue, OperandValue, OperandValue, OperandValue, OperandValue, OperandValue, OperandTriFlag}, 8, "object"},  // 오브젝트(
    {"\xB0\xA1\xB7\xCE\xBD\xBA\xC5\xA9\xB7\xD1(", 11, OpScrollX, 4, 0, {OperandValue, OperandValue, OperandFlag}, 3, "scroll horizontally"},  // 가로스크롤(
    {"\xBC\xBC\xB7\xCE\xBD\xBA\xC5\xA9\xB7\xD1(", 11, OpScrollY, 4, 0, {OperandValue, OperandValue, OperandFlag}, 3, "scroll vertically"},  // 세로스크롤(
    {"\xB9\xD9\xB2\xD9\xB1\xE2(", 7, OpTurn, 3, 0, {OperandValue, OperandFlag}, 2, "turn"},  // 바꾸기(
    {"\xBA\xB8\xC0\xCC\xB1\xE2(", 7, OpShow, 2, 0, {OperandValue}, 1, "show"},  // 보이기(
    {"\xBC\xFB\xB1\xE2\xB1\xE2(", 7, OpHide, 2, 0, {OperandValue}, 1, "hide"},  // 숨기기(
    {"\xBB\xFD\xBC\xBA(", 5, OpCreate, 7, 0, {OperandValue, OperandValue, OperandValue, OperandValue, OperandValue, OperandFlag}, 6, "create"},  // 생성(
    {"\xC3\xE6\xB5\xB9(", 5, OpCollision, 4, 0, {OperandVariable, OperandVariable, OperandValue}, 3, "collision"},  // 충돌(
    {"\xBA\xF1\xB1\xB3\xC7\xCF\xB1\xE2(", 9, OpCompare, 5, 0, {OperandVariable, OperandCompareSign, OperandNumber, OperandEndAddress}, 4, "compare"},  // 비교하기(
    {"\xBA\xF1\xB1\xB3\xB3\xA1", 6, OpCompareEnd, 1, 0, {}, 0, "end of compare"},  // 비교끝
    {"\xB8\xDE\xB4\xBA(", 5, OpMenu, 3, 0, {OperandString}, 1, "menu item"},  // 메뉴(
    {"\xBC\xB1\xC5\xC3(", 5, OpSelect, 2, 0, {OperandVariable}, 1, "select"},  // 선택(
    {"\xB0\xA1\xB1\xE2", 4, OpGoto, 2, 0, {OperandLabel}, 1, "go to"},  // 가기
    {"\xB5\xA1\xBC\xC0(", 5, OpAdd, 3, 0, {OperandVariable, OperandValue}, 2, "add"},  // 덧셈(
    {"\xBB\xAC\xBC\xC0(", 5, OpSubtract, 3, 0, {OperandVariable, OperandValue}, 2, "subtract"},  // 뺄셈(
    {"\xB4\xEB\xC0\xD4(", 5, OpAssign, 3, 0, {OperandVariable, OperandValue}, 2, "assign"},  // 대입(
    {"\xB0\xA1\xB7\xCE\xC1\xC2\xC7\xA5(", 9, OpReadX, 3, 0, {OperandVariable, OperandValue}, 2, "x coordinate"},  // 가로좌표(
    {"\xBC\xBC\xB7\xCE\xC1\xC2\xC7\xA5(", 9, OpReadY, 3, 0, {OperandVariable, OperandValue}, 2, "y coordinate"},  // 세로좌표(
    {"\xC1\xB6\xB8\xED\xB5\xB5(", 7, OpIllumination, 2, 0, {OperandValue}, 1, "illumination"},  // 조명도(
    {"\xC7\xC1\xB7\xCE\xC1\xA7\xC6\xAE(", 9, OpCallProject, 3, 0, {OperandString}, 1, "call project"},  // 프로젝트(
    {"\xBA\xD2\xB7\xAF\xBF\xC0\xB1\xE2(", 9, OpLoadProject, 3, 0, {OperandString}, 1, "load project"},  // 불러오기(
    {"\xBC\xD2\xB8\xAE(", 5, OpSound, 3, 0, {OperandValue, OperandSoundWord}, 2, "sound"},  // 소리(
    {"\xB9\xDD\xBA\xB9", 4, OpRepeat, 2, 0, {OperandLabel}, 1, "repeat"},  // 반복
    {"\xC7\xC3\xB7\xB9\xC0\xCC\xBE\xEE(", 9, OpPlayer, 2, 0, {OperandValue}, 1, "player"},  // 플레이어(
    {"\xC1\xF6\xC7\xFC(", 5, OpTerrain, 2, 0, {OperandValue}, 1, "terrain"},  // 지형(
    {"\xBD\xBA\xC5\xA9\xB7\xD1\xBF\xB5\xBF\xAA(", 11, OpScrollArea, 5, 0, {OperandValue, OperandValue, OperandValue, OperandValue}, 4, "scroll area"},  // 스크롤영역(
    {"\xC0\xDA\xB5\xBF\xC0\xCC\xB5\xBF(", 9, OpPatrol, 4, 0, {OperandValue, OperandValue, OperandValue}, 3, "patrol"},  // 자동이동(
    {"\xC1\xA4\xBA\xB8\xC0\xD0\xB1\xE2(", 9, OpReadInfo, 4, 0, {OperandVariable, OperandValue, OperandFieldWord}, 3, "read information"},  // 정보읽기(
    {"\xC1\xDF\xB7\xC2\xBC\xB3\xC1\xA4(", 9, OpGravity, 3, 0, {OperandValue, OperandValue}, 2, "gravity setting"},  // 중력설정(
    {"\xC1\xA1\xC7\xC1(", 5, OpJump, 2, 0, {OperandValue}, 1, "jump"},  // 점프(
    {"\xBE\xC6\xB9\xAB\xB0\xB3(", 7, OpRandom, 3, 0, {OperandVariable, OperandValue}, 2, "random number"},  // 아무개(
    {"\xBC\xD2\xB8\xAE\xB5\xEE\xB7\xCF(", 9, OpRegisterSound, 5, 0, {OperandValue, OperandString, OperandValue}, 3, "register sound"},  // 소리등록(
    {"\xC8\xC4\xB8\xE9\xB9\xE8\xB0\xE6(", 9, OpBackBackground, 3, 0, {OperandString}, 1, "back background"},  // 후면배경(
    {"\xC0\xFC\xB8\xE9\xB9\xE8\xB0\xE6(", 9, OpFrontBackground, 3, 0, {OperandString}, 1, "front background"},  // 전면배경(
    {"\xC5\xB0\xB0\xCB\xBB\xE7(", 7, OpKeyCheck, 3, 0, {OperandVariable, OperandKeyWord}, 2, "key check"},  // 키검사(
    {"\xB9\xE8\xC6\xB2\xB8\xF0\xB5\xE5(", 9, OpBattleMode, 2, 0, {OperandFlag}, 1, "battle mode"},  // 배틀모드(
    {"\xBE\xF3\xB1\xBC(", 5, OpFace, 4, 0, {OperandValue, OperandValue, OperandValue}, 3, "face"},  // 얼굴(
    {"\xC1\xD7\xC0\xCE\xB0\xB3\xBC\xF6(", 9, OpKillCount, 2, 0, {OperandVariable}, 1, "kill count"},  // 죽인개수(
    {"\xC1\xBE\xB7\xE1", 4, OpEnd, 1, 0, {}, 0, "end"},  // 종료
    {"\xB3\xAA\xB0\xA1\xB1\xE2", 6, OpExit, 1, 0, {}, 0, "exit"},  // 나가기
    {"\xC8\xAD\xB8\xE9\xB0\xA1\xB7\xCE\xC1\xC2\xC7\xA5(", 13, OpScreenX, 2, 0, {OperandVariable}, 1, "screen x"},  // 화면가로좌표(
    {"\xC8\xAD\xB8\xE9\xBC\xBC\xB7\xCE\xC1\xC2\xC7\xA5(", 13, OpScreenY, 2, 0, {OperandVariable}, 1, "screen y"},  // 화면세로좌표(
    {"\xC0\xFC\xBF\xAA\xBA\xAF\xBC\xF6\xBE\xB2\xB1\xE2(", 13, OpWriteGlobal, 3, 1, {OperandValue, OperandValue}, 2, "write global variable"},  // 전역변수쓰기(
    {"\xC0\xFC\xBF\xAA\xBA\xAF\xBC\xF6\xC0\xD0\xB1\xE2(", 13, OpReadGlobal, 3, 0, {OperandVariable, OperandValue}, 2, "read global variable"},  // 전역변수읽기(
};
// clang-format on

const char kDeclareWord[] = "\xBA\xAF\xBC\xF6";  // 변수

namespace {

// Two operand kinds, the plain flag and the three-way flag, share this list. They differ only in
// what a caller does when no word matches, since the list itself has no entry for "anything else".
constexpr OperandWord kFlagWords[] = {{"FALSE", 5, 0}, {"TRUE", 4, 1}};
// FALSE and TRUE keep the codes they have as plain flags and OFF adds a third. No word here begins
// with another, so the order of the entries does not affect the result.
constexpr OperandWord kSoundWords[] = {{"FALSE", 5, 0}, {"TRUE", 4, 1}, {"OFF", 3, 2}};
constexpr OperandWord kFieldWords[] = {
    {"TYPE", 4, 0}, {"JUMP", 4, 1}, {"FRAME", 5, 2}, {"FLIP", 4, 3}, {"DEATH", 5, 4}};
// Six bytes of "CONTROL" are compared, so "CONTRO" alone is the Ctrl key too.
constexpr OperandWord kKeyWords[] = {{"UP", 2, 0},    {"DOWN", 4, 1},  {"LEFT", 4, 2},
                                     {"RIGHT", 5, 3}, {"SPACE", 5, 4}, {"CONTROL", 6, 5},
                                     {"ALT", 3, 6},   {"ENTER", 5, 7}};
// Only the first byte of a sign counts: "<=" is "<".
constexpr OperandWord kCompareSigns[] = {{"<", 1, -1}, {"=", 1, 0}, {">", 1, 1}};

// Taking the array by reference lets the compiler deduce N, so the count follows the list when a
// word is added or removed. Only the pointer is stored, which is sound because the word lists are
// namespace-scope constants that live as long as the program.
template <size_t N>
constexpr OperandWords wordsOf(OperandKind kind, const OperandWord (&words)[N]) {
    return {kind, words, static_cast<int32_t>(N)};
}

}  // namespace

// The lookups below index this table directly by kind, so a new kind needs its row at the same
// position as in the enum. Kinds without words carry a count of 0, which keeps the loops from
// touching their null pointer. A row left off the end would be zero-filled, get kind 0 and fail
// the check in wordsIndexedByKind.
constexpr OperandWords kOperandWords[kOperandKindCount] = {
    {OperandValue, nullptr, 0},
    {OperandVariable, nullptr, 0},
    {OperandNumber, nullptr, 0},
    {OperandLabel, nullptr, 0},
    {OperandString, nullptr, 0},
    wordsOf(OperandFlag, kFlagWords),
    wordsOf(OperandTriFlag, kFlagWords),  // anything else is -1
    wordsOf(OperandSoundWord, kSoundWords),
    wordsOf(OperandFieldWord, kFieldWords),
    wordsOf(OperandKeyWord, kKeyWords),
    wordsOf(OperandCompareSign, kCompareSigns),
    {OperandEndAddress, nullptr, 0},
};

namespace {

// Recomputes each instruction's length from its operand kinds and compares it with the
// hand-written size. The register-sound row, for example, has a value, a string and a value: 1 + 1
// + 2 + 1 = 5. A row missing at the end is zero-filled, so its size 0 differs from the computed 1
// and the check fails.
constexpr bool sizesAgree() {
    for (int i = 0; i < kKeywordCount; ++i) {
        const Keyword& k = kKeywords[i];
        // Starts at 1 because the opcode itself takes one int.
        int size = 1;
        // A string takes two ints, its stored length and its pool offset; every other kind takes
        // one.
        for (int j = 0; j < k.operandCount; ++j) size += k.operands[j] == OperandString ? 2 : 1;
        // The opcode test ties row i to opcode i + 1, which keywordForOpcode depends on when it
        // indexes the table without searching.
        if (size != k.size || k.opcode != i + 1) return false;
    }
    return true;
}

// Guards the direct indexing in matchOperandWord and operandWordFor: with two rows swapped, a
// token would be tried against another kind's words.
constexpr bool wordsIndexedByKind() {
    for (int i = 0; i < kOperandKindCount; ++i) {
        if (kOperandWords[i].kind != i) return false;
    }
    return true;
}

}  // namespace

// Both checks run while compiling, so a wrong row stops the build. That is why the two tables are
// defined constexpr although the header declares them extern const.
static_assert(sizesAgree(), "instruction sizes must match the operand kinds");
static_assert(wordsIndexedByKind(), "operand words must be listed in the order of the kinds");

int32_t asciiLower(char c) {
    // Where char is signed, Hangul bytes would be negative; the conversion keeps them in 128..255,
    // outside the A..Z range, and they come back unchanged.
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? u + 32 : u;
}

// A zero byte in the text differs from any prefix byte before the prefix's own end, so the loop
// stops there and does not read past a short text. This holds only while `length` is no more than
// the prefix's own length. A length of 0 matches everything.
int32_t startsWithNoCase(const char* text, const char* prefix, int32_t length) {
    for (int32_t i = 0; i < length; ++i) {
        if (asciiLower(text[i]) != asciiLower(prefix[i])) return 0;
    }
    return 1;
}

int32_t equalsNoCase(const char* a, const char* b) {
    for (int32_t i = 0;; ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) return 0;
        // Reached only when the two bytes agree, and only zero folds to zero, so testing one side
        // is enough. For "ab" and "abc" the third step compares 0 with 'c' and returns 0 before
        // getting here.
        if (a[i] == 0) return 1;
    }
}

// The line must start with the keyword itself, as leading blanks are not skipped. The opening
// parenthesis is part of the compared bytes, so a blank before it prevents a match. It also keeps
// 소리( from matching a line that starts with 소리등록(.
const Keyword* findKeyword(const char* line) {
    // Iterating by reference matters: the returned address must point into the table, not at a
    // loop copy.
    for (const Keyword& k : kKeywords) {
        if (startsWithNoCase(line, k.bytes, k.length)) return &k;
    }
    return nullptr;
}

const Keyword* keywordForOpcode(int32_t opcode) {
    if (opcode < 1 || opcode > kLastOpcode) return nullptr;
    // Opcode 3, for example, is row 2, the speak command.
    return &kKeywords[opcode - 1];
}

// Success is told by the return value alone, because -1 is a real code for the "<" sign. On no
// match `*code` is left as it was, so the caller must supply its own fallback. `kind` is used as
// an index without a range check and must be one of the enum's kinds.
int32_t matchOperandWord(OperandKind kind, const char* token, int32_t* code) {
    const OperandWords& words = kOperandWords[kind];
    for (int32_t i = 0; i < words.count; ++i) {
        // Only the leading bytes are compared, so the token may run on after the word: "right)" as
        // a key word still gives 3.
        if (startsWithNoCase(token, words.words[i].word, words.words[i].compared)) {
            *code = words.words[i].code;
            return 1;
        }
    }
    return 0;
}

// The reverse of matchOperandWord. It returns the full spelling, not just the compared part, so
// key code 5 gives "CONTROL" although six bytes are enough to match it.
const char* operandWordFor(OperandKind kind, int32_t code) {
    const OperandWords& words = kOperandWords[kind];
    for (int32_t i = 0; i < words.count; ++i) {
        // Codes are unique within each kind, so the first hit is the only one.
        if (words.words[i].code == code) return words.words[i].word;
    }
    return nullptr;
}
