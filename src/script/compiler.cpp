// The script compiler.  Nothing here allocates: every table has its fixed capacity, and
// anything that would overflow one ends the compilation with the format error on the line
// that caused it, so that the two passes always agree and no table is written past its end.
#include "script/compiler.h"

#include <cstring>

#include "platform/platform.h"
#include "script/keywords.h"

ScriptProgram scriptProgram;
VariableTable variableTable;

const char kVariableErrorMessage[] =  // 에러:변수 선언이 너무 많습니다.
    "\xBF\xA1\xB7\xAF:\xBA\xAF\xBC\xF6 \xBC\xB1\xBE\xF0\xC0\xCC \xB3\xCA\xB9\xAB "
    "\xB8\xB9\xBD\xC0\xB4\xCF\xB4\xD9.";
const char kGrammarErrorMessage[] =  // 에러:문법에 맞지 않는 명령어가 포함되어 있습니다.
    "\xBF\xA1\xB7\xAF:\xB9\xAE\xB9\xFD\xBF\xA1 \xB8\xC2\xC1\xF6 \xBE\xCA\xB4\xC2 "
    "\xB8\xED\xB7\xC9\xBE\xEE\xB0\xA1 \xC6\xF7\xC7\xD4\xB5\xC7\xBE\xEE \xC0\xD6\xBD\xC0"
    "\xB4\xCF\xB4\xD9.";
const char kFormatErrorMessage[] =  // 에러:형식에 맞지 않습니다.
    "\xBF\xA1\xB7\xAF:\xC7\xFC\xBD\xC4\xBF\xA1 \xB8\xC2\xC1\xF6 \xBE\xCA\xBD\xC0\xB4\xCF"
    "\xB4\xD9.";
const char kErrorCaption[] = "Team Mirk";

void resetScriptProgram() {
    std::memset(scriptProgram.source, 0, sizeof scriptProgram.source);
    std::memset(scriptProgram.lines, 0, sizeof scriptProgram.lines);
    scriptProgram.lineCount = 0;
    std::memset(scriptProgram.code, 0, sizeof scriptProgram.code);
    scriptProgram.codeLength = 0;
    std::memset(scriptProgram.strings, 0, sizeof scriptProgram.strings);
    scriptProgram.stringsUsed = 0;
}

void clearVariables() {
    std::memset(variableTable.values, 0, sizeof variableTable.values);
    variableTable.count = 0;
}

int32_t findVariable(const char* name) {
    const int32_t count = variableTable.count < kMaxVariables ? variableTable.count : kMaxVariables;
    for (int32_t i = 0; i < count; ++i) {
        if (equalsNoCase(variableTable.names[i], name)) return i;
    }
    return -1;
}

namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;

struct Label {
    char name[kNameSize];
    int32_t index;
};

// Working storage of one compilation.  Static so that no compile allocates or needs a large
// stack; the compiler is not re-entrant, and nothing calls it from two places at once.
struct CompileTables {
    Label labels[kMaxLabels];
    int32_t labelCount;
    int32_t compareStack[kCompareStackSize];
    int32_t compareDepth;
    int32_t compareEverOpened;
    // The first line that breaks a capacity (too long, too many lines, too many labels, a name
    // too long, too much code).  Pass 2 stops there and reports it; pass 1 skips every broken
    // line but goes on declaring and labelling the others, as it does past any line pass 2
    // will reject.  -1: none.
    int32_t faultLine;
    bool lineBroken[kMaxLines];
    char faultText[kLineSize + 1];
    int32_t faultSourceLine;
    int32_t sourceLines[kMaxLines];  // 1-based source line of each stored line
    CompileListing* listing;
};

CompileTables tables;

// The earliest broken line wins: the splitting marks a refused line before pass 1 looks at
// the lines in front of it.
void markFault(int32_t lineIndex, const char* text, int32_t sourceLine) {
    if (lineIndex < kMaxLines) tables.lineBroken[lineIndex] = true;
    if (tables.faultLine >= 0 && tables.faultLine <= lineIndex) return;
    tables.faultLine = lineIndex;
    std::strncpy(tables.faultText, text, kLineSize);
    tables.faultText[kLineSize] = 0;
    tables.faultSourceLine = sourceLine;
}

