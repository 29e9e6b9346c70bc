// plombira-tool script compile / check, run as the real binary.
#include <gtest/gtest.h>

#include <string>

#include "script_text.h"
#include "support/support.h"

namespace {

using testsupport::run;
using testsupport::TempDir;
using testsupport::toolBinary;
using testsupport::writeFile;

// Writes each source to a temporary directory, runs the tool on it and compares its exit code and
// printed text. The whole JSON is compared here, so key order and the closing newline count.
// Variable a has index 0; 12xy is read as 12 and stored as 1012, 1000 above its value. "A B" takes
// three bytes and a terminator, so "C" starts at offset 4.
TEST(ScriptTool, CompileJsonShowsTheWholeProgram) {
    TempDir dir;
    writeFile(dir.file("s.txt"),
              cp949("변수 a, b\r\n@top\r\n대입(a, 12xy)\r\n말하기(\"A B\",C)\r\n가기top\r\n"));
    const auto r = run({toolBinary(), "script", "compile", dir.file("s.txt"), "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"result\":1,\"codeLength\":10,\"code\":[27,0,1012,3,4,0,2,4,24,0],"
              "\"strings\":[{\"offset\":0,\"text\":\"A B\"},{\"offset\":4,\"text\":\"C\"}],"
              "\"variables\":[\"a\",\"b\"],\"labels\":[{\"name\":\"top\",\"index\":0}],"
              "\"errors\":[]}\n");
}

// The bare LFs must become CR LF for the three lines to be read apart. y is undeclared, so the
// last line fails, yet the code words already emitted stay in the output beside result 0.
TEST(ScriptTool, Utf8SourcesGetCrLfLineEndsAndErrorsReachTheJson) {
    TempDir dir;
    writeFile(dir.file("s.txt"), "수동모드\n변수 x\n덧셈(y,1)\n");
    const auto r =
        run({toolBinary(), "script", "compile", dir.file("s.txt"), "--encoding", "utf8", "--json"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
              "{\"result\":0,\"codeLength\":3,\"code\":[1,25,1001],\"strings\":[],"
              "\"variables\":[\"x\"],\"labels\":[],\"errors\":[{\"message\":\"에러:형식에 맞지 "
              "않습니다.\",\"line\":\"덧셈(y,1)\"}]}\n");
}

// An editor's byte-order mark is not a character of the first line (the content build drops it
// too), so the first command still compiles.
TEST(ScriptTool, Utf8SourcesLoseTheirByteOrderMark) {
    TempDir dir;
    writeFile(dir.file("s.txt"), "\xEF\xBB\xBF수동모드\n");
    const auto r =
        run({toolBinary(), "script", "compile", dir.file("s.txt"), "--encoding", "utf8", "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"result\":1,\"codeLength\":1,\"code\":[1],\"strings\":[],\"variables\":[],"
              "\"labels\":[],\"errors\":[]}\n");
}

// A UTF-8 source is read as the content build reads a stage script: '#' note lines are left
// out, and an error after them and after blank lines is reported at its line in the file.
TEST(ScriptTool, Utf8SourcesDropNoteLinesAndReportTheFilesLine) {
    TempDir dir;
    writeFile(dir.file("s.script"), "# a stage\n수동모드\n\n  # the loop\n틀림\n");
    const auto r =
        run({toolBinary(), "script", "check", "--encoding", "utf8", dir.file("s.script")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, dir.file("s.script") +
                         ":5: 에러:문법에 맞지 않는 명령어가 포함되어 있습니다.\n    틀림\n");

    writeFile(dir.file("s.script"), "# a stage\n수동모드\n");
    EXPECT_EQ(run({toolBinary(), "script", "compile", "--encoding", "utf8", dir.file("s.script")})
                  .exitCode,
              0);
}

TEST(ScriptTool, ErrorLineLosesOnlyItsFinalCrLf) {
    // A stray CR or bare LF before the line end is part of the stored line.
    TempDir dir;
    // The default encoding is used because the utf8 route changes line ends. Of \r\r\n the last
    // two bytes are cut and the first CR stays.
    writeFile(dir.file("s.txt"), cp949("수동모드\r\n틀림\r\r\n"));
    auto r = run({toolBinary(), "script", "compile", dir.file("s.txt"), "--json"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("\"line\":\"틀림\\r\"}"), std::string::npos) << r.out;

    writeFile(dir.file("s.txt"), cp949("배틀모드(MAYBE\n\r\n"));
    r = run({toolBinary(), "script", "compile", dir.file("s.txt"), "--json"});
    EXPECT_NE(r.out.find("\"line\":\"배틀모드(MAYBE\\n\"}"), std::string::npos) << r.out;
}

TEST(ScriptTool, CheckReportsFileAndSourceLine) {
    TempDir dir;
    writeFile(dir.file("good.txt"), cp949("수동모드\r\n"));
    writeFile(dir.file("bad.txt"), cp949("수동모드\r\n\r\n\r\n주석입니다\r\n"));
    auto r = run({toolBinary(), "script", "check", dir.file("good.txt")});
    EXPECT_EQ(r.exitCode, 0) << r.err;

    r = run({toolBinary(), "script", "check", dir.file("good.txt"), dir.file("bad.txt")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(
        r.err.find(dir.file("bad.txt") + ":4: 에러:문법에 맞지 않는 명령어가 포함되어 있습니다."),
        std::string::npos)
        << r.err;
    // A file that compiles leaves no trace in the error output, even when another file in the same
    // call fails.
    EXPECT_EQ(r.err.find("good.txt"), std::string::npos) << r.err;
}

// Exit code 2 marks a command line the tool does not accept, 1 a file it could not process. With
// no source line to name, the message has the path, a colon and a space.
TEST(ScriptTool, BadArgumentsAndUnreadableFiles) {
    EXPECT_EQ(run({toolBinary(), "script", "compile", "x", "--encoding", "latin1"}).exitCode, 2);
    EXPECT_EQ(run({toolBinary(), "script", "frobnicate"}).exitCode, 2);
    const auto r = run({toolBinary(), "script", "check", "/nonexistent/s.txt"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("/nonexistent/s.txt: "), std::string::npos) << r.err;
}

}  // namespace
