// The tape file: every kind of record survives a round trip, clocks that go back or wrap
// included, a damaged file is refused with its reason, and a recording that never closes its
// file still leaves a tape.
#include "platform/tape.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "support/support.h"

namespace {

using platform::Tape;
using platform::TapeRecord;

// The damage test counts on these fourteen records: a new one here moves the 13 and 14 in its
// expected messages.
Tape sampleTape() {
    Tape t;
    t.header.dataHash = 0x0123456789ABCDEFULL;
    t.header.version = "9.8.7";
    t.header.args = {"--headless", "", "--passes", "5"};
    // The explicit length keeps the zero byte and the x behind it; built from the bare literal,
    // the string would end after the 3.
    t.header.settings = std::string("3\0x", 3);
    auto add = [&t](platform::TapeTag tag, int64_t a, int64_t b = 0, uint64_t pump = 0,
                    uint64_t hash = 0) {
        TapeRecord r{tag, a, b};
        r.pump = pump;
        r.hash = hash;
        t.records.push_back(r);
    };
    add(platform::TapeKey, 0x25, -32767);  // bit 15 and bit 0 set
    // The pump time is set here to 5000000 and to 4000000 in the two later records that carry one,
    // so it runs backwards as well.
    add(platform::TapeKeyChange, 0x27, 1, 5000000);
    add(platform::TapeCounter, 1ULL << 40);
    add(platform::TapeCounter, 16666);  // the counter went back
    add(platform::TapeMillis, 0xFFFFFFF0u);
    // As an unsigned 32-bit difference this step is 21: 16 up to the wrap, then 5 more.
    add(platform::TapeMillis, 5);  // wrapped
    add(platform::TapePeek, 1, 0, 4000000);
    add(platform::TapeMessage, platform::MessageQuit, -3, 4000000);
    add(platform::TapeScriptedLeft, 12);
    add(platform::TapeWindowExists, 1);
    // The top bit of the hash is set, so the value survives only if all 64 bits are kept.
    add(platform::TapeFrameHash, 60, 0, 0, 0xFEDCBA9876543210ULL);
    add(platform::TapeNote, platform::kTapeNoteStage, 10);
    add(platform::TapeAudioDevice, 1, 44100, 0, 2);
    // Decoding must leave this as one record, not 300, or the size check below fails. Being last,
    // it is also the record that losing three bytes cuts into.
    add(platform::TapeRepeat, 300, platform::TapeMillis);
    return t;
}

// The frame hash as docs/formats.md words it, written out plainly: every row of a frame of
// odd width (whole groups of four words, words after them, bytes after those) with a pitch
// wider than its row, whose padding must not count.
TEST(Tape, TheFrameHashIsTheOneTheFormatDescribes) {
    constexpr uint64_t kBasis = 1469598103934665603ULL, kPrime = 1099511628211ULL;
    for (const int width : {1, 4, 13, 16, 21, 640}) {
        SCOPED_TRACE(width);
        const int height = 3, pitch = (width * 2 + 15) & ~7;
        std::vector<uint16_t> frame(static_cast<size_t>(pitch / 2) * height, 0xFFFF);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                frame[static_cast<size_t>(y) * (pitch / 2) + x] =
                    static_cast<uint16_t>(x * 2654435761u + y * 40503u);
        uint64_t lane[4] = {kBasis, kBasis, kBasis, kBasis};
        for (int y = 0; y < height; ++y) {
            std::vector<uint8_t> row(static_cast<size_t>(width) * 2);
            for (int x = 0; x < width; ++x) {
                const uint16_t p = frame[static_cast<size_t>(y) * (pitch / 2) + x];
                row[2 * x] = static_cast<uint8_t>(p);
                row[2 * x + 1] = static_cast<uint8_t>(p >> 8);
            }
            const size_t words = row.size() / 8, grouped = words / 4 * 4;
            for (size_t i = 0; i < words; ++i) {
                uint64_t word = 0;
                for (int b = 7; b >= 0; --b) word = (word << 8) | row[i * 8 + b];
                uint64_t& l = lane[i < grouped ? i % 4 : 0];
                l = (l ^ word) * kPrime;
            }
            for (size_t b = words * 8; b < row.size(); ++b) lane[0] = (lane[0] ^ row[b]) * kPrime;
        }
        uint64_t expected = kBasis;
        for (const uint64_t l : lane) expected = (expected ^ l) * kPrime;
        EXPECT_EQ(platform::hashFrame(frame.data(), width, height, pitch), expected);
    }
}

TEST(Tape, EveryRecordKindRoundTrips) {
    const Tape t = sampleTape();
    Tape back;
    std::string error;
    ASSERT_TRUE(platform::decodeTape(platform::encodeTape(t), back, error)) << error;
    EXPECT_EQ(back.header.dataHash, t.header.dataHash);
    EXPECT_EQ(back.header.version, t.header.version);
    EXPECT_EQ(back.header.args, t.header.args);
    EXPECT_EQ(back.header.settings, t.header.settings);
    // sampleTape never sets the interval, so the expected value is the constant.
    EXPECT_EQ(back.header.hashInterval, platform::kTapeHashInterval);
    // Fatal on a mismatch, because the loop indexes both vectors by the size of the first.
    ASSERT_EQ(back.records.size(), t.records.size());
    for (size_t i = 0; i < t.records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.records[i].tag, t.records[i].tag);
        EXPECT_EQ(back.records[i].a, t.records[i].a);
        EXPECT_EQ(back.records[i].b, t.records[i].b);
        EXPECT_EQ(back.records[i].pump, t.records[i].pump);
        EXPECT_EQ(back.records[i].hash, t.records[i].hash);
    }
}

