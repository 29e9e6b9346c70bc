/*
 * Feeds short scripts to the compiler and compares the instruction stream, string pool, variable
 * table and error record it leaves with expected values. A compile fills the shared scriptProgram
 * and variableTable, so checks must follow the compile they judge, and a stream needed later has
 * to be copied before the next one. Script text is written here in UTF-8, compiled as code page
 * 949 and converted back for comparison. In the expected streams, an operand that may be a
 * variable or a literal holds the variable's index or the literal plus 1000, so 지연(0) gives {4,
 * 1000}.
 */
#include "script/compiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "script/keywords.h"
#include "script_text.h"

namespace {

// The last three values each stand for one of the compiler's messages; NoError marks a script
// expected to compile, for which no message is looked up.
enum ErrorKind { NoError, VariableError, GrammarError, FormatError };

// One table row: a script and the state expected after compiling it. The last three fields have
// defaults, so a row for a script that compiles and pools no text can stop after code.
struct CompileVector {
    const char* name;
    std::string text;  // UTF-8; converted to code page 949 before compiling
    int32_t result;
    // Checked on failure too, because ints written before the refusal stay, even part of an
    // instruction. 수동모드 followed by 지연(-1001) leaves {1, 4}: 1 is the whole first line, 4 the
    // opcode of the delay whose operand was refused.
    std::vector<int32_t> code;
    // In the code a text operand is a pair: its length with the terminator, then its byte offset
    // in this pool. 하나 takes 4 bytes in code page 949, giving 5, 0; STAGE02.PRJ then starts at 5
    // and gives 12, 5.
    std::vector<std::string> strings = {};  // pool contents in order
    ErrorKind error = NoError;
    // Compared after blanks were removed by the compiler, so "-- 주석" in the script is expected
    // back as "--주석".
    std::string errorLine = {};  // the stored line, without its CR LF
};

// Returns null for NoError, so callers have to rule that value out before comparing the result as
// text.
const char* messageOf(ErrorKind kind) {
    switch (kind) {
        case VariableError:
            return kVariableErrorMessage;
        case GrammarError:
            return kGrammarErrorMessage;
        case FormatError:
            return kFormatErrorMessage;
        default:
            return nullptr;
    }
}

// Splits the pool at its terminators up to stringsUsed. An empty text occupies one byte and comes
// out as an entry of its own, which is how {"A", ""} can be told from {"A"}.
std::vector<std::string> poolStrings() {
    std::vector<std::string> out;
    for (int32_t at = 0; at < scriptProgram.stringsUsed;) {
        std::string text(scriptProgram.strings + at);
        out.push_back(cp949ToUtf8(text));
        // The step uses the length of the code page 949 bytes, not of the converted text: 하나 is 4
        // bytes in the pool but 6 in UTF-8, and stepping by the latter would miss the next string.
        at += static_cast<int32_t>(text.size()) + 1;
    }
    return out;
}

// Works on its own copy and accepts CR and LF in either order and number, so a line without an
// ending passes through unchanged.
std::string withoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    return text;
}

