// The score reader: a plain-text score becomes a format-1 MIDI file whose events are read
// back here, and every mistake is reported at the line of the score that holds it.
#include "bake/music.h"

#include <string>
#include <vector>

#include "bake/bake_fixture.h"

namespace {

// One event of a track: its absolute tick and its bytes from the status byte on.
struct Event {
    // Sum of the delta times up to this event, so events can be compared without regard to how the
    // writer spread the deltas.
    long tick;
    // For a meta event this includes the type and length bytes, which is why expected values spell
    // out the length, as the 3 in FF 51 03.
    std::string bytes;
    bool operator==(const Event&) const = default;
};
// Lets a failed EXPECT_EQ show events readably. The bytes are read as unsigned char because a
// signed 0x90 would print as ffffff90, and std::dec is restored so the next tick prints in
// decimal.
std::ostream& operator<<(std::ostream& os, const Event& e) {
    os << e.tick << ":";
    for (unsigned char c : e.bytes) os << " " << std::hex << int(c) << std::dec;
    return os;
}

struct Midi {
    // Both stay at -1 when there was no file to read, so a failed build can't pass for a real
    // header.
    int format = -1, division = -1;
    std::vector<std::vector<Event>> tracks;
};

// Most significant byte first: 01 E0 gives 1 * 256 + 224 = 480. at() throws on a file that is too
// short instead of reading past its end.
uint32_t bigEndian(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) v = v << 8 | uint8_t(b.at(at + size_t(i)));
    return v;
}

// Seven bits a byte, high group first; a set top bit means another byte follows. 83 60 gives 3 *
// 128 + 96 = 480. `at` is left on the byte after the number.
uint32_t varLen(const std::string& b, size_t& at) {
    uint32_t v = 0;
    uint8_t c;
    do {
        c = uint8_t(b.at(at++));
        v = v << 7 | (c & 0x7F);
    } while (c & 0x80);
    return v;
}

// A small standard MIDI file reader (no running status: the writer never uses it).
Midi readMidi(const std::string& b) {
    Midi m;
    EXPECT_EQ(b.substr(0, 4), "MThd");
    EXPECT_EQ(bigEndian(b, 4, 4), 6u);
    m.format = int(bigEndian(b, 8, 2));
    size_t count = bigEndian(b, 10, 2);
    m.division = int(bigEndian(b, 12, 2));
    size_t at = 14;
    for (size_t t = 0; t < count; ++t) {
        EXPECT_EQ(b.substr(at, 4), "MTrk");
        // The length field counts only what follows the eight bytes of tag and length, so `end` is
        // taken before `at` steps over them.
        size_t end = at + 8 + bigEndian(b, at + 4, 4);
        at += 8;
        std::vector<Event> events;
        long tick = 0;
        while (at < end) {
            // Each event stores the time since the one before it; the running sum makes it
            // absolute. The sum restarts at 0 for each track.
            tick += long(varLen(b, at));
            size_t start = at;
            uint8_t status = uint8_t(b.at(at++));
            // A meta event is FF, a type byte, a variable length and then that many bytes. The
            // type is skipped here but stays in the copied bytes.
            if (status == 0xFF) {
                ++at;
                size_t length = varLen(b, at);
                at += length;
            } else {
                // Program change (Cn) and channel pressure (Dn) carry one data byte, the other
                // channel messages two. A wrong count here would make the next delta time start in
                // the middle of an event.
                at += (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            }
            events.push_back({tick, b.substr(start, at - start)});
        }
        // The events must fill the track's stated length exactly; a last event that runs over it
        // shows up here.
        EXPECT_EQ(at, end);
        m.tracks.push_back(events);
    }
    EXPECT_EQ(at, b.size());
    return m;
}

std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int v : list) s += char(v);
    return s;
}
// `channel` counts from 0 as in the file, so a score's channel 2 is 1 here. The default of 96 is
// the velocity expected of notes in a score without a v command.
Event on(long tick, int channel, int key, int velocity = 96) {
    return {tick, bytes({0x90 | channel, key, velocity})};
}
// The writer is expected to send a real note-off with velocity 0, not a note-on with velocity 0,
// which would compare unequal.
Event off(long tick, int channel, int key) {
    return {tick, bytes({0x80 | channel, key, 0})};
}
const std::string kEndOfTrack = bytes({0xFF, 0x2F, 0});

