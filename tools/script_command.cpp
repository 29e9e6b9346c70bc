// plombira-tool script: compile a stage script with the engine's own compiler and show the
// instruction stream, or check scripts and report their errors as file:line: message.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "common/encoding.h"
#include "common/json.h"
#include "script/compiler.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: plombira-tool script compile FILE [--encoding cp949|utf8] [--json]\n"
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

// A UTF-8 source becomes the code page 949 text the game reads, with CR LF line ends (a lone
// LF would never end a line).  Returns false with the 1-based line of the first character that
// code page 949 lacks.
bool prepareUtf8(const std::string& utf8, std::string& cp949, int& badLine) {
    std::string converted;
    cp949.clear();
    int line = 1;
    size_t start = 0;
    while (start <= utf8.size()) {
        size_t end = utf8.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = utf8.size();
        if (!utf8ToCp949(utf8.substr(start, end - start), converted)) {
            badLine = line;
            return false;
        }
        cp949 += converted;
        if (last) break;
        if (cp949.empty() || cp949.back() != '\r') cp949 += '\r';
        cp949 += '\n';
        start = end + 1;
        ++line;
    }
    return true;
}

// Every stored line ends with one CR LF; a CR or LF before it belongs to the line.  (A line
// the splitting refused as too long is cut short and has no line end.)
std::string withoutLineEnd(const char* line) {
    std::string text(line);
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
        text.resize(text.size() - 2);
    return text;
}

// Loads and compiles one file into the engine's tables, starting from an empty variable
// table as a stage does.  Returns -1 when the file could not be read or converted (already
// reported), else the compiler's result.
int compileFile(const std::string& path, bool utf8, CompileListing& listing) {
    std::string bytes;
    if (!readWholeFile(path, bytes)) {
        std::fprintf(stderr, "%s:0: cannot read the file\n", path.c_str());
        return -1;
    }
    std::string text = bytes;
    if (utf8) {
        int badLine = 0;
        if (!prepareUtf8(bytes, text, badLine)) {
            std::fprintf(stderr, "%s:%d: text that code page 949 cannot hold\n", path.c_str(),
                         badLine);
            return -1;
        }
    }
    clearVariables();
    return compileScript(text.c_str(), &listing);
}

void printError(const std::string& path, const CompileListing& listing) {
    std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), listing.error.sourceLine,
                 cp949ToUtf8(listing.error.message).c_str());
    // The offending line as the compiler saw it (spaces outside quotes and the quotes gone).
    const std::string line = withoutLineEnd(listing.error.line);
    if (!line.empty()) std::fprintf(stderr, "    %s\n", cp949ToUtf8(line).c_str());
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
    for (int i = 0; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--json")) {
            asJson = true;
        } else if (!std::strcmp(argv[i], "--encoding") && i + 1 < argc) {
            if (!parseEncoding(argv[++i], utf8)) return 2;
        } else if (argv[i][0] == '-' || !path.empty()) {
            usage();
            return 2;
        } else {
            path = argv[i];
        }
    }
    if (path.empty()) {
        usage();
        return 2;
    }
    const int result = compileFile(path, utf8, listing);
    if (result < 0) return 1;
    if (asJson) {
        std::printf("%s\n", programJson(result, listing).c_str());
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