TEST(Tape, DamagedFilesAreRefusedWithTheirReason) {
    const std::string good = platform::encodeTape(sampleTape());
    std::string otherFormat = good;
    otherFormat[8] = 7;
    std::string badTag = good;
    badTag += '\x7F';
    const struct {
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"PLOMTAP", "not a tape"},
        {"NOTATAPE" + good.substr(8), "not a tape"},
        {otherFormat, "tape format 7 is not known (this program reads " +
                          std::to_string(platform::kTapeFormatVersion) + ")"},
        {good.substr(0, 19), "the tape's header is cut short"},
        {good.substr(0, 24), "the tape's header is damaged"},
        {good.substr(0, good.size() - 3), "the tape is damaged after record 13"},
        {badTag, "the tape is damaged after record 14"},
    };
    for (const auto& c : cases) {
        Tape out;
        std::string error;
        EXPECT_FALSE(platform::decodeTape(c.bytes, out, error)) << c.reason;
        EXPECT_EQ(error, c.reason);
    }
}

// A session that ends without closing its tape, as a crash ends it: what is in the file is a
// tape that holds the session up to its last frame hash.
TEST(Tape, ARecordingCutShortLeavesATapeUpToItsLastFrameHash) {
    testsupport::TempDir dir;
    const std::string path = dir.file("cut.tape");
    EXPECT_EXIT(
        {
            platform::Options options;
            options.headless = true;
            platform::configure(options);
            platform::headless::reset();
            platform::TapeHeader header;
            header.version = "1.2.3";
            if (!platform::startRecording(path, header)) std::_Exit(2);
            const std::vector<uint16_t> frame(64 * 48, 0x1234);
            for (int i = 0; i < 2 * platform::kTapeHashInterval + 10; ++i) {
                platform::performanceCounter();
                platform::asyncKeyState(platform::VkRight);
                platform::presentFrame(frame.data(), 64, 48, 128, true, true);
            }
            std::_Exit(0);  // no finishTape, no stdio flush
        },
        ::testing::ExitedWithCode(0), "");
    Tape t;
    std::string error;
    ASSERT_TRUE(platform::readTapeFile(path, t, error)) << error;
    EXPECT_EQ(t.header.version, "1.2.3");
    ASSERT_FALSE(t.records.empty());
    EXPECT_EQ(t.records.back().tag, platform::TapeFrameHash);
    EXPECT_EQ(t.records.back().a, 2 * platform::kTapeHashInterval);
}

}  // namespace
