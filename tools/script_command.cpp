// plombira-tool script: compile a stage script with the engine's own compiler and show the
// instruction stream (as JSON, or as a listing an author can read), or check scripts and
// report their errors as file:line: message.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bake/projects.h"
#include "bake/script_check.h"
#include "bake/sources.h"
#include "commands.h"
#include "common/encoding.h"
#include "common/json.h"
#include "script/compiler.h"
#include "script/keywords.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: plombira-tool script compile FILE [--encoding cp949|utf8] [--json | "
                 "--list]\n"
                 "       plombira-tool script check [--encoding cp949|utf8] FILE...\n");
}

bool readWholeFile(const std::string& path, std::string& out) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[65536];
    size_t n;
    out.clear();
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Every stored line ends with one CR LF; a CR or LF before it belongs to the line.  (A line
// the splitting refused as too long is cut short and has no line end.)
std::string withoutLineEnd(const char* line) {
    std::string text(line);
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        text.resize(text.size() - 2);
    return text;
}

// The source line of each line the compiler was given: empty when they are the file's own
// lines (a code page 949 file is compiled as it is).
std::vector<int> sourceLines;

// Loads and compiles one file into the engine's tables, starting from an empty variable
// table as a stage does.  A UTF-8 file is read as the content build reads a stage script
// (its byte-order mark and '#' note lines dropped, code page 949 with CR LF), so a script
// checked here fails or passes as it does in the build.  Returns -1 when the file could not
// be read or converted (already reported), else the compiler's result.
int compileFile(const std::string& path, bool utf8, CompileListing& listing) {
    std::string bytes;
    // A source is read as the content build reads one (its byte-order mark dropped).
    if (!(utf8 ? readSource(path, bytes) : readWholeFile(path, bytes))) {
        std::fprintf(stderr, "%s: cannot read the file\n", path.c_str());
        return -1;
    }
    std::string text = bytes;
    sourceLines.clear();
    if (utf8 && !convertScript(path, bytes, text, sourceLines)) return -1;  // reported at its line
    clearVariables();
    return compileScript(text.c_str(), &listing);
}

int fileLine(int compiledLine) {
    return sourceLines.empty() ? compiledLine : sourceLineOf(sourceLines, compiledLine);
}

void printError(const std::string& path, const CompileListing& listing) {
    const int line = fileLine(listing.error.sourceLine);
    const std::string message = cp949ToUtf8(listing.error.message);
    if (line > 0) {
        std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), line, message.c_str());
    } else {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), message.c_str());
    }
    // The offending line as the compiler saw it (spaces outside quotes and the quotes gone).
    const std::string text = withoutLineEnd(listing.error.line);
    if (!text.empty()) std::fprintf(stderr, "    %s\n", cp949ToUtf8(text).c_str());
}

std::string programJson(int result, const CompileListing& listing) {
    JsonWriter json;
    json.beginObject();
    json.field("result", result);
    json.field("codeLength", scriptProgram.codeLength);
    json.key("code").beginArray();
    for (int32_t i = 0; i < scriptProgram.codeLength && i < kCodeSize; ++i) {
        json.value(scriptProgram.code[i]);
    }
    json.endArray();
    json.key("strings").beginArray();
    for (int32_t offset = 0; offset < scriptProgram.stringsUsed;) {
        const char* text = scriptProgram.strings + offset;
        json.beginObject().field("offset", offset).field("text", cp949ToUtf8(text)).endObject();
        offset += static_cast<int32_t>(std::strlen(text)) + 1;
    }
    json.endArray();
    json.key("variables").beginArray();
    for (int32_t i = 0; i < variableTable.count && i < kMaxVariables; ++i) {
        json.value(cp949ToUtf8(variableTable.names[i]));
    }
    json.endArray();
    json.key("labels").beginArray();
    for (int32_t i = 0; i < listing.labelCount; ++i) {
        json.beginObject()
            .field("name", cp949ToUtf8(listing.labels[i].name))
            .field("index", listing.labels[i].index)
            .endObject();
    }
    json.endArray();
    json.key("errors").beginArray();
    if (listing.hasError) {
        json.beginObject()
            .field("message", cp949ToUtf8(listing.error.message))
            .field("line", cp949ToUtf8(withoutLineEnd(listing.error.line)))
            .endObject();
    }
    json.endArray();
    json.endObject();
    return json.str();
}

