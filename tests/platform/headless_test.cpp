/*
 * Runs the headless backend through the public platform calls, on a clock and a keyboard that the
 * tests control. Time moves through setNow, relax, counter reads and presents that wait; the
 * events of a loaded key script take effect once the clock reaches them, and show up both in
 * asyncKeyState and in the message queue. The fixture holds none of this state: it sits behind
 * free functions, so it is cleared both before and after a test.
 */
#include "platform/headless/headless.h"

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

constexpr uint16_t kDown = 0x8000;
constexpr uint16_t kPressed = 0x0001;

class Headless : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Options options;
        options.headless = true;
        platform::configure(options);
        platform::headless::reset();
        platform::clearMessages();
    }
    // Default options bring the SDL table back, so a later test in the same process does not
    // inherit headless mode.
    void TearDown() override {
        platform::headless::reset();
        platform::clearMessages();
        platform::configure(platform::Options{});
    }
    // A query uses up the pressed bit, so the order and number of calls in a test matter.
    static uint16_t key(int virtualKey) {
        return static_cast<uint16_t>(platform::asyncKeyState(virtualKey));
    }
    // The text is parsed directly; "keys.txt" is only the name that error messages start with. A
    // failed ASSERT leaves this helper alone, and the calling test still runs on.
    void load(const std::string& text) {
        std::string error;
        ASSERT_TRUE(platform::headless::parseInputScript("keys.txt", text, error)) << error;
    }
};

TEST_F(Headless, ClockMovesOnlyByWaitsAndReads) {
    uint64_t a = platform::performanceCounter();
    uint64_t b = platform::performanceCounter();
    // Reads have to advance the clock, or a loop spinning on the counter would never end here.
    EXPECT_GT(b, a);
    EXPECT_LT(b - a, 10u);  // a read costs next to nothing

    uint64_t before = platform::headless::now();
    platform::relax(5000);
    EXPECT_EQ(platform::headless::now(), before + 5000);

    // Microseconds are cut to milliseconds, not rounded: 123456789 gives 123456, where rounding
    // would give 123457.
    platform::headless::setNow(123456789);
    EXPECT_EQ(platform::tickCount(), 123456u);
    EXPECT_EQ(platform::timeGetTime(), 123456u);
}

TEST_F(Headless, VsyncPresentWaitsForTheNextSixtiethOnlyWhenEarly) {
    uint16_t pixel = 0;
    // A loop presenting as fast as it can runs at 60 presents a second.
    for (int i = 0; i < 60; ++i) platform::presentFrame(&pixel, 1, 1, 2, true, true);
    // The exact total shows that the fraction of a refresh is not lost: 60 waits of 16666 would
    // end at 999960, and 60 of 16667 at 1000020.
    EXPECT_EQ(platform::headless::now(), 1000000u);

    // A loop that already waited longer than a refresh is not slowed down.
    platform::relax(40000);
    uint64_t late = platform::headless::now();
    platform::presentFrame(&pixel, 1, 1, 2, true, true);
    EXPECT_EQ(platform::headless::now(), late);

    // A copy present does not wait for the display at all.
    uint64_t before = platform::headless::now();
    platform::presentFrame(&pixel, 1, 1, 2, true, false);
    EXPECT_EQ(platform::headless::now(), before);
}

TEST_F(Headless, ScriptedKeysApplyAtTheirTimeWithThePressedBit) {
    // Script times are in milliseconds and setNow takes microseconds, so the line at 100 is due at
    // 100000.
    load(
        "# a jump\n"
        "100 CONTROL down\n"
        "\n"
        "250 control UP   # case does not matter\n"
        "300 SPACE down\n"
        "300 SPACE up\n");
    EXPECT_EQ(key(platform::VkControl), 0);

    platform::headless::setNow(99999);
    EXPECT_EQ(key(platform::VkControl), 0);

    platform::headless::setNow(100000);
    EXPECT_EQ(key(platform::VkControl), kDown | kPressed);
    EXPECT_EQ(key(platform::VkControl), kDown);  // the low bit is for one query only

    platform::headless::setNow(250000);
    EXPECT_EQ(key(platform::VkControl), 0);

    // Down and up before the next look: not down now, but pressed since the last query.
    platform::headless::setNow(300000);
    EXPECT_EQ(key(platform::VkSpace), kPressed);
    EXPECT_EQ(key(platform::VkSpace), 0);
}

TEST_F(Headless, KeysPostTheWindowMessagesAndTheLeftWindowsKeyIsSwallowed) {
    load(
        "10 LWIN down\n"
        "10 UP down\n"
        "20 MENU down\n"
        "20 CONTROL down\n");
    platform::headless::setNow(10000);
    // The peek leaves the message in the queue: UP is still the first one fetched below.
    ASSERT_EQ(platform::peekMessage(), 1);
    EXPECT_EQ(key(platform::VkLWin), 0);
    platform::headless::setNow(20000);

    // CONTROL arrives as a system key because MENU is already down by then.
    const platform::Message expected[] = {
        {platform::MessageKeyDown, platform::VkUp},
        {platform::MessageSysKeyDown, platform::VkMenu},
        {platform::MessageSysKeyDown, platform::VkControl},
    };
    for (const platform::Message& want : expected) {
        platform::Message got;
        ASSERT_EQ(platform::getMessage(got), 1);
        EXPECT_EQ(got.type, want.type);
        EXPECT_EQ(got.param, want.param);
    }
    // Nothing left: headless never blocks.
    EXPECT_EQ(platform::peekMessage(), 0);
    platform::Message none;
    // An empty queue gives 1 with MessageNone, so a loop that runs until 0 carries on; 0 is the
    // answer to postQuit, whose value arrives in param.
    EXPECT_EQ(platform::getMessage(none), 1);
    EXPECT_EQ(none.type, platform::MessageNone);

    platform::postQuit(7);
    platform::Message quit;
    EXPECT_EQ(platform::getMessage(quit), 0);
    EXPECT_EQ(quit.param, 7);
}

TEST_F(Headless, BadInputLinesAreReportedWithTheirLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Lines count from 1 and comment lines are included. A time may equal the one before, as the
    // SPACE lines above do, but may not go back.
    const Case cases[] = {
        {"10 UP", "keys.txt:1: expected \"MS KEY down|up\""},
        {"# fine\n10 UP down now", "keys.txt:2: expected \"MS KEY down|up\""},
        {"-5 UP down", "keys.txt:1: bad time \"-5\" (milliseconds since start)"},
        {"1e3 UP down", "keys.txt:1: bad time \"1e3\" (milliseconds since start)"},
        {"10 SHIFT down", "keys.txt:1: unknown key \"SHIFT\""},
        {"10 UP pressed", "keys.txt:1: expected down or up, not \"pressed\""},
        {"20 UP down\n10 UP up", "keys.txt:2: time 10 is earlier than the line before"},
    };
    load("5 UP down\n");
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(platform::headless::parseInputScript("keys.txt", c.text, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    // A refused script leaves the loaded one in place.
    platform::headless::setNow(5000);
    EXPECT_EQ(key(platform::VkUp), kDown | kPressed);

    std::string error;
    EXPECT_FALSE(platform::headless::loadInputScript("/nonexistent/keys.txt", error));
    EXPECT_EQ(error, "/nonexistent/keys.txt:0: cannot read the input file");
    // A device or a FIFO is refused at once instead of being read until it ends.
    EXPECT_FALSE(platform::headless::loadInputScript("/dev/zero", error));
    EXPECT_EQ(error, "/dev/zero:0: cannot read the input file (not a regular file)");
}

}  // namespace