class Score : public BakeTest {
  protected:
    // Builds x.score; the MIDI file read back (no tracks when the build failed).
    Midi build(const std::string& text, const char* output = "music/X.MSD") {
        Outputs outputs;
        // A failed build gives a Midi without tracks, so the caller's check of the track count
        // fails and prints reports().
        if (!buildMusic(write("x.score", text), outputs)) return Midi();
        EXPECT_EQ(outputs.size(), 1u);
        EXPECT_EQ(outputs.at(0).path, output);
        return readMidi(outputs.at(0).bytes);
    }
    // The note events of track 1 (after its name, program, volume and pan).
    std::vector<Event> notes(const std::string& body) {
        Midi m = build("file X.MSD\ntrack a\n" + body + "\n");
        EXPECT_EQ(m.tracks.size(), 2u) << reports();
        // EXPECT_EQ doesn't stop the function, so this return keeps m.tracks[1] from being read
        // when it isn't there.
        if (m.tracks.size() < 2) return {};
        std::vector<Event> t = m.tracks[1];
        // Drops the four setup events at the front and the end-of-track event at the back, leaving
        // only what the body produced.
        return std::vector<Event>(t.begin() + 4, t.end() - 1);
    }
};

TEST_F(Score, BecomesAConductorTrackAndOneTrackPerVoice) {
    Midi m = build(
        "# a comment line\n"
        "file TUNE.MSD\n"
        "tempo 150\n"
        "track lead channel 2 program 81 volume 90 pan 30\n"
        "  o5 c4 e8. r16 | g2   # '#' starts a comment; sharps are '+'\n",
        "music/TUNE.MSD");
    ASSERT_EQ(m.tracks.size(), 2u) << reports();
    EXPECT_EQ(m.format, 1);
    EXPECT_EQ(m.division, 480);
    // 60,000,000 / 150 microseconds a quarter; 4/4; both tracks end on the same whole bar.
    const std::vector<Event> conductor = {
        {0, bytes({0xFF, 0x51, 3, 0x06, 0x1A, 0x80})},
        {0, bytes({0xFF, 0x58, 4, 4, 2, 24, 8})},
        {1920, kEndOfTrack},
    };
    // 60,000,000 / 150 is 400,000, or 06 1A 80 in hex. In the time signature the second 4 is
    // stored as its power of two, hence 2.
    EXPECT_EQ(m.tracks[0], conductor);
    const std::vector<Event> lead = {
        {0, bytes({0xFF, 0x03, 4, 'l', 'e', 'a', 'd'})},
        {0, bytes({0xC1, 80})},
        {0, bytes({0xB1, 7, 90})},
        {0, bytes({0xB1, 10, 30})},
        on(0, 1, 72),  // o5 c: key 72, held for nine tenths of its length
        off(432, 1, 72),
        on(480, 1, 76),  // a dotted eighth lasts 360 ticks
        off(804, 1, 76),
        on(960, 1, 79),  // after a sixteenth rest
        off(1824, 1, 79),
        {1920, kEndOfTrack},
    };
    // The score counts channels and programs from 1 and the file from 0, so channel 2 gives C1 and
    // B1 and program 81 gives 80. The dotted eighth is 240 + 120 = 360 ticks, held for 324, so it
    // ends at 480 + 324 = 804.
    EXPECT_EQ(m.tracks[1], lead);
    EXPECT_EQ(reports(), "");
}