// The instruction streams the language's rules give, int for int.
const CompileVector kVectors[] = {
    {"lf_only_text_stores_no_line", "수동모드\n자동모드\n", 1, {}},
    {"text_after_the_last_crlf_is_not_stored", "수동모드\r\n자동모드", 1, {1}},
    {"blank_and_quote_only_lines_are_dropped", " \t \r\n\"\"\r\n\r\n수동모드\r\n", 1, {1}},
    {"spaces_inside_keywords_and_operands",
     "말 하 기 ( \"A B\" , C )\r\n",
     1,
     {3, 4, 0, 2, 4},
     {"A B", "C"}},
    {"separators_inside_quotes_still_split",
     "말하기(\"A,B\",C)\r\n",
     1,
     {3, 2, 0, 2, 2},
     {"A", "B"}},
    {"final_lf_token_is_empty_text", "말하기(A\r\n", 1, {3, 2, 0, 1, 2}, {"A", ""}},
    {"quote_flag_survives_the_line_end",
     "말하기(\"A\r\n수동 모드\r\n",
     0,
     {3, 2, 0, 1, 2},
     {"A", ""},
     GrammarError,
     "수동 모드"},
    {"literal_zero", "지연(0)\r\n", 1, {4, 1000}},
    {"literal_minus_one", "지연(-1)\r\n", 1, {4, 999}},
    {"digits_then_letters", "지연(12ab)\r\n", 1, {4, 1012}},
    {"undeclared_name_is_literal_zero", "지연(abc)\r\n", 1, {4, 1000}},
    {"literal_minus_thousand_names_variable_zero", "지연(-1000)\r\n", 1, {4, 0}},
    {"literal_below_minus_thousand_is_rejected",
     "수동모드\r\n지연(-1001)\r\n",
     0,
     {1, 4},
     {},
     FormatError,
     "지연(-1001)"},
    {"variable_named_five_wins_over_the_number", "변수5\r\n지연(5)\r\n", 1, {4, 0}},
    {"declaration_list_stops_at_line_end", "변수a,b\r\n대입(b,a)\r\n", 1, {27, 1, 0}},
    {"duplicate_label_jumps_to_the_first",
     "@a\r\n수동모드\r\n@A\r\n가기a\r\n반복A\r\n",
     1,
     {1, 24, 0, 34, 0}},
    {"label_on_the_last_line_is_code_length", "가기end\r\n수동모드\r\n@end\r\n", 1, {24, 3, 1}},
    {"unknown_label_is_rejected", "가기nowhere\r\n", 0, {24}, {}, FormatError, "가기nowhere"},
    {"unmatched_compare_keeps_slot_zero",
     "변수v\r\n비교하기(v,<,5)\r\n수동모드\r\n",
     1,
     {20, 0, -1, 5, 0, 1}},
    {"nested_compares_close_inner_first",
     "변수v\r\n비교하기(v,=,1)\r\n비교하기(v,>,2)\r\n수동모드\r\n비교끝\r\n비교끝\r\n",
     1,
     {20, 0, 0, 1, 12, 20, 0, 1, 2, 11, 1, 21, 21}},
    {"extra_compare_end_moves_the_outermost_slot",
     "변수v\r\n비교하기(v,=,1)\r\n비교끝\r\n비교끝\r\n",
     1,
     {20, 0, 0, 1, 6, 21, 21}},
    {"compare_end_with_nothing_ever_opened",
     "수동모드\r\n비교끝\r\n",
     0,
     {1, 21},
     {},
     FormatError,
     "비교끝"},
    {"lower_case_words_match",
     "변수k\r\n키검사(k,enter)\r\n배틀모드(true)\r\n소리(1,off)\r\n",
     1,
     {46, 0, 7, 47, 1, 33, 1001, 2}},
    {"every_word_kind",
     "변수k\r\n정보읽기(k,3,DEATH)\r\n키검사(k,CONTROL)\r\n소리(2,TRUE)\r\n동작(0,1,FALSE)\r\n",
     1,
     {39, 0, 1003, 4, 46, 0, 5, 33, 1002, 1, 7, 1000, 1001, 0}},
    {"three_way_flag_and_minus_one_operands",
     "오브젝트(0,-1,-1,-1,-1,-1,-1,X)\r\n",
     1,
     {12, 1000, 999, 999, 999, 999, 999, 999, -1}},
    {"number_operand_has_no_offset_or_lookup", "변수n\r\n가로이동(n,n,7)\r\n", 1, {5, 0, 0, 1007}},
    {"unmatched_word_is_rejected",
     "배틀모드(MAYBE)\r\n",
     0,
     {47},
     {},
     FormatError,
     "배틀모드(MAYBE)"},
    {"undeclared_variable_operand",
     "수동모드\r\n덧셈(x,1)\r\n자동모드\r\n",
     0,
     {1, 25, 1001},
     {},
     FormatError,
     "덧셈(x,1)"},
    {"comment_line_is_a_grammar_error",
     "수동모드\r\n-- 주석\r\n자동모드\r\n",
     0,
     {1},
     {},
     GrammarError,
     "--주석"},
    {"bare_lf_inside_a_line", "수동모드\n자동모드\r\n", 1, {1}},
    {"commands_without_operands_ignore_the_rest", "종료 지금\r\n나가기()\r\n", 1, {50, 51}},
    {"strings_pool_in_line_order",
     "메뉴(하나)\r\n프로젝트(STAGE02.PRJ)\r\n",
     1,
     {22, 5, 0, 31, 12, 5},
     {"하나", "STAGE02.PRJ"}},
};