// Shows (or, for the tools, records) one error.  `line` is null for the variable error.
void reportError(const char* message, const char* line, int32_t sourceLine) {
    if (CompileListing* listing = tables.listing) {
        listing->hasError = 1;
        listing->error.message = message;
        listing->error.line[0] = 0;
        if (line) {
            std::strncpy(listing->error.line, line, kLineSize);
            listing->error.line[kLineSize] = 0;
        }
        listing->error.sourceLine = sourceLine;
        return;
    }
    platform::messageBox(message, kErrorCaption);
    if (line) {
        char shown[kLineSize + 1];
        std::strncpy(shown, line, kLineSize);
        shown[kLineSize] = 0;
        platform::messageBox(shown, kErrorCaption);
    }
}

// Splits the text into CR LF lines: double quotes toggle the quote flag and vanish, spaces
// and tabs outside quotes vanish, a line ends at a LF that follows a CR in the text, and lines
// of fewer than 3 bytes (nothing besides CR LF) are dropped.
void splitLines(const char* text) {
    std::memset(scriptProgram.lines, 0, sizeof scriptProgram.lines);
    scriptProgram.lineCount = 0;
    char current[kLineSize + 1];
    int32_t length = 0;
    bool overlong = false;
    bool quoted = false;
    int32_t sourceLine = 1;
    int32_t lineStart = 0;  // source line of the first real byte of the current line
    for (int32_t i = 0; text[i] != 0; ++i) {
        const char c = text[i];
        if (c == '"') {
            quoted = !quoted;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            // dropped
        } else {
            if (lineStart == 0 && c != kCr && c != kLf) lineStart = sourceLine;
            if (length < kLineSize) {
                current[length] = c;
            } else {
                overlong = true;
            }
            ++length;
        }
        if (c == kLf) {
            if (i > 0 && text[i - 1] == kCr) {
                const int32_t start = lineStart ? lineStart : sourceLine;
                if (length >= 3) {
                    if (scriptProgram.lineCount >= kMaxLines) {
                        current[length < kLineSize ? length : kLineSize] = 0;
                        markFault(scriptProgram.lineCount, current, start);
                        return;
                    }
                    char* line = scriptProgram.lines[scriptProgram.lineCount];
                    if (overlong) {
                        // Kept cut short, so that the lines after it keep their places.
                        current[kLineSize] = 0;
                        markFault(scriptProgram.lineCount, current, start);
                        length = kLineSize;
                    }
                    std::memcpy(line, current, static_cast<size_t>(length));
                    tables.sourceLines[scriptProgram.lineCount] = start;
                    ++scriptProgram.lineCount;
                }
                length = 0;
                overlong = false;
                lineStart = 0;
            }
            ++sourceLine;
        }
    }
}

// Copies bytes from `line[cursor]` into `token` until a zero, CR, ',', ';' or ')', and moves
// the cursor past the stopping byte (but never past the line's terminating zero, nor past the
// end of the line's storage: a line of the full 255 bytes has no zero).
void readToken(const char* line, int32_t& cursor, char* token) {
    int32_t n = 0;
    while (cursor < kLineSize) {
        const char c = line[cursor];
        if (c == 0) break;
        ++cursor;
        if (c == kCr || c == ',' || c == ';' || c == ')') break;
        if (n < kTokenSize - 1) token[n++] = c;
    }
    token[n] = 0;
}

// A token that is only the line's final LF (what follows the CR of the line end) counts as
// empty.
bool isEmptyToken(const char* token) {
    return token[0] == 0 || (token[0] == kLf && token[1] == 0);
}

bool isDeclaration(const char* line) {
    return startsWithNoCase(line, kDeclareWord, kDeclareWordLength) != 0;
}

