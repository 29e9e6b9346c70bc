// plombira-tool script compile --list, run as the real binary: the listing of a compiled
// program, parsed back, is the program that was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "script/keywords.h"
#include "script_text.h"
#include "support/support.h"

namespace {

using testsupport::run;
using testsupport::TempDir;
using testsupport::toolBinary;
using testsupport::writeFile;

// A line of the test program: a label line when `label` is set, else a command with its
// operands written the way the listing writes them back.
struct SourceLine {
    std::string label;
    std::string keyword;
    std::vector<std::string> operands;
};

// Every operand kind at least once; "hero", "a" and "b" are declared variables.
const std::vector<SourceLine> kProgram = {
    {"top", "", {}},
    {"", "수동모드", {}},
    {"", "말하기(", {"\"A B\"", "\"한글\tand a tab\""}},  // strings
    {"", "가로이동(", {"hero", "320", "4"}},              // value by name, number, value
    {"", "오브젝트(", {"hero", "-1", "-1", "100", "-1", "-1", "-1", "-1"}},  // -1 reads as -1
    {"", "오브젝트(", {"hero", "2", "0", "0", "0", "0", "0", "TRUE"}},       // three-way flag
    {"", "동작(", {"hero", "2", "FALSE"}},                                   // flag
    {"", "충돌(", {"a", "b", "hero"}},                                       // variables
    {"", "비교하기(", {"a", ">", "5"}},  // sign, number, end address
    {"", "비교하기(", {"b", "<", "-3"}},
    {"", "키검사(", {"a", "CONTROL"}},  // key word
    {"", "비교끝", {}},
    {"inner", "", {}},
    {"", "정보읽기(", {"a", "hero", "DEATH"}},  // field word
    {"", "비교끝", {}},
    {"", "소리(", {"3", "OFF"}},  // sound word
    {"", "가기", {"inner"}},      // label behind
    {"", "반복", {"end"}},        // label at the very end
    {"end", "", {}},
};

std::string sourceText() {
    std::string text = "변수 a, b, hero\r\n";
    for (const SourceLine& line : kProgram) {
        if (!line.label.empty()) {
            text += "@" + line.label + "\r\n";
            continue;
        }
        text += line.keyword;
        for (size_t i = 0; i < line.operands.size(); ++i)
            text += (i ? ", " : "") + line.operands[i];
        if (line.keyword.back() == '(') text += ")";
        text += "\r\n";
    }
    return text;
}

struct ListedLine {
    int offset = -1;
    std::string label;
    std::string keyword;
    std::string gloss;
    std::vector<std::string> operands;
    int endAddress = -1;
};

size_t skipSpaces(const std::string& s, size_t at) {
    while (at < s.size() && s[at] == ' ') ++at;
    return at;
}

// A quoted listing string back to its bytes (quotes kept, so it compares with the source).
std::string unquote(const std::string& s, size_t& at) {
    std::string text = "\"";
    for (++at; at < s.size() && s[at] != '"'; ++at) {
        if (s[at] != '\\' || at + 1 >= s.size()) {
            text += s[at];
            continue;
        }
        const char escaped = s[++at];
        if (escaped == 't') {
            text += '\t';
        } else if (escaped == 'n') {
            text += '\n';
        } else if (escaped == 'x') {
            text += static_cast<char>(std::strtol(s.substr(at + 1, 2).c_str(), nullptr, 16));
            at += 2;
        } else {
            text += escaped;
        }
    }
    ++at;  // the closing quote
    return text + "\"";
}

// "offset  keyword  gloss  operand, operand  -> end" or "offset  @label".
ListedLine parseLine(const std::string& s) {
    ListedLine line;
    size_t at = skipSpaces(s, 0);
    line.offset = std::atoi(s.c_str() + at);
    at = skipSpaces(s, s.find(' ', at));
    if (s[at] == '@') {
        line.label = s.substr(at + 1);
        return line;
    }
    const size_t keywordEnd = s.find(' ', at);
    line.keyword = s.substr(at, keywordEnd - at);
    at = skipSpaces(s, keywordEnd);
    const size_t glossEnd = std::min(s.find("  ", at), s.size());
    line.gloss = s.substr(at, glossEnd - at);
    at = skipSpaces(s, glossEnd);
    while (at < s.size()) {
        if (s.compare(at, 3, "-> ") == 0) {
            line.endAddress = std::atoi(s.c_str() + at + 3);
            break;
        }
        if (s[at] == '"') {
            line.operands.push_back(unquote(s, at));
        } else {
            const size_t end = std::min(s.find_first_of(", ", at), s.size());
            line.operands.push_back(s.substr(at, end - at));
            at = end;
        }
        if (s.compare(at, 2, ", ") == 0) at += 2;
        at = skipSpaces(s, at);
    }
    return line;
}

std::vector<ListedLine> parseListing(const std::string& out) {
    std::vector<ListedLine> lines;
    size_t start = 0;
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(parseLine(out.substr(start, end - start)));
    EXPECT_EQ(start, out.size()) << "the listing ends without a line end";
    return lines;
}

TEST(ScriptListing, ReadsBackAsTheProgramWritten) {
    TempDir dir;
    writeFile(dir.file("s.txt"), cp949(sourceText()));
    const auto r = run({toolBinary(), "script", "compile", dir.file("s.txt"), "--list"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<ListedLine> listed = parseListing(r.out);
    ASSERT_EQ(listed.size(), kProgram.size()) << r.out;

    // Where each line should stand, and where each comparison should jump to.
    std::vector<int> offsets(kProgram.size());
    std::vector<int> endAddress(kProgram.size(), -1);
    std::vector<size_t> open;
    int offset = 0;
    for (size_t i = 0; i < kProgram.size(); ++i) {
        offsets[i] = offset;
        if (!kProgram[i].label.empty()) continue;
        const Keyword* k = findKeyword(cp949(kProgram[i].keyword).c_str());
        ASSERT_NE(k, nullptr) << kProgram[i].keyword;
        if (k->opcode == OpCompare) open.push_back(i);
        if (k->opcode == OpCompareEnd) {
            endAddress[open.back()] = offset;
            open.pop_back();
        }
        offset += k->size;
    }

    for (size_t i = 0; i < kProgram.size(); ++i) {
        const SourceLine& want = kProgram[i];
        const ListedLine& got = listed[i];
        SCOPED_TRACE("listing line " + std::to_string(i + 1));
        EXPECT_EQ(got.offset, offsets[i]);
        EXPECT_EQ(got.label, want.label);
        if (!want.label.empty()) continue;
        EXPECT_EQ(got.keyword, want.keyword);
        EXPECT_EQ(got.gloss, findKeyword(cp949(want.keyword).c_str())->gloss);
        EXPECT_EQ(got.operands, want.operands);
        EXPECT_EQ(got.endAddress, endAddress[i]);
    }
}

TEST(ScriptListing, ValuesReadWithTheThresholdOfTheirCommand) {
    // -1 compiles to 999: a variable slot where values are read with the threshold 1000, the
    // number -1 in the commands that take it for "none".
    TempDir dir;
    writeFile(dir.file("s.txt"), cp949("변수 a\r\n대입(a, -1)\r\n카메라(-1, a)\r\n"));
    const auto r = run({toolBinary(), "script", "compile", dir.file("s.txt"), "--list"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<ListedLine> listed = parseListing(r.out);
    ASSERT_EQ(listed.size(), 2u) << r.out;
    EXPECT_EQ(listed[0].operands, (std::vector<std::string>{"a", "var#999"}));
    EXPECT_EQ(listed[1].operands, (std::vector<std::string>{"-1", "a"}));
}

TEST(ScriptListing, ErrorsAreReportedInsteadOfAListing) {
    TempDir dir;
    writeFile(dir.file("s.txt"), cp949("수동모드\r\n변수 a\r\n\r\n덧셈(y, 1)\r\n"));
    auto r = run({toolBinary(), "script", "compile", dir.file("s.txt"), "--list"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(dir.file("s.txt") + ":4: 에러:형식에 맞지 않습니다.\n", 0), 0u) << r.err;

    r = run({toolBinary(), "script", "compile", dir.file("s.txt"), "--list", "--json"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.out, "");
}

}  // namespace