// For rows with 비교하기, the ints after the opcode are the variable, the sign (-1 for <, 0 for =, 1
// for >), the right-hand number without the 1000 offset, and the index of the closing 비교끝. In the
// nested row the two ends stand at 11 and 12, so the inner compare holds 11 and the outer 12.
class CompileVectors : public ::testing::TestWithParam<CompileVector> {};

TEST_P(CompileVectors, ProducesTheInstructionStream) {
    const CompileVector& v = GetParam();
    // Static, so it still holds the previous row's result; the check for hasError 0 relies on the
    // compile resetting that flag after a failing row.
    static CompileListing listing;
    EXPECT_EQ(compileFresh(v.text, &listing), v.result);
    EXPECT_EQ(compiledCode(), v.code);
    EXPECT_EQ(poolStrings(), v.strings);
    if (v.error == NoError) {
        EXPECT_EQ(listing.hasError, 0);
    } else {
        // Stops the test here if no error was recorded, since the message and line below would
        // then have no meaning.
        ASSERT_EQ(listing.hasError, 1);
        EXPECT_STREQ(listing.error.message, messageOf(v.error));
        EXPECT_EQ(cp949ToUtf8(withoutLineEnd(listing.error.line)), v.errorLine);
    }
}

// The row names become test names, so they must be unique and use only ASCII letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Script, CompileVectors, ::testing::ValuesIn(kVectors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Compiler, SpacedAndTightLinesCompileAlike) {
    compileFresh("변수 a , b\r\n비 교 하 기 ( a , > , 3 )\r\n덧 셈 ( b , 2 )\r\n비교끝\r\n",
                 nullptr);
    // Copied now because the second compile overwrites the shared program.
    const std::vector<int32_t> spaced = compiledCode();
    compileFresh("변수a,b\r\n비교하기(a,>,3)\r\n덧셈(b,2)\r\n비교끝\r\n", nullptr);
    EXPECT_EQ(compiledCode(), spaced);
}

TEST(Compiler, LabelsTakeTheIndexOfTheNextInstruction) {
    static CompileListing listing;
    // The speech takes five ints (opcode and two length and offset pairs), so @mid is 5. The
    // declaration emits nothing, which leaves @end at 5 as well.
    ASSERT_EQ(compileFresh("@top\r\n말하기(A,B)\r\n@mid\r\n변수x\r\n@end\r\n", &listing), 1);
    ASSERT_EQ(listing.labelCount, 3);
    EXPECT_STREQ(listing.labels[0].name, "top");
    EXPECT_EQ(listing.labels[0].index, 0);
    EXPECT_EQ(listing.labels[1].index, 5);
    EXPECT_EQ(listing.labels[2].index, 5);
}

// Puts one declaration on each line, v0 to v(count - 1), so that a failing declaration can be
// identified by its source line.
std::string declarations(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "변수v" + std::to_string(i) + "\r\n";
    return text;
}

TEST(Compiler, NineHundredNinetyNineDeclarationsCompileAndTheThousandthFails) {
    static CompileListing listing;
    EXPECT_EQ(compileFresh(declarations(999) + "대입(v998,1)\r\n", &listing), 1);
    EXPECT_EQ(variableTable.count, 999);
    EXPECT_EQ(compiledCode(), (std::vector<int32_t>{27, 998, 1001}));

    // The 1000th name is stored, then the error: the code stays zero over the length pass 1
    // had counted.
    EXPECT_EQ(compileFresh("수동모드\r\n지연(1)\r\n" + declarations(1000), &listing), 0);
    EXPECT_EQ(variableTable.count, 1000);
    EXPECT_STREQ(variableTable.names[999], "v999");
    EXPECT_EQ(compiledCode(), (std::vector<int32_t>{0, 0, 0}));
    EXPECT_STREQ(listing.error.message, kVariableErrorMessage);
    EXPECT_EQ(listing.error.sourceLine, 1002);

    // A full table takes no further name, and every declaring script fails.
    EXPECT_EQ(compileScript(cp949("변수extra\r\n").c_str(), &listing), 0);
    EXPECT_EQ(variableTable.count, 1000);
    EXPECT_EQ(findVariable("extra"), -1);
}