// Optional sign, then the leading digits; 0 when there are none.  `ok` turns false when the
// number does not fit 32 bits.
int64_t decimalValue(const char* token, bool& ok) {
    int32_t i = 0;
    bool negative = false;
    if (token[0] == '-' || token[0] == '+') {
        negative = token[0] == '-';
        i = 1;
    }
    int64_t value = 0;
    for (; token[i] >= '0' && token[i] <= '9'; ++i) {
        value = value * 10 + (token[i] - '0');
        if (value > 0xFFFFFFFFll) {
            ok = false;
            value = 0xFFFFFFFFll;
        }
    }
    value = negative ? -value : value;
    if (value > INT32_MAX || value < INT32_MIN) ok = false;
    return value;
}

// Emission into `code`; a write past the end marks the line instead.
bool emit(int32_t value) {
    if (scriptProgram.codeLength >= kCodeSize) return false;
    scriptProgram.code[scriptProgram.codeLength++] = value;
    return true;
}

// Pass 1: declarations and labels.  Returns false after the variable error.
bool declareAndLabel() {
    int32_t address = 0;
    char token[kTokenSize];
    for (int32_t i = 0; i < scriptProgram.lineCount; ++i) {
        if (tables.lineBroken[i]) continue;
        const char* line = scriptProgram.lines[i];
        const int32_t sourceLine = tables.sourceLines[i];
        if (line[0] == kLabelMark) {
            int32_t cursor = 1;
            readToken(line, cursor, token);
            if (tables.labelCount >= kMaxLabels || std::strlen(token) >= kNameSize) {
                markFault(i, line, sourceLine);
                continue;
            }
            Label& label = tables.labels[tables.labelCount++];
            std::strcpy(label.name, token);
            label.index = address;
        } else if (isDeclaration(line)) {
            int32_t cursor = kDeclareWordLength;
            bool fault = false;
            for (;;) {
                readToken(line, cursor, token);
                if (isEmptyToken(token)) break;
                if (std::strlen(token) >= kNameSize) {
                    fault = true;
                    break;
                }
                // The 1000th name is stored, then refused; a table that is already full takes
                // no more names at all.
                if (variableTable.count < kMaxVariables) {
                    std::strcpy(variableTable.names[variableTable.count], token);
                    variableTable.values[variableTable.count] = 0;
                    ++variableTable.count;
                }
                if (variableTable.count >= kMaxVariables) {
                    scriptProgram.codeLength = address;
                    reportError(kVariableErrorMessage, nullptr, sourceLine);
                    return false;
                }
            }
            if (fault) markFault(i, line, sourceLine);
        } else if (const Keyword* keyword = findKeyword(line)) {
            if (address + keyword->size > kCodeSize) {
                markFault(i, line, sourceLine);
                continue;
            }
            address += keyword->size;
        }
    }
    return true;
}

// Emits one operand; false when the line is malformed by it.
bool emitOperand(OperandKind kind, const char* token) {
    const bool empty = isEmptyToken(token);
    int32_t code = 0;
    switch (kind) {
        case OperandValue: {
            const int32_t index = empty ? -1 : findVariable(token);
            if (index >= 0) return emit(index);
            bool ok = true;
            const int64_t literal = empty ? 0 : decimalValue(token, ok);
            // Below -1000 the code would be negative and name no variable.
            if (!ok || literal < -1000 || literal + 1000 > INT32_MAX) return false;
            return emit(static_cast<int32_t>(literal + 1000));
        }
        case OperandVariable: {
            const int32_t index = empty ? -1 : findVariable(token);
            if (index < 0) return false;
            return emit(index);
        }
        case OperandNumber: {
            bool ok = true;
            const int64_t number = empty ? 0 : decimalValue(token, ok);
            return ok && emit(static_cast<int32_t>(number));
        }
        case OperandLabel:
            for (int32_t i = 0; i < tables.labelCount; ++i) {
                if (equalsNoCase(tables.labels[i].name, token)) return emit(tables.labels[i].index);
            }
            return false;
        case OperandString: {
            const char* text = empty ? "" : token;
            const int32_t length = static_cast<int32_t>(std::strlen(text));
            if (scriptProgram.stringsUsed + length + 1 > kStringPoolSize) return false;
            if (!emit(length + 1) || !emit(scriptProgram.stringsUsed)) return false;
            std::memcpy(scriptProgram.strings + scriptProgram.stringsUsed, text,
                        static_cast<size_t>(length) + 1);
            scriptProgram.stringsUsed += length + 1;
            return true;
        }
        case OperandTriFlag:
            if (!matchOperandWord(kind, token, &code)) code = -1;
            return emit(code);
        case OperandFlag:
        case OperandSoundWord:
        case OperandFieldWord:
        case OperandKeyWord:
        case OperandCompareSign:
            return matchOperandWord(kind, token, &code) && emit(code);
        case OperandEndAddress:
            // The slot is left as it is (zero) and filled by the matching end-of-compare.
            if (tables.compareDepth >= kCompareStackSize || scriptProgram.codeLength >= kCodeSize)
                return false;
            tables.compareStack[tables.compareDepth++] = scriptProgram.codeLength++;
            tables.compareEverOpened = 1;
            return true;
    }
    return false;
}

