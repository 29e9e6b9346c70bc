// The script compiler: stage-script text (code page 949, one command per CR LF line) in, a
// stream of 32-bit ints and a pool of zero-terminated strings out.  Two passes: the first
// declares variables and gives every label the index of the instruction after it, the second
// emits the instructions.
#pragma once

#include <cstdint>

constexpr int32_t kSourceSize = 510000;
constexpr int32_t kMaxLines = 2000;
constexpr int32_t kLineSize = 255;  // bytes of a stored line, CR LF included
constexpr int32_t kCodeSize = 5000;
constexpr int32_t kStringPoolSize = 1000000;
constexpr int32_t kMaxVariables = 1000;
constexpr int32_t kNameSize = 100;  // a name must be shorter than this
constexpr int32_t kMaxLabels = 1000;
constexpr int32_t kCompareStackSize = 1000;
constexpr int32_t kTokenSize = 255;

// The current project's script, compiled.  One process-wide instance; large, so it is reset in
// place and never copied.
struct ScriptProgram {
    char source[kSourceSize] = {};  // script text, zero-terminated; filled by the project loader
    char lines[kMaxLines][kLineSize] = {};  // the text split into lines, each ending CR LF
    int32_t lineCount = 0;
    int32_t code[kCodeSize] = {};
    int32_t codeLength = 0;
    char strings[kStringPoolSize] = {};
    int32_t stringsUsed = 0;
};

// Script variables, shared by the compiler and the interpreter.  Compilation appends to it and
// never clears it; a name declared again is appended again and lookups take the first entry,
// so a recompiled script keeps its indices and values.
struct VariableTable {
    char names[kMaxVariables][kNameSize] = {};
    int32_t values[kMaxVariables] = {};
    int32_t count = 0;
};

extern ScriptProgram scriptProgram;
extern VariableTable variableTable;
void resetScriptProgram();
// Count 0 and every value 0 (what a top-level project load and the register clear do).
void clearVariables();

// The messages of the three compile errors, code page 949.
extern const char kVariableErrorMessage[];  // 에러:변수 선언이 너무 많습니다.
extern const char kGrammarErrorMessage[];  // 에러:문법에 맞지 않는 명령어가 포함되어 있습니다.
extern const char kFormatErrorMessage[];  // 에러:형식에 맞지 않습니다.
extern const char kErrorCaption[];        // Team Mirk

// What the authoring tools want to see of a compilation besides the program itself.
struct CompileListing {
    struct Label {
        char name[kNameSize] = {};
        int32_t index = 0;
    };
    struct Error {
        const char* message = nullptr;  // one of the three messages above
        char line[kLineSize + 1] = {};  // the stored line, CR LF included (empty for the
                                        // variable error)
        int32_t sourceLine = 0;         // 1-based line of the source text
    };
    Label labels[kMaxLabels];
    int32_t labelCount = 0;
    Error error;
    int32_t hasError = 0;
};

// Compiles the zero-terminated text into `scriptProgram`, appending declarations to
// `variableTable`.  1 when the whole text compiled; 0 after an error was reported with message
// boxes captioned "Team Mirk" (or, given a listing, recorded there instead).  The program left
// behind by an error is what had been emitted before it.
int32_t compileScript(const char* text);
int32_t compileScript(const char* text, CompileListing* listing);

// Index of the first declared name equal to `name` (ASCII letters without case), or -1.
int32_t findVariable(const char* name);
