// Manifests: JSON sources read as dependencies, members checked against their type and range
// with each report at the line of the member (or of the object that lacks it), and the data
// names the engine's fixed name fields can hold.
#include "bake/manifest.h"

#include <string>

#include "bake/bake_fixture.h"

namespace {

using Manifest = BakeTest;

TEST_F(Manifest, ReadsAJsonSourceAndRecordsItAsADependency) {
    // A byte-order mark from the author's editor is not content.
    std::string file = write("a.json", "\xEF\xBB\xBF{\"file\": \"A.SPR\"}");
    JsonValue root;
    ASSERT_TRUE(readJsonFile(file, root)) << reports();
    std::string name;
    ManifestReader m{file};
    EXPECT_TRUE(m.getString(root, "file", name));
    EXPECT_EQ(name, "A.SPR");
    EXPECT_EQ(currentDependencies().count(file), 1u);
    EXPECT_EQ(reports(), "");
}

TEST_F(Manifest, UnreadableOrMalformedSourcesAreReported) {
    JsonValue root;
    // A missing file is still a dependency: creating it later must rebuild the target.
    EXPECT_FALSE(readJsonFile(path("missing.json"), root));
    EXPECT_EQ(currentDependencies().count(path("missing.json")), 1u);
    EXPECT_FALSE(readJsonFile(write("bad.json", "{\n  \"a\": 1\n  \"b\": 2\n}"), root));
    EXPECT_EQ(reports(),
              "missing.json:1: cannot read file\n"
              "bad.json:3: expected ',' or '}'\n");
    EXPECT_EQ(diagnostics.errorCount, 2);
}

TEST_F(Manifest, MembersAreCheckedWhereTheyStand) {
    std::string file = write("m.json",
                             "{\n"
                             "  \"name\": 7,\n"
                             "  \"kind\": 2.5,\n"
                             "  \"count\": \"3\",\n"
                             "  \"size\": 300,\n"
                             "  \"far\": -1e30,\n"
                             "  \"ok\": 12\n"
                             "}");
    JsonValue root;
    ASSERT_TRUE(readJsonFile(file, root));
    ManifestReader m{file};
    std::string text = "kept";
    int value = -5;
    EXPECT_FALSE(m.getString(root, "name", text));
    EXPECT_FALSE(m.getString(root, "title", text));
    EXPECT_FALSE(m.getInt(root, "kind", value, 0, 10));
    EXPECT_FALSE(m.getInt(root, "count", value, 0, 10));
    EXPECT_FALSE(m.getInt(root, "size", value, 0, 255));
    EXPECT_FALSE(m.getInt(root, "far", value, -100, 100));
    EXPECT_FALSE(m.getInt(root, "width", value, 1, 4));
    // Refusals leave the outputs as they were.
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(value, -5);
    EXPECT_FALSE(m.ok);
    EXPECT_EQ(reports(),
              "m.json:2: \"name\" must be a string\n"
              "m.json:1: missing \"title\"\n"
              "m.json:3: expected a whole number\n"
              "m.json:4: expected a whole number\n"
              "m.json:5: value 300 is outside 0..255\n"
              "m.json:6: value -1e+30 is outside -100..100\n"
              "m.json:1: missing \"width\"\n");

    clearReports();
    ManifestReader good{file};
    EXPECT_TRUE(good.getInt(root, "ok", value, 12, 12));  // both ends belong to the range
    EXPECT_EQ(value, 12);
    // An optional member may be absent without a word; present, it is still checked.
    EXPECT_FALSE(good.getInt(root, "width", value, 1, 4, false));
    EXPECT_FALSE(good.getString(root, "title", text, false));
    EXPECT_TRUE(good.ok);
    EXPECT_FALSE(good.getString(root, "name", text, false));
    EXPECT_FALSE(good.ok);
    EXPECT_EQ(reports(), "m.json:2: \"name\" must be a string\n");
}

TEST_F(Manifest, MembersOfSomethingElseThanAnObjectAreMissing) {
    std::string file = write("list.json", "\n[1, 2]");
    JsonValue root;
    ASSERT_TRUE(readJsonFile(file, root));
    ManifestReader m{file};
    EXPECT_EQ(m.member(root, "file"), nullptr);
    EXPECT_EQ(reports(), "list.json:2: missing \"file\"\n");
}

TEST(DataName, FitsTheEnginesFixedFields) {
    struct Case {
        std::string name;
        bool valid;
    };
    const Case cases[] = {
        {"STAGE01.PRJ", true},
        {"ABCDEFGHI.SPR", true},    // 13 characters, the most a field holds with its zero
        {"ABCDEFGHIJ.SPR", false},  // 14
        {"", false},
        {".", false},
        {"..", false},
        {"...", true},
        {"A B.SPR", false},
        {"A/B.SPR", false},
        {"A\\B.SPR", false},
        {"C:B.SPR", false},
        {"A\tB", false},
        {"A\x7F", false},
        {"\xEC\x95\x88.SPR", false},  // only plain ASCII survives every code page
        {std::string("A\0B", 3), false},
    };
    for (const Case& c : cases) EXPECT_EQ(validDataName(c.name), c.valid) << c.name;
}

}  // namespace