TEST_F(Score, NotationCoversPitchLengthVelocityAndRepeats) {
    struct Case {
        const char* notes;
        std::vector<Event> events;
    };
    // Octave 4 and quarter notes of 480 ticks are the base: c is key 60, and each octave is 12
    // keys. c2.. lasts 960 + 480 + 240 = 1680 ticks and is held for 1512; the whole rest then puts
    // c64 at 3600. The last two rows reach both ends of the key range, 0 by stepping below octave
    // 0 and 127 by o9 g.
    const Case cases[] = {
        {"c+8 D-8 e8",
         {on(0, 0, 61), off(216, 0, 61), on(240, 0, 61), off(456, 0, 61), on(480, 0, 64),
          off(696, 0, 64)}},
        {"o2 c32 > c32 < < c32",
         {on(0, 0, 36), off(54, 0, 36), on(60, 0, 48), off(114, 0, 48), on(120, 0, 24),
          off(174, 0, 24)}},
        {"l16 v100 c c4",
         {on(0, 0, 60, 100), off(108, 0, 60), on(120, 0, 60, 100), off(552, 0, 60)}},
        {"c2.. r1 c64", {on(0, 0, 60), off(1512, 0, 60), on(3600, 0, 60), off(3627, 0, 60)}},
        // A bare ']' plays its part twice; a repeat inside a repeat runs each time round.
        {"[c8]3",
         {on(0, 0, 60), off(216, 0, 60), on(240, 0, 60), off(456, 0, 60), on(480, 0, 60),
          off(696, 0, 60)}},
        {"[[c8] d8]",
         {on(0, 0, 60), off(216, 0, 60), on(240, 0, 60), off(456, 0, 60), on(480, 0, 62),
          off(696, 0, 62), on(720, 0, 60), off(936, 0, 60), on(960, 0, 60), off(1176, 0, 60),
          on(1200, 0, 62), off(1416, 0, 62)}},
        {"o0 < c16", {on(0, 0, 0), off(108, 0, 0)}},
        {"o9 g16", {on(0, 0, 127), off(108, 0, 127)}},
    };
    for (const Case& c : cases) EXPECT_EQ(notes(c.notes), c.events) << c.notes;
    EXPECT_EQ(reports(), "");
}

TEST_F(Score, ALoopPointMarksEveryChannel) {
    Midi m =
        build("file X.MSD\nloop 2.5\ntrack a channel 3\n  c1\ntrack b channel 10\n  r2 c2 c1\n");
    ASSERT_EQ(m.tracks.size(), 3u) << reports();
    const std::vector<Event> conductor = {
        {0, bytes({0xFF, 0x51, 3, 0x07, 0xA1, 0x20})},  // 120 beats a minute by default
        {0, bytes({0xFF, 0x58, 4, 4, 2, 24, 8})},
        {1200, bytes({0xFF, 0x06, 9, 'l', 'o', 'o', 'p', 'S', 't', 'a', 'r', 't'})},
        {1200, bytes({0xB2, 111, 0})},
        {1200, bytes({0xB9, 111, 0})},
        {3840, kEndOfTrack},
    };
    // Beat 2.5 is 2.5 * 480 = 1200 ticks. The marker is followed by controller 111 on each voice's
    // channel, B2 for channel 3 and B9 for channel 10, all in the conductor track.
    EXPECT_EQ(m.tracks[0], conductor);
    // The shorter voice rests until the longer one's last bar ends.
    EXPECT_EQ(m.tracks[1].back(), (Event{3840, kEndOfTrack}));
    EXPECT_EQ(m.tracks[2].back(), (Event{3840, kEndOfTrack}));
}

