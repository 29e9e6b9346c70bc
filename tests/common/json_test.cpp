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
}
