#include "common/json.h"

#include <gtest/gtest.h>

#include "common/encoding.h"

TEST(JsonWriter, NestsAndEscapes) {
    JsonWriter w;
    w.beginObject().field("a", 1).key("b").beginArray().value("x\"y\n").value(2.5).value(true);
    w.endArray().field("c", -3.0).endObject();
    EXPECT_EQ(w.str(), R"({"a":1,"b":["x\"y\n",2.5,true],"c":-3})");
}

TEST(JsonWriter, DoublesReadBackExactly) {
    JsonWriter w;
    w.beginArray().value(0.1).value(1e-9).value(123456.789).endArray();
    EXPECT_EQ(w.str(), "[0.1,1e-09,123456.789]");
}

TEST(Encoding, Cp949RoundTrip) {
    // "말하기(" in code page 949.
    const std::string cp949 = "\xB8\xBB\xC7\xCF\xB1\xE2(";
    EXPECT_EQ(cp949ToUtf8(cp949), "말하기(");
    std::string back;
    EXPECT_TRUE(utf8ToCp949("말하기(", back));
    EXPECT_EQ(back, cp949);
}

TEST(Encoding, BadBytesAreReplacedNotDropped) {
    EXPECT_EQ(cp949ToUtf8("a\xFF"
                          "b"),
              "a?b");
    // A bad pair at the very end is taken whole by the converter before it reports it: the
    // conversion must end there, not skip a byte past the input.
    const std::string tail("\x30\x3D\xA2\x2D\x00\xB0\x00\x00\x60\x02\xA2\xE8", 12);
    const std::string utf8 = cp949ToUtf8(tail);
    EXPECT_EQ(utf8.substr(0, 2), "0=");
    EXPECT_EQ(utf8.back(), '?');
    std::string back;
    EXPECT_TRUE(utf8ToCp949(utf8, back));
}