TEST_F(Score, MistakesAreReportedAtTheirLine) {
    struct Case {
        std::string score;
        const char* reports;
    };
    const std::string head = "file X.MSD\ntrack a\n";
    // The huge numbers are chosen to catch wrapping: in 32 bits 4294967300 would become 4, turning
    // a bad length into a valid c4.
    const Case cases[] = {
        {head + "  c0\n", "x.score:3: track a: note lengths are 1 to 64\n"},
        {head + "  c65\n", "x.score:3: track a: note lengths are 1 to 64\n"},
        {head + "  l8 r0\n", "x.score:3: track a: rest lengths are 1 to 64\n"},
        {head + "  o9 b\n", "x.score:3: track a: note outside the MIDI range\n"},
        {head + "  o0 < < c\n", "x.score:3: track a: note outside the MIDI range\n"},
        {head + "  o10\n", "x.score:3: track a: octaves are 0 to 9\n"},
        {head + "  l65\n", "x.score:3: track a: lengths are 1 to 64\n"},
        {head + "  v128\n", "x.score:3: track a: velocities are 0 to 127\n"},
        {head + "  c o\n", "x.score:3: track a: 'o' needs a number\n"},
        {head + "  c\n  c ]\n", "x.score:4: track a: ']' without '['\n"},
        {head + "  c\n  [d\n  e\n", "x.score:4: track a: '[' without ']'\n"},
        {head + "  c d\n  e\n  f q\n", "x.score:5: track a: unexpected 'q' in the notes\n"},
        {head + "  [[[[[[[[[[c]]]]]]]]]]\n", "x.score:3: track a: repeats nest at most 8 deep\n"},
        {head + "  [c]999999\n", "x.score:3: track a: the score repeats too much\n"},
        // Numbers too large for an int are too large for every range.
        {head + "  v4294967200 c\n", "x.score:3: track a: velocities are 0 to 127\n"},
        {head + "  o99999999999\n", "x.score:3: track a: octaves are 0 to 9\n"},
        {head + "  c4294967300\n", "x.score:3: track a: note lengths are 1 to 64\n"},
        {head + "  [c]2147483648\n", "x.score:3: track a: the score repeats too much\n"},
        // Only the first mistake in the notes is reported.
        {head + "  q\ntrack b\n  q\n", "x.score:3: track a: unexpected 'q' in the notes\n"},
        {"file X.MSD\nloop 4\ntrack a\n  c4\n",
         "x.score:2: the loop point lies after the end of the piece\n"},
        // Mistakes in the lines around the notes are all reported.
        {"c4\nfile TOO-LONG-A-NAME.MSD\ntempo 19\nloop -1\ntrack\ntrack b channel 17 pan\n",
         "x.score:1: unknown line 'c4' (file, tempo, loop, track, then note lines)\n"
         "x.score:2: file NAME.MSD (at most 13 characters)\n"
         "x.score:3: tempo 20 to 400 beats a minute\n"
         "x.score:4: loop BEAT (quarter notes from the start)\n"
         "x.score:5: a track needs a name\n"
         "x.score:6: 'channel 17': channel 1-16, program 1-128, volume and pan 0-127\n"
         "x.score:6: track NAME then pairs: channel N, program N, volume N, pan N\n"},
        {"tempo 120\n",
         "x.score:1: the score needs a 'file NAME.MSD' line\n"
         "x.score:1: a score has 1 to 15 tracks\n"},
        {"file X.MSD\n" +
             [] {
                 // Sixteen tracks, one more than the limit.
                 std::string tracks;
                 for (int i = 0; i < 16; ++i) tracks += "track t" + std::to_string(i) + "\n";
                 return tracks;
             }(),
         "x.score:1: a score has 1 to 15 tracks\n"},
    };
    for (const Case& c : cases) {
        // Reports pile up between rows, so they are cleared for each comparison to see only its
        // own.
        clearReports();
        Outputs outputs;
        EXPECT_FALSE(buildMusic(write("x.score", c.score), outputs)) << c.score;
        // A failed build must leave nothing behind to be written out.
        EXPECT_TRUE(outputs.empty());
        EXPECT_EQ(reports(), c.reports) << c.score;
    }
    clearReports();
    Outputs outputs;
    EXPECT_FALSE(buildMusic(path("none.score"), outputs));
    EXPECT_EQ(reports(), "none.score:1: cannot read file\n");
}

}  // namespace