// Pass 2: emits the instructions.  Returns false after a grammar or format error.
bool emitInstructions() {
    scriptProgram.codeLength = 0;
    char token[kTokenSize];
    for (int32_t i = 0; i < scriptProgram.lineCount; ++i) {
        if (tables.faultLine >= 0 && i >= tables.faultLine) break;
        const char* line = scriptProgram.lines[i];
        const int32_t sourceLine = tables.sourceLines[i];
        if (line[0] == kLabelMark || isDeclaration(line)) continue;
        const Keyword* keyword = findKeyword(line);
        if (!keyword) {
            reportError(kGrammarErrorMessage, line, sourceLine);
            return false;
        }
        bool malformed = !emit(keyword->opcode);
        int32_t cursor = keyword->length;
        for (int32_t k = 0; k < keyword->operandCount; ++k) {
            const OperandKind kind = keyword->operands[k];
            token[0] = 0;
            // The end address is not written in the line, so no token is read for it.
            if (kind != OperandEndAddress) readToken(line, cursor, token);
            if (!emitOperand(kind, token)) malformed = true;
        }
        if (keyword->opcode == OpCompareEnd) {
            if (!tables.compareEverOpened) {
                malformed = true;
            } else {
                // With nothing open the depth stays 0 and the outermost entry is reused.
                if (tables.compareDepth > 0) --tables.compareDepth;
                const int32_t slot = tables.compareStack[tables.compareDepth];
                // The opcode was emitted just above: its position is codeLength - 1.
                scriptProgram.code[slot] = scriptProgram.codeLength - 1;
            }
        }
        if (malformed) {
            reportError(kFormatErrorMessage, line, sourceLine);
            return false;
        }
    }
    if (tables.faultLine >= 0) {
        reportError(kFormatErrorMessage, tables.faultText, tables.faultSourceLine);
        return false;
    }
    return true;
}

}  // namespace

int32_t compileScript(const char* text) {
    return compileScript(text, nullptr);
}

int32_t compileScript(const char* text, CompileListing* listing) {
    tables.labelCount = 0;
    tables.compareDepth = 0;
    tables.compareEverOpened = 0;
    tables.faultLine = -1;
    std::memset(tables.lineBroken, 0, sizeof tables.lineBroken);
    tables.faultText[0] = 0;
    tables.faultSourceLine = 0;
    tables.listing = listing;
    if (listing) {
        listing->labelCount = 0;
        listing->hasError = 0;
        listing->error = CompileListing::Error{};
    }
    std::memset(scriptProgram.code, 0, sizeof scriptProgram.code);
    scriptProgram.codeLength = 0;
    scriptProgram.stringsUsed = 0;

    splitLines(text ? text : "");
    bool ok = declareAndLabel();
    if (listing) {
        for (int32_t i = 0; i < tables.labelCount; ++i) {
            std::strcpy(listing->labels[i].name, tables.labels[i].name);
            listing->labels[i].index = tables.labels[i].index;
        }
        listing->labelCount = tables.labelCount;
    }
    if (ok) ok = emitInstructions();
    tables.listing = nullptr;
    return ok ? 1 : 0;
}
