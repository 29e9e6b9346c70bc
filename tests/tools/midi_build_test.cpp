// MIDI files from a notation program or a DAW, taken into the data as they are once checked.
#include <gtest/gtest.h>

#include <string>

#include "content_fixture.h"
#include "platform/midi_check.h"

namespace {

// Emits the low n bytes of v, most significant first, the byte order MIDI files use: be(480, 2)
// gives 01 E0.
std::string be(uint32_t v, int n) {
    std::string out;
    for (int i = n - 1; i >= 0; --i) out += char((v >> (8 * i)) & 0xFF);
    return out;
}

// The length is taken from the events given, so bytes cut off afterwards leave a chunk that claims
// more than it holds; the "track cut short" case depends on that.
std::string track(const std::string& events) {
    return "MTrk" + be(uint32_t(events.size()), 4) + events;
}

// announced is written as given and never compared with tracks, so a case can make the two
// disagree. The division, 480 ticks per quarter note, lands at bytes 12 and 13, where the SMPTE
// case overwrites it.
std::string midi(int format, int announced, const std::string& tracks) {
    return "MThd" + be(6, 4) + be(uint32_t(format), 2) + be(uint32_t(announced), 2) + be(480, 2) +
           tracks;
}

// The explicit length is needed because the first byte is zero, which would otherwise end the
// string at once. Must stay above kNote, which is built from it during start-up.
const std::string kEnd("\x00\xFF\x2F\x00", 4);
// A note on and, 480 ticks later in running status, off; then the end.
const std::string kNote = track(std::string("\x00\x90\x3C\x64\x83\x60\x3C\x00", 8) + kEnd);

}  // namespace

// The expected 480 comes from the delay bytes 83 60 in kNote: 3 * 128 + 96. In the two-track case
// the first track ends at tick 0, so the length has to come from the second.
TEST(MidiCheck, FaultsAndLengths) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* fault;  // empty: accepted
        long ticks;
    } cases[] = {
        {"one note", midi(0, 1, kNote), "", 480},
        {"format 1, two tracks", midi(1, 2, track(kEnd) + kNote), "", 480},
        {"empty piece", midi(1, 1, track(kEnd)), "", 0},
        {"unknown chunk skipped", midi(1, 1, "XFIR" + be(2, 4) + "ab" + kNote), "", 480},
        {"tracks missing", midi(1, 3, kNote), "the header announces 3 tracks but the file holds 1",
         0},
        {"not midi", "RIFF....WAVEfmt ", "not a MIDI file (no MThd header)", 0},
        {"format 0 of two", midi(0, 2, kNote + kNote), "a format 0 file has one track", 0},
        {"smpte timing", midi(0, 1, kNote).replace(12, 2, "\xE7\x28"),
         "SMPTE time division (frames a second); only ticks per quarter note are played", 0},
        {"track cut short", midi(0, 1, kNote.substr(0, kNote.size() - 2)),
         "track 1 runs past the end of the file", 0},
        {"no end of track", midi(0, 1, track(std::string("\x00\x90\x3C\x64", 4))),
         "track 1: the track has no end-of-track event", 0},
        {"data without status", midi(0, 1, track(std::string("\x00\x3C\x64", 3) + kEnd)),
         "track 1: a data byte without a status byte", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at -1 so that even the empty piece, whose length is 0, passes only if the call
        // stores a result.
        long ticks = -1;
        EXPECT_EQ(midiFault(c.bytes, ticks), c.fault);
        // For refused files the ticks column is just filler and is not compared.
        if (!*c.fault) {
            EXPECT_EQ(ticks, c.ticks);
        }
    }
}

TEST(MusicBuild, MidiFilesAreCopiedOrRefusedAtTheirName) {
    ContentFixture f;
    const std::string good = midi(1, 2, track(kEnd) + kNote), empty = midi(1, 1, track(kEnd));
    f.write("music/boss.mid", good);
    f.write("music/quiet.mid", empty);
    f.write("tunes/theme.mid", good);  // only through the score, under its name
    f.write("music/t.score", "file THEME.MSD\nmidi ../tunes/theme.mid\n");
    auto r = f.build();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(f.output("music/BOSS.MSD"), good);
    EXPECT_EQ(f.output("music/QUIET.MSD"), empty);
    EXPECT_EQ(f.output("music/THEME.MSD"), good);

    // A fresh fixture has its own folder, so nothing from the first build can satisfy these
    // checks. Both faults must show up in a single run's error output.
    ContentFixture bad;
    bad.write("music/short.mid", midi(1, 4, kNote));
    bad.write("tunes/broken.mid", "MThd");
    bad.write("music/t.score", "# a score\nfile T.MSD\nmidi ../tunes/broken.mid\n");
    r = bad.build();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(bad.content() +
                         "/music/short.mid: the header announces 4 tracks but the file holds 1"),
              std::string::npos)
        << r.err;
    // The 3 is the midi line's place in the score, with the leading comment line counted.
    EXPECT_NE(r.err.find(bad.content() +
                         "/music/t.score:3: ../tunes/broken.mid: not a MIDI file (no MThd header)"),
              std::string::npos)
        << r.err;
    // output() gives an empty string for a missing file, so this holds when nothing was written
    // for the refused piece.
    EXPECT_EQ(bad.output("music/SHORT.MSD"), "");
}