// ---- the listing: one line per instruction ----------------------------------------------

// Strings are shown between double quotes, which a stored string never holds (the line
// splitting drops them), with the bytes a terminal would not show escaped.
std::string quoted(const std::string& utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (u < 0x20 || u == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The interpreter reads a variable index as a slot whether or not a name was declared for it
// (a negative literal where a value is read with the threshold 1000 lands there); such a
// slot is shown by its number.
std::string variableName(int32_t index) {
    if (index >= 0 && index < variableTable.count && index < kMaxVariables)
        return cp949ToUtf8(variableTable.names[index]);
    return "var#" + std::to_string(index);
}

std::string offsetText(int32_t offset) {
    return "-> " + std::to_string(offset);
}

// A jump shows the first label defined at its target: two labels standing together compile
// to the same index, and nothing in the program says which name the line used.
std::string labelName(int32_t index, const CompileListing& listing) {
    for (int32_t i = 0; i < listing.labelCount; ++i) {
        if (listing.labels[i].index == index) return cp949ToUtf8(listing.labels[i].name);
    }
    return offsetText(index);
}

int32_t codeAt(int32_t at) {
    return at >= 0 && at < kCodeSize ? scriptProgram.code[at] : 0;
}

// One operand as a script would write it; `at` moves past its ints.
std::string operandText(const Keyword& keyword, OperandKind kind, int32_t& at,
                        const CompileListing& listing) {
    const int32_t code = codeAt(at++);
    switch (kind) {
        case OperandValue: {
            const int32_t threshold = keyword.minusOneIsNone ? 999 : 1000;
            return code >= threshold ? std::to_string(code - 1000) : variableName(code);
        }
        case OperandVariable:
            return variableName(code);
        case OperandNumber:
            return std::to_string(code);
        case OperandLabel:
            return labelName(code, listing);
        case OperandString: {
            const int32_t offset = codeAt(at++);
            // The same bounds the interpreter reads a string within.
            if (code < 1 || offset < 0 || offset > kStringPoolSize - code ||
                scriptProgram.strings[offset + code - 1] != 0) {
                return quoted("");
            }
            return quoted(cp949ToUtf8(scriptProgram.strings + offset));
        }
        case OperandEndAddress:
            return offsetText(code);
        case OperandFlag:
        case OperandTriFlag:
        case OperandSoundWord:
        case OperandFieldWord:
        case OperandKeyWord:
        case OperandCompareSign:
            break;
    }
    // A word kind; a code no word compiles to (the three-way flag's -1) is shown as the number.
    const char* word = operandWordFor(kind, code);
    return word ? word : std::to_string(code);
}

// Code page 949 text takes one column per byte (a Hangul syllable is two bytes and two
// columns), so the padding is counted before the text becomes UTF-8.
std::string padded(const char* cp949, size_t width) {
    const size_t length = std::strlen(cp949);
    return cp949ToUtf8(cp949) + std::string(width > length ? width - length : 0, ' ');
}

void printLabelLine(const CompileListing::Label& label) {
    std::printf("%4d  @%s\n", label.index, cp949ToUtf8(label.name).c_str());
}

// Each instruction as: offset, keyword, gloss, then the operands written in the line,
// separated by ", ", and the end address the compiler filled in after them.  Every label
// line appears at the offset it stands for, ahead of the instruction there.
void printListing(const CompileListing& listing) {
    size_t keywordWidth = 0;
    size_t glossWidth = 0;
    for (const Keyword& k : kKeywords) {
        keywordWidth = std::max(keywordWidth, static_cast<size_t>(k.length));
        glossWidth = std::max(glossWidth, std::strlen(k.gloss));
    }
    int32_t label = 0;
    int32_t at = 0;
    const int32_t end = std::min(scriptProgram.codeLength, kCodeSize);
    while (at < end) {
        while (label < listing.labelCount && listing.labels[label].index <= at)
            printLabelLine(listing.labels[label++]);
        const int32_t start = at;
        const Keyword* keyword = keywordForOpcode(codeAt(at++));
        if (!keyword) {
            // Never compiled, but the interpreter steps over it: so does the listing.
            std::printf("%4d  %d\n", start, codeAt(start));
            continue;
        }
        std::string written;
        std::string unwritten;
        for (int32_t i = 0; i < keyword->operandCount; ++i) {
            const OperandKind kind = keyword->operands[i];
            const std::string text = operandText(*keyword, kind, at, listing);
            std::string& list = kind == OperandEndAddress ? unwritten : written;
            list += (list.empty() ? "" : ", ") + text;
        }
        char offset[16];
        std::snprintf(offset, sizeof offset, "%4d", start);
        std::string line = std::string(offset) + "  " + padded(keyword->bytes, keywordWidth) +
                           "  " + padded(keyword->gloss, glossWidth);
        if (!written.empty()) line += "  " + written;
        if (!unwritten.empty()) line += "  " + unwritten;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::printf("%s\n", line.c_str());
    }
    while (label < listing.labelCount) printLabelLine(listing.labels[label++]);
}

// The listing is large; one static instance serves every file.
CompileListing listing;

bool parseEncoding(const char* value, bool& utf8) {
    if (!std::strcmp(value, "cp949")) {
        utf8 = false;
        return true;
    }
    if (!std::strcmp(value, "utf8")) {
        utf8 = true;
        return true;
    }
    std::fprintf(stderr, "plombira-tool script: unknown encoding '%s' (cp949 or utf8)\n", value);
    return false;
}

int runCompile(int argc, char** argv) {
    std::string path;
    bool utf8 = false;
    bool asJson = false;
    bool asList = false;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--json")) {
            asJson = true;
        } else if (!std::strcmp(argv[i], "--list")) {
            asList = true;
        } else if (!std::strcmp(argv[i], "--encoding") && i + 1 < argc) {
            if (!parseEncoding(argv[++i], utf8)) return 2;
        } else if (argv[i][0] == '-' || !path.empty()) {
            usage();
            return 2;
        } else {
            path = argv[i];
        }
    }
    if (path.empty() || (asJson && asList)) {
        usage();
        return 2;
    }
    const int result = compileFile(path, utf8, listing);
    if (result < 0) return 1;
    if (asJson) {
        std::printf("%s\n", programJson(result, listing).c_str());
    } else if (result == 1 && asList) {
        printListing(listing);
    } else if (result == 1) {
        std::printf("%s: %d ints, %d string bytes, %d variables, %d labels\n", path.c_str(),
                    scriptProgram.codeLength, scriptProgram.stringsUsed, variableTable.count,
                    listing.labelCount);
    } else {
        printError(path, listing);
    }
    return result == 1 ? 0 : 1;
}

int runCheck(int argc, char** argv) {
    std::vector<std::string> paths;
    bool utf8 = false;
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--encoding") && i + 1 < argc) {
            if (!parseEncoding(argv[++i], utf8)) return 2;
        } else if (argv[i][0] == '-') {
            usage();
            return 2;
        } else {
            paths.push_back(argv[i]);
        }
    }
    if (paths.empty()) {
        usage();
        return 2;
    }
    int failures = 0;
    for (const std::string& path : paths) {
        const int result = compileFile(path, utf8, listing);
        if (result == 1) continue;
        ++failures;
        if (result == 0) printError(path, listing);
    }
    return failures ? 1 : 0;
}

}  // namespace

int runScriptCommand(int argc, char** argv) {
    if (argc >= 2 && !std::strcmp(argv[1], "compile")) return runCompile(argc - 2, argv + 2);
    if (argc >= 2 && !std::strcmp(argv[1], "check")) return runCheck(argc - 2, argv + 2);
    usage();
    return 2;
}