TEST(Compiler, RecompilingAppendsDeclarationsButKeepsIndices) {
    const std::string text = cp949("변수a,b\r\n대입(b,7)\r\n");
    clearVariables();
    ASSERT_EQ(compileScript(text.c_str()), 1);
    // A value set between the two compiles shows whether recompiling disturbs the slot that b
    // already uses.
    variableTable.values[1] = 42;
    ASSERT_EQ(compileScript(text.c_str()), 1);
    EXPECT_EQ(variableTable.count, 4);
    EXPECT_STREQ(variableTable.names[3], "b");
    // The second compile added a and b again at 2 and 3, but lookup returns the first match and
    // ignores case, so the code still addresses slot 1 and its value 42.
    EXPECT_EQ(findVariable("B"), 1);
    EXPECT_EQ(variableTable.values[1], 42);
    EXPECT_EQ(compiledCode(), (std::vector<int32_t>{27, 1, 1007}));
}

TEST(Compiler, VariablesMayBeUsedAboveTheirDeclaration) {
    // Declarations are gathered before operands are resolved, so late already has index 0 when the
    // line above it is translated.
    EXPECT_EQ(compileFresh("대입(late,3)\r\n변수late\r\n", nullptr), 1);
    EXPECT_EQ(compiledCode(), (std::vector<int32_t>{27, 0, 1003}));
}

// Capacities: anything past one ends the compilation with the format error on that line,
// keeping the instructions of the lines before it.
TEST(Compiler, CapacityOverflowsAreFormatErrors) {
    static CompileListing listing;
    // In code page 949 this line has 5 + 260 + 1 + 2 = 268 bytes, over the limit of 255.
    const std::string longLine = "메뉴(" + std::string(260, 'x') + ")\r\n";
    EXPECT_EQ(compileFresh("수동모드\r\n" + longLine + "자동모드\r\n", &listing), 0);
    EXPECT_EQ(compiledCode(), (std::vector<int32_t>{1}));
    EXPECT_STREQ(listing.error.message, kFormatErrorMessage);
    EXPECT_EQ(listing.error.sourceLine, 2);

    // Lines past a refused one still declare and define labels, as they do past any format
    // error: a jump over a long line, or a variable declared below it, is not blamed for it.
    EXPECT_EQ(
        compileFresh("가기skip\r\n대입(late,1)\r\n" + longLine + "@skip\r\n변수late\r\n", &listing),
        0);
    // The goto takes two ints and the assignment three, so @skip resolves to 5; the refused line
    // between adds nothing.
    EXPECT_EQ(compiledCode(), (std::vector<int32_t>{24, 5, 27, 0, 1001}));
    EXPECT_EQ(listing.error.sourceLine, 3);

    // 255 bytes with the CR LF is still a line.
    const std::string fullLine = "메뉴(" + std::string(255 - 5 - 2, 'y') + "\r\n";
    EXPECT_EQ(compileFresh(fullLine, &listing), 1);
    // The text is 248 bytes, 249 with its terminator. The line has no closing parenthesis, so its
    // end closes the operand.
    EXPECT_EQ(scriptProgram.code[1], 249);

    std::string manyLines;
    for (int i = 0; i < 2001; ++i) manyLines += "수동모드\r\n";
    EXPECT_EQ(compileFresh(manyLines, &listing), 0);
    EXPECT_EQ(scriptProgram.codeLength, 2000);
    EXPECT_EQ(listing.error.sourceLine, 2001);

    std::string bigCode;
    for (int i = 0; i < 1001; ++i) bigCode += "말하기(A,B)\r\n";  // 5 ints each
    EXPECT_EQ(compileFresh(bigCode, &listing), 0);
    EXPECT_EQ(scriptProgram.codeLength, 5000);
    EXPECT_EQ(listing.error.sourceLine, 1001);

    std::string labels = "수동모드\r\n";
    for (int i = 0; i < 1001; ++i) labels += "@l" + std::to_string(i) + "\r\n";
    EXPECT_EQ(compileFresh(labels + "가기l0\r\n", &listing), 0);
    EXPECT_EQ(compiledCode(), (std::vector<int32_t>{1}));
    EXPECT_EQ(listing.error.sourceLine, 1002);

    // Names may have 99 bytes: this one is refused both as a variable and as a label, while the
    // same name shortened by one compiles.
    const std::string longName(100, 'n');
    EXPECT_EQ(compileFresh("수동모드\r\n변수" + longName + "\r\n", &listing), 0);
    EXPECT_EQ(variableTable.count, 0);
    EXPECT_EQ(compiledCode(), (std::vector<int32_t>{1}));
    EXPECT_EQ(compileFresh("@" + longName + "\r\n", &listing), 0);
    EXPECT_EQ(compileFresh("변수" + longName.substr(1) + "\r\n", &listing), 1);

    // The earliest broken line is the one reported, even when the splitting already refused a
    // later one: nothing after the first fault is emitted.
    EXPECT_EQ(compileFresh("수동모드\r\n@" + longName + "\r\n자동모드\r\n" + longLine, &listing),
              0);
    EXPECT_EQ(compiledCode(), (std::vector<int32_t>{1}));
    EXPECT_EQ(listing.error.sourceLine, 2);
    EXPECT_EQ(withoutLineEnd(listing.error.line), "@" + longName);
}

