// The JSON reader of manifests and Tiled maps: values with the lines they start on, and every
// refusal at the line where the text stops making sense.
#include "bake/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JsonReader, ValuesKeepTheirTypesOrderAndLines) {
    const std::string text =
        "{\n"
        "  \"name\": \"ok\",\n"
        "  \"list\": [1, -2.5e1,\n"
        "           true, false, null],\n"
        "  \"inner\": {\"z\": {}, \"a\": []}\n"
        "}\n";
    JsonValue v;
    int line = -1;
    std::string message;
    ASSERT_TRUE(parseJson(text, v, line, message)) << line << ": " << message;
    ASSERT_TRUE(v.isObject());
    EXPECT_EQ(v.line, 1);
    // A fatal check, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(v.members.size(), 3u);
    EXPECT_EQ(v.members[0].name, "name");
    EXPECT_EQ(v.members[2].name, "inner");

    const JsonValue* name = v.find("name");
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->isString());
    EXPECT_EQ(name->text, "ok");
    EXPECT_EQ(name->line, 2);

    const JsonValue* list = v.find("list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->items.size(), 5u);
    EXPECT_EQ(list->items[0].number, 1);
    // Both -2.5e1 and -25 are exact in a double, so plain equality is enough.
    EXPECT_EQ(list->items[1].number, -25);
    EXPECT_EQ(list->items[1].line, 3);
    EXPECT_EQ(list->items[2].type, JsonValue::Bool);
    EXPECT_TRUE(list->items[2].boolean);
    EXPECT_FALSE(list->items[3].boolean);
    EXPECT_EQ(list->items[3].line, 4);
    EXPECT_EQ(list->items[4].type, JsonValue::Null);

    // Members keep the file's order, not a sorted one.
    const JsonValue* inner = v.find("inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->members[0].name, "z");
    EXPECT_TRUE(inner->members[0].value.isObject());
    EXPECT_TRUE(inner->members[1].value.isArray());
    EXPECT_EQ(inner->find("missing"), nullptr);
    EXPECT_EQ(list->find("name"), nullptr);  // only objects have members
}

// The number of bytes grows with the code: U+0041 takes one, U+00E9 two and U+20AC three. The pair
// d83d, de00 combines to 0x10000 + (0x3D << 10) + 0x200 = U+1F600, which takes four. Hex digits
// are accepted in either case.
TEST(JsonReader, EscapesBecomeUtf8) {
    struct Case {
        const char* json;
        std::string text;
    };
    const Case cases[] = {
        {R"("a\"b\\c\/d")", "a\"b\\c/d"},
        {R"("\b\f\n\r\t")", "\b\f\n\r\t"},
        {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},  // a surrogate pair is one character
        {R"("\ud83d")", "\xED\xA0\xBD"},            // a lone half is kept as it is
        {"\"\xEC\x95\x88\"", "\xEC\x95\x88"},       // UTF-8 passes through
    };
    for (const Case& c : cases) {
        JsonValue v;
        int line = 0;
        std::string message;
        // A bare string is a whole document here, so the decoded text sits in the root value
        // itself.
        ASSERT_TRUE(parseJson(c.json, v, line, message)) << c.json << ": " << message;
        EXPECT_EQ(v.text, c.text) << c.json;
    }
}

TEST(JsonReader, RefusalsNameTheLineAndTheProblem) {
    struct Case {
        std::string json;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"", 1, "unexpected end of file"},
        {"\n\n", 3, "unexpected end of file"},
        {"{\"a\": 1,\n\n", 3, "expected a member name"},
        {"{\"a\" 1}", 1, "expected ':'"},
        {"{\"a\": 1\n \"b\": 2}", 2, "expected ',' or '}'"},
        {"[1,\n 2\n 3]", 3, "expected ',' or ']'"},
        {"[1,]", 1, "unexpected character ']'"},
        {"{'a': 1}", 1, "expected a member name"},
        {"\n  nope", 2, "unexpected character 'n'"},
        {"tru", 1, "unexpected character 't'"},
        {"[1.2.3]", 1, "bad number '1.2.3'"},
        {"-", 1, "bad number '-'"},
        {"{} {}", 1, "text after the end of the document"},
        {"[1]\n\n]", 3, "text after the end of the document"},
        {"\"open", 1, "unterminated string"},
        {"\"ends in \\", 1, "unterminated string"},
        {"[\"two\nlines\"]", 1, "line break inside a string"},
        {R"("\x")", 1, "bad escape in string"},
        {R"("\u12")", 1, "truncated \\u escape"},
        {R"("\u12G4")", 1, "bad \\u escape"},
        {R"("\ud83d\u12G4")", 1, "bad \\u escape"},
    };
    for (const Case& c : cases) {
        JsonValue v;
        int line = 0;
        std::string message;
        // Not a fatal check, so one wrong case does not hide the results of those after it.
        EXPECT_FALSE(parseJson(c.json, v, line, message)) << c.json;
        EXPECT_EQ(line, c.line) << c.json;
        EXPECT_EQ(message, c.message) << c.json;
    }
}

TEST(JsonReader, NestingStopsAtSixtyFourLevels) {
    JsonValue v;
    int line = 0;
    std::string message;
    std::string deepest = std::string(64, '[') + std::string(64, ']');
    EXPECT_TRUE(parseJson(deepest, v, line, message)) << message;
    // The object adds a 65th level around 64 arrays that pass on their own, so objects and arrays
    // count towards the same limit.
    std::string deeper = "{\"a\":" + std::string(64, '[') + std::string(64, ']') + "}";
    EXPECT_FALSE(parseJson(deeper, v, line, message));
    EXPECT_EQ(message, "nesting too deep");
}

TEST(JsonReader, NumbersOutsideAnyIntegerStillRead) {
    JsonValue v;
    int line = 0;
    std::string message;
    ASSERT_TRUE(parseJson("[1e30, -0, 1E-2, 007]", v, line, message)) << message;
    // 1e30 is far beyond 64-bit integers and has to arrive as a double. The comparisons are exact,
    // so 1E-2 must yield the same double as the literal 0.01, while -0 compares equal to 0.
    EXPECT_EQ(v.items[0].number, 1e30);
    EXPECT_EQ(v.items[1].number, 0);
    EXPECT_EQ(v.items[2].number, 0.01);
    EXPECT_EQ(v.items[3].number, 7);  // leading zeros are not refused
}

}  // namespace