TEST(Compiler, StoredLinesEndWithCrLfAndLoseQuotesAndBlanks) {
    compileFresh("  말하기( \"a  b\" ,c)\t\r\n\r\n", nullptr);
    // The second, empty line is dropped. The two blanks inside the quotes survive although the
    // quotes themselves are removed.
    ASSERT_EQ(scriptProgram.lineCount, 1);
    EXPECT_EQ(std::string(scriptProgram.lines[0]), cp949("말하기(a  b,c)\r\n"));
}

TEST(Compiler, ErrorsWithoutAListingGoToMessageBoxesAndLeaveTheProgram) {
    // Headless, the boxes go to stderr; the program left behind is the same either way.
    platform::Options options;
    options.headless = true;
    platform::configure(options);
    // Capturing has to start before the compile, which reports its error while it runs.
    testing::internal::CaptureStderr();
    EXPECT_EQ(compileFresh("수동모드\r\n틀림\r\n", nullptr), 0);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(compiledCode(), (std::vector<int32_t>{1}));
    EXPECT_NE(shown.find("Team Mirk"), std::string::npos) << shown;
    // The searched text is UTF-8, so this also checks that the code page 949 script line and the
    // message are readable on stderr.
    EXPECT_NE(shown.find("에러:문법에 맞지 않는 명령어가 포함되어 있습니다."), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("틀림"), std::string::npos) << shown;
}

TEST(Keywords, EveryOpcodeHasItsKeywordAndTheTableMatchesTheLines) {
    for (int32_t op = 1; op <= kLastOpcode; ++op) {
        const Keyword* k = keywordForOpcode(op);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->opcode, op);
        // The length counts bytes, not characters; a Hangul syllable takes two in code page 949.
        EXPECT_EQ(static_cast<int32_t>(std::strlen(k->bytes)), k->length);
        // Comparing pointers shows that no other entry matches this keyword's text first.
        EXPECT_EQ(findKeyword(k->bytes), k) << op;
    }
    EXPECT_EQ(keywordForOpcode(0), nullptr);
    EXPECT_EQ(keywordForOpcode(56), nullptr);
    // A declaration emits no instruction and is not in the keyword table, so the lookup finds
    // nothing for it.
    EXPECT_EQ(findKeyword(cp949("변수a\r\n").c_str()), nullptr);
}

}  // namespace
