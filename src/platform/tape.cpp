// Recording wraps the configured backend's table and writes what each entry returned; replay
// answers the same entries from the tape and keeps only presentation for the real backend.
// Clocks are stored as differences from the previous read of the same clock, so a tape costs
// a few bytes a read.
#include "platform/tape.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/tape_internal.h"

namespace platform {

namespace {

// Eight characters without a terminating zero, so sizeof gives exactly the bytes written and
// compared.
constexpr char kMagic[8] = {'P', 'L', 'O', 'M', 'T', 'A', 'P', 'E'};
constexpr int kKeyF9 = 0x78;

// Folds the sign into the lowest bit so that small differences of either sign make short varints:
// 0, -1, 1, -2 become 0, 1, 2, 3.
uint64_t zigzag(int64_t v) {
    return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
}

// Undoes zigzag: 3 gives 1 ^ -1 = -2.
int64_t unzigzag(uint64_t v) {
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

// Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC 0x02.
// A 64-bit value takes at most ten bytes.
void putVarint(std::string& out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<char>((v & 0x7F) | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<char>(v));
}

void putString(std::string& out, const std::string& text) {
    putVarint(out, text.size());
    out += text;
}

// Lowest byte first whatever the machine's own order, so a tape reads the same elsewhere.
void putFixed(std::string& out, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The clocks each record's difference is taken from; the writer and the reader keep the same.
struct ClockBase {
    // All three start at zero, so the first record of each kind carries the full clock value and
    // later ones only the step.
    uint64_t counter = 0;
    uint32_t millis = 0;
    // The counter value stamped on key changes, peeks and messages. It has its own base, so these
    // stamps do not disturb the differences between the game's own counter reads.
    uint64_t pump = 0;
};

// Advances the base as it writes, so records must be encoded once each and in order. Records carry
// no length, which means decodeRecord has to read the same fields in the same sequence; change
// both together.
void encodeRecord(std::string& out, ClockBase& base, const TapeRecord& r) {
    out.push_back(static_cast<char>(r.tag));
    switch (r.tag) {
        case TapeKey:
            putVarint(out, static_cast<uint64_t>(r.a));
            // Going through 16 bits keeps a negative key state short: -32768 is stored as 0x8000
            // in three bytes instead of a sign-extended ten.
            putVarint(out, static_cast<uint16_t>(r.b));
            break;
        case TapeKeyChange:
            putVarint(out, static_cast<uint64_t>(r.a));
            putVarint(out, static_cast<uint16_t>(r.b));
            putVarint(out, zigzag(static_cast<int64_t>(r.pump - base.pump)));
            base.pump = r.pump;
            break;
        case TapeCounter:
            putVarint(out, zigzag(static_cast<int64_t>(static_cast<uint64_t>(r.a) - base.counter)));
            base.counter = static_cast<uint64_t>(r.a);
            break;
        case TapeMillis: {
            const uint32_t now = static_cast<uint32_t>(r.a);
            // Subtracting in 32 bits carries over a wrap of the millisecond clock: from 0xFFFFFFF0
            // to 0x10 the step is 32, not a huge negative number.
            putVarint(out, zigzag(static_cast<int32_t>(now - base.millis)));
            base.millis = now;
            break;
        }
        case TapePeek:
        case TapeMessage:
            if (r.tag == TapePeek) {
                putVarint(out, static_cast<uint64_t>(r.a));
            } else {
                // Type and parameter are signed, unlike the peek result above, so they go through
                // zigzag.
                putVarint(out, zigzag(r.a));
                putVarint(out, zigzag(r.b));
            }
            putVarint(out, zigzag(static_cast<int64_t>(r.pump - base.pump)));
            base.pump = r.pump;
            break;
        case TapeScriptedLeft:
        case TapeWindowExists:
            putVarint(out, static_cast<uint64_t>(r.a));
            break;
        case TapeFrameHash:
            putVarint(out, static_cast<uint64_t>(r.a));
            // A hash uses its whole 64 bits, for which a varint would often need nine or ten
            // bytes.
            putFixed(out, r.hash, 8);
            break;
        case TapeNote:
            putVarint(out, static_cast<uint64_t>(r.a));
            putVarint(out, zigzag(r.b));
            break;
        case TapeAudioDevice:
            putVarint(out, static_cast<uint64_t>(r.a));
            putVarint(out, static_cast<uint64_t>(r.b));
            // For this tag the hash field carries the channel count.
            putVarint(out, r.hash);
            break;
        case TapeRepeat:
            // The first value is how many reads are repeated, the second the tag of the clock they
            // belong to.
            putVarint(out, static_cast<uint64_t>(r.a));
            putVarint(out, static_cast<uint64_t>(r.b));
            break;
    }
}

std::string encodeHeader(const TapeHeader& h) {
    std::string out(kMagic, sizeof kMagic);
    // The fixed-width fields come first so that decodeTape can check the format before it meets
    // anything of variable length.
    putFixed(out, static_cast<uint64_t>(h.formatVersion), 2);
    putFixed(out, static_cast<uint64_t>(h.hashInterval), 2);
    putFixed(out, h.dataHash, 8);
    putString(out, h.version);
    putVarint(out, h.args.size());
    for (const std::string& arg : h.args) putString(out, arg);
    putString(out, h.settings);
    return out;
}

// A reader over borrowed bytes, which must outlive it. Its methods return false instead of reading
// past the end; a failed varint or text may already have moved the position, so the caller should
// give up rather than try again.
class Cursor {
  public:
    explicit Cursor(const std::string& bytes) : bytes_(bytes) {}
    bool atEnd() const { return pos_ >= bytes_.size(); }
    bool varint(uint64_t& v) {
        v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (atEnd()) return false;
            const uint8_t byte = static_cast<uint8_t>(bytes_[pos_++]);
            v |= static_cast<uint64_t>(byte & 0x7F) << shift;
            if (!(byte & 0x80)) return true;
        }
        // Ten bytes without a final one cannot come from putVarint, so the input is damaged.
        return false;
    }
    bool fixed(uint64_t& v, int count) {
        // The position never passes the size, so this unsigned difference cannot wrap.
        if (bytes_.size() - pos_ < static_cast<size_t>(count)) return false;
        v = 0;
        for (int i = 0; i < count; ++i) {
            v |= static_cast<uint64_t>(static_cast<uint8_t>(bytes_[pos_++])) << (8 * i);
        }
        return true;
    }
    bool text(std::string& out) {
        uint64_t size = 0;
        // The length is compared with what is left, because adding a huge damaged length to the
        // position could wrap and pass.
        if (!varint(size) || size > bytes_.size() - pos_) return false;
        out = bytes_.substr(pos_, size);
        pos_ += size;
        return true;
    }
    bool byte(uint8_t& out) {
        if (atEnd()) return false;
        out = static_cast<uint8_t>(bytes_[pos_++]);
        return true;
    }

  private:
    const std::string& bytes_;
    size_t pos_ = 0;
};

// The counterpart of encodeRecord: it adds each stored step to the base and returns absolute clock
// values. On false the base and the record may be half updated, so decoding has to stop there.
bool decodeRecord(Cursor& in, ClockBase& base, TapeRecord& r) {
    uint8_t tag = 0;
    uint64_t a = 0, b = 0, p = 0;
    if (!in.byte(tag)) return false;
    // Fields that this tag does not store must come out as zero, not as leftovers of the caller's
    // last record.
    r = TapeRecord{};
    r.tag = static_cast<TapeTag>(tag);
    switch (tag) {
        case TapeKey:
        case TapeKeyChange:
            if (!in.varint(a) || !in.varint(b)) return false;
            r.a = static_cast<int64_t>(a);
            // Restores the sign the writer cut off: 0x8000 comes back as -32768.
            r.b = static_cast<int16_t>(static_cast<uint16_t>(b));
            if (tag == TapeKeyChange) {
                if (!in.varint(p)) return false;
                base.pump += static_cast<uint64_t>(unzigzag(p));
                r.pump = base.pump;
            }
            return true;
        case TapeCounter:
            if (!in.varint(a)) return false;
            base.counter += static_cast<uint64_t>(unzigzag(a));
            r.a = static_cast<int64_t>(base.counter);
            return true;
        case TapeMillis:
            if (!in.varint(a)) return false;
            // The addition wraps in 32 bits just as the writer's subtraction did.
            base.millis += static_cast<uint32_t>(unzigzag(a));
            r.a = base.millis;
            return true;
        case TapePeek:
        case TapeMessage:
            if (!in.varint(a)) return false;
            if (tag == TapeMessage && !in.varint(b)) return false;
            if (!in.varint(p)) return false;
            r.a = tag == TapePeek ? static_cast<int64_t>(a) : unzigzag(a);
            // A peek stores no second value; b is still 0 then and stays 0.
            r.b = unzigzag(b);
            base.pump += static_cast<uint64_t>(unzigzag(p));
            r.pump = base.pump;
            return true;
        case TapeScriptedLeft:
        case TapeWindowExists:
            if (!in.varint(a)) return false;
            r.a = static_cast<int64_t>(a);
            return true;
        case TapeFrameHash:
            if (!in.varint(a) || !in.fixed(r.hash, 8)) return false;
            r.a = static_cast<int64_t>(a);
            return true;
        case TapeNote:
            if (!in.varint(a) || !in.varint(b)) return false;
            r.a = static_cast<int64_t>(a);
            r.b = unzigzag(b);
            return true;
        case TapeRepeat:
            if (!in.varint(a) || !in.varint(b)) return false;
            // The other tags have no repeated form, and repeatRead would compare this value with
            // the clock being asked for.
            if (b != TapeCounter && b != TapeMillis) return false;
            r.a = static_cast<int64_t>(a);
            r.b = static_cast<int64_t>(b);
            return true;
        case TapeAudioDevice:
            if (!in.varint(a) || !in.varint(b) || !in.varint(r.hash)) return false;
            r.a = static_cast<int64_t>(a);
            r.b = static_cast<int64_t>(b);
            return true;
        default:
            // Without a stored length an unknown record cannot be skipped, so it ends the
            // decoding.
            return false;
    }
}

// ---- recording ------------------------------------------------------------------------------

struct Recorder {
    // Stays true after finishTape, so calls keep being added to the body and snapshots still work.
    bool on = false;
    // The backend that does the real work; null until startRecording sets it, so the wrapper must
    // not be called earlier.
    const Backend* inner = nullptr;
    TapeHeader header;
    std::string body;  // the whole session, for snapshots
    // How many bytes of the body have been handed to the file. The body itself is not trimmed.
    size_t written = 0;
    // Null when the session is kept in memory only.
    FILE* file = nullptr;
    ClockBase base;
    int64_t presents = 0;
    // The down state last seen for each key, which tells a change from a plain repeat.
    bool keyDown[256] = {};
    // The waiting loop being squeezed (see recordClock).
    int lastClock = 0;  // the tag of the clock read last recorded, 0 after anything else
    // Set by relax and used up by the next clock read, which is how a waiting loop is told from
    // two unrelated reads.
    bool relaxed = false;
    bool holding = false;
    // The loop's latest read, not yet on the tape because a later one may replace it; heldRepeats
    // counts those already replaced.
    TapeRecord held;
    int64_t heldRepeats = 0;
};

Recorder gRecorder;

// Hands the records not yet in the file to the system, whole: a session that ends without
// closing its tape (a crash) leaves a file that ends after a record.
void flushFile() {
    std::fwrite(gRecorder.body.data() + gRecorder.written, 1,
                gRecorder.body.size() - gRecorder.written, gRecorder.file);
    std::fflush(gRecorder.file);
    gRecorder.written = gRecorder.body.size();
}

void write(const TapeRecord& r) {
    encodeRecord(gRecorder.body, gRecorder.base, r);
    // At every frame hash, about once a second: a crash loses the last second or so.
    if (gRecorder.file &&
        (r.tag == TapeFrameHash || gRecorder.body.size() - gRecorder.written >= 65536)) {
        flushFile();
    }
}

// Ends a squeezed loop. Reads of 100, 110, 120 and 130 with a relax between them leave 100 on the
// tape at once, then a repeat of 2 and 130 here, so replay answers 100, 100, 100, 130. The number
// of reads stays the same, and the repeat must precede the held value.
void flushHeld() {
    if (!gRecorder.holding) return;
    if (gRecorder.heldRepeats > 0) {
        write({TapeRepeat, gRecorder.heldRepeats, gRecorder.held.tag});
    }
    write(gRecorder.held);
    gRecorder.holding = false;
    gRecorder.heldRepeats = 0;
}

// For everything but clock reads made by the game. The held read goes out first to keep the order
// of calls, and clearing lastClock makes the next clock read start a new run.
void record(const TapeRecord& r) {
    flushHeld();
    write(r);
    gRecorder.lastClock = 0;
}

// A waiting loop reads a clock, relaxes, reads it again, and again, until the time has come:
// with a real clock that is thousands of reads a frame.  Such a loop only compares each read
// with a goal and sums the differences, so the reads between the first and the last are
// kept as repeats of the first: every comparison comes out the same and the sums telescope.
void recordClock(const TapeRecord& r) {
    // Both conditions are needed: reads with no relax between them, or of the other clock, are
    // kept with their own values.
    if (gRecorder.relaxed && gRecorder.lastClock == r.tag) {
        // The first held read replaces nothing, so counting starts with the second.
        if (gRecorder.holding) ++gRecorder.heldRepeats;
        gRecorder.held = r;
        gRecorder.holding = true;
    } else {
        flushHeld();
        write(r);
        gRecorder.lastClock = r.tag;
    }
    gRecorder.relaxed = false;
}

// Calls made through this leave no record, which is why the stamps below use it: a recorded read
// the game never asked for would put replay out of step.
const Backend& inner() {
    return *gRecorder.inner;
}

namespace rec {

int createWindow(const char* title, int width, int height) {
    return inner().createWindow(title, width, height);
}
void destroyWindow() {
    inner().destroyWindow();
}
bool windowExists() {
    const bool exists = inner().windowExists();
    record({TapeWindowExists, exists ? 1 : 0});
    return exists;
}
void toggleFullscreen() {
    inner().toggleFullscreen();
}
void hideWindow() {
    inner().hideWindow();
}
void restoreWindow() {
    inner().restoreWindow();
}
void pumpEvents() {
    inner().pumpEvents();
}
// The answer is not put on the tape, and play::waitForEvent answers false without looking for one.
bool waitForEvent(int milliseconds) {
    return inner().waitForEvent(milliseconds);
}
int16_t asyncKeyState(int virtualKey) {
    const int16_t state = inner().asyncKeyState(virtualKey);
    const bool down = (state & 0x8000) != 0;
    // Key numbers outside 0 to 255 have no slot and are written as plain reads.
    bool* was = virtualKey >= 0 && virtualKey < 256 ? &gRecorder.keyDown[virtualKey] : nullptr;
    // A set low bit counts as a change even when the key is as up or down as before, so a press
    // that falls between two reads is still stamped with its time.
    if (was && (down != *was || (state & 1))) {
        // Where the key changed is what turns a tape back into an input file.
        *was = down;
        TapeRecord r{TapeKeyChange, virtualKey, state};
        r.pump = inner().performanceCounter();
        record(r);
    } else {
        record({TapeKey, virtualKey, state});
    }
    return state;
}
int scriptedKeyEventsLeft() {
    const int left = inner().scriptedKeyEventsLeft();
    record({TapeScriptedLeft, left});
    return left;
}
uint64_t performanceCounter() {
    const uint64_t now = inner().performanceCounter();
    recordClock({TapeCounter, static_cast<int64_t>(now)});
    return now;
}
uint32_t milliseconds() {
    const uint32_t now = inner().milliseconds();
    recordClock({TapeMillis, now});
    return now;
}
// Leaves no record of its own, only the mark that recordClock looks for.
void relax(uint64_t remainingMicroseconds) {
    gRecorder.relaxed = true;
    inner().relax(remainingMicroseconds);
}
void presentFrame(const uint16_t* pixels, int width, int height, int pitch, bool is565,
                  bool vsync) {
    // Counting starts at 1, so an interval of 60 would hash frames 60, 120 and so on.
    // startRecording makes the interval positive, which keeps the remainder defined.
    if (++gRecorder.presents % gRecorder.header.hashInterval == 0) {
        TapeRecord r{TapeFrameHash, gRecorder.presents};
        r.hash = hashFrame(pixels, width, height, pitch);
        record(r);
    }
    inner().presentFrame(pixels, width, height, pitch, is565, vsync);
}
void messageBox(const char* textUtf8, const char* captionUtf8) {
    inner().messageBox(textUtf8, captionUtf8);
}
int openAudioDevice(AudioCallback callback, void* user, AudioFormat& got) {
    const int opened = inner().openAudioDevice(callback, user, got);
    // Rate and channels are taken from the format only after a successful opening; a failed one is
    // stored as zeros.
    TapeRecord r{TapeAudioDevice, opened, opened ? got.sampleRate : 0};
    r.hash = opened ? static_cast<uint64_t>(got.channels) : 0;
    record(r);
    return opened;
}
void closeAudioDevice() {
    inner().closeAudioDevice();
}
void lockAudio() {
    inner().lockAudio();
}
void unlockAudio() {
    inner().unlockAudio();
}

}  // namespace rec

// C++ requires these names in the order in which Backend declares its members, so a new entry has
// to go in at its place.
const Backend kRecordingBackend = {
    .createWindow = rec::createWindow,
    .destroyWindow = rec::destroyWindow,
    .windowExists = rec::windowExists,
    .toggleFullscreen = rec::toggleFullscreen,
    .hideWindow = rec::hideWindow,
    .restoreWindow = rec::restoreWindow,
    .pumpEvents = rec::pumpEvents,
    .waitForEvent = rec::waitForEvent,
    .asyncKeyState = rec::asyncKeyState,
    .scriptedKeyEventsLeft = rec::scriptedKeyEventsLeft,
    .performanceCounter = rec::performanceCounter,
    .milliseconds = rec::milliseconds,
    .relax = rec::relax,
    .presentFrame = rec::presentFrame,
    .messageBox = rec::messageBox,
    .openAudioDevice = rec::openAudioDevice,
    .closeAudioDevice = rec::closeAudioDevice,
    .lockAudio = rec::lockAudio,
    .unlockAudio = rec::unlockAudio,
};

// ---- replay ---------------------------------------------------------------------------------

struct Player {
    bool on = false;
    bool window = false;  // shown in the SDL window, at the recorded pace
    const Backend* inner = nullptr;
    const long* passes = nullptr;  // the game's idle passes so far
    ReplayEnd atEnd = nullptr;     // ends the program before the game ends it
    bool saved = false;            // the tape was saved with F9
    Tape tape;
    // Index of the next unread record. take and repeatRead both move it, so each record is
    // consumed once.
    size_t next = 0;
    int64_t presents = 0;
    uint64_t clock = 0;  // the tape's microsecond clock as last read
    uint64_t lastCounter = 0;
    uint32_t lastMillis = 0;
    int64_t repeatsLeft = 0;  // reads still to answer with the last value (see recordClock)
    bool paceStarted = false;
    // Together with paceWallStart this pins one moment of the tape to one moment of real time;
    // both must be changed together.
    uint64_t paceTapeStart = 0;
    std::chrono::steady_clock::time_point paceWallStart;
};

Player gPlayer;

const char* tagName(int tag) {
    switch (tag) {
        case TapeKey:
        case TapeKeyChange:
            return "a key state";
        case TapeCounter:
        case TapeMillis:
            return "a clock read";
        case TapePeek:
            return "a look at the messages";
        case TapeMessage:
            return "a message";
        case TapeScriptedLeft:
            return "the scripted keys left";
        case TapeWindowExists:
            return "the window";
        case TapeFrameHash:
            return "a frame hash";
        case TapeAudioDevice:
            return "the audio device";
        case TapeRepeat:
            return "a clock read";
        default:
            return "something unknown";
    }
}

// Where the replay is, as a developer finds it again: the idle pass under way, counted as
// --passes counts them (so --passes one less stops just before it), and the presents so far.
std::string replayPosition() {
    const long pass = (gPlayer.passes ? *gPlayer.passes : 0) + 1;
    return "pass " + std::to_string(pass) + " (frame " + std::to_string(gPlayer.presents) + ")";
}

[[noreturn]] void diverge(const std::string& why) {
    std::fprintf(stderr, "plombira: replay diverges at %s: %s\n", replayPosition().c_str(),
                 why.c_str());
    std::fflush(stderr);
    if (gPlayer.atEnd) gPlayer.atEnd(1);
    std::_Exit(1);
}

// The next record the game reads; notes are for the tools and are passed over.
const TapeRecord& take(TapeTag wanted) {
    std::vector<TapeRecord>& records = gPlayer.tape.records;
    while (gPlayer.next < records.size() && records[gPlayer.next].tag == TapeNote) ++gPlayer.next;
    if (gPlayer.next >= records.size()) {
        if (gPlayer.saved && gPlayer.atEnd) {
            std::fprintf(stderr, "plombira: the tape ends at %s, where it was saved\n",
                         replayPosition().c_str());
            gPlayer.atEnd(0);
        }
        diverge(std::string("the tape ends where the game asks for ") + tagName(wanted));
    }
    const TapeRecord& r = records[gPlayer.next++];
    if (r.tag != wanted && !(wanted == TapeKey && r.tag == TapeKeyChange)) {
        diverge(std::string("the game asks for ") + tagName(wanted) + " where the tape has " +
                tagName(r.tag));
    }
    return r;
}

const Backend& shown() {
    return *gPlayer.inner;
}

namespace play {

// Headless there is nothing to create: whether a window exists is on the tape, and the
// headless window would load the recorded input file, which the tape already stands for.
int createWindow(const char* title, int width, int height) {
    return gPlayer.window ? shown().createWindow(title, width, height) : 1;
}
void destroyWindow() {
    if (gPlayer.window) shown().destroyWindow();
}
bool windowExists() {
    return take(TapeWindowExists).a != 0;
}
void toggleFullscreen() {
    shown().toggleFullscreen();
}
void hideWindow() {
    shown().hideWindow();
}
void restoreWindow() {
    shown().restoreWindow();
}
// The window's own events still have to be taken so it stays responsive; what they would say
// to the game is the tape's business.
void pumpEvents() {
    shown().pumpEvents();
}
bool waitForEvent(int) {
    return false;
}
int16_t asyncKeyState(int virtualKey) {
    const TapeRecord& r = take(TapeKey);
    // The right kind of record for another key still means the game took a different path, so the
    // number is checked too.
    if (r.a != virtualKey) {
        diverge("the game reads key " + std::to_string(virtualKey) + " where the tape has key " +
                std::to_string(r.a));
    }
    return static_cast<int16_t>(r.b);
}
int scriptedKeyEventsLeft() {
    return static_cast<int>(take(TapeScriptedLeft).a);
}
// True when this read is one of a waiting loop's repeats of the last value.
bool repeatRead(TapeTag clock) {
    // With a repeat of 2, the first call finds the record and leaves 1, the second uses that up,
    // and the third returns false so that its caller takes the next real value.
    if (gPlayer.repeatsLeft > 0) {
        --gPlayer.repeatsLeft;
        return true;
    }
    std::vector<TapeRecord>& records = gPlayer.tape.records;
    while (gPlayer.next < records.size() && records[gPlayer.next].tag == TapeNote) ++gPlayer.next;
    if (gPlayer.next < records.size() && records[gPlayer.next].tag == TapeRepeat) {
        const TapeRecord& r = records[gPlayer.next++];
        if (r.b != clock) diverge("the game reads another clock than the tape has");
        // The read being answered now is the first of the repeats. The recorder writes a repeat
        // only for a count above zero.
        gPlayer.repeatsLeft = r.a - 1;
        return true;
    }
    return false;
}
uint64_t performanceCounter() {
    // A repeat leaves lastCounter alone, so the loop sees its first value again until the tape
    // supplies the last one.
    if (!repeatRead(TapeCounter)) {
        gPlayer.lastCounter = static_cast<uint64_t>(take(TapeCounter).a);
    }
    gPlayer.clock = gPlayer.lastCounter;
    return gPlayer.lastCounter;
}
uint32_t milliseconds() {
    if (!repeatRead(TapeMillis)) gPlayer.lastMillis = static_cast<uint32_t>(take(TapeMillis).a);
    // Either clock moves the pace, so milliseconds are turned into microseconds first.
    gPlayer.clock = static_cast<uint64_t>(gPlayer.lastMillis) * 1000;
    return gPlayer.lastMillis;
}
// No time needs to pass: a waiting loop ends when the tape's clock values satisfy it, and pace
// does the waiting when there is a window.
void relax(uint64_t) {}

// With a window, waits until as much real time has gone by as the tape's clock says.  A
// clock that jumps ahead (the first read of a machine's clock, a machine that slept while
// recording) starts the pace again from there instead of freezing the window.
void pace() {
    const auto wall = std::chrono::steady_clock::now();
    const auto due =
        gPlayer.paceWallStart + std::chrono::microseconds(gPlayer.clock - gPlayer.paceTapeStart);
    // Pinned at tape time 2,000,000 with no real time gone, a clock of 2,016,000 waits 16 ms,
    // while 5,000,000 would be 3 s away and pins anew. A clock behind the pin does so too.
    if (!gPlayer.paceStarted || gPlayer.clock < gPlayer.paceTapeStart ||
        due > wall + std::chrono::seconds(1)) {
        gPlayer.paceStarted = true;
        gPlayer.paceTapeStart = gPlayer.clock;
        gPlayer.paceWallStart = wall;
        return;
    }
    // A late frame is shown without waiting, and because the pin stays put, the following frames
    // catch up.
    if (due > wall) std::this_thread::sleep_until(due);
}

void presentFrame(const uint16_t* pixels, int width, int height, int pitch, bool is565,
                  bool vsync) {
    // Counts as the recorder does, so hashes are asked for at the same frames. decodeTape refuses
    // an interval of 0, which would make the remainder undefined.
    if (++gPlayer.presents % gPlayer.tape.header.hashInterval == 0) {
        const TapeRecord& r = take(TapeFrameHash);
        // The frame number is compared as well, so an equal picture at another frame does not
        // pass.
        if (r.a != gPlayer.presents || r.hash != hashFrame(pixels, width, height, pitch)) {
            diverge("frame hash differs");
        }
    }
    if (gPlayer.window) pace();
    shown().presentFrame(pixels, width, height, pitch, is565, vsync);
}
void messageBox(const char* textUtf8, const char* captionUtf8) {
    shown().messageBox(textUtf8, captionUtf8);
}
// No sound on replay, but the game is told what the recorded one was told: a game with a
// device asks for sounds that a silent one does not.
int openAudioDevice(AudioCallback, void*, AudioFormat& got) {
    const TapeRecord& r = take(TapeAudioDevice);
    // When the recorded opening failed, the caller's format is left as it was.
    if (r.a) {
        got.sampleRate = static_cast<int>(r.b);
        got.channels = static_cast<int>(r.hash);
    }
    return static_cast<int>(r.a);
}
// Stands in for closing, locking and unlocking: openAudioDevice drops the callback, so there is
// nothing to close or to lock against.
void noDevice() {}

}  // namespace play

const Backend kReplayBackend = {
    .createWindow = play::createWindow,
    .destroyWindow = play::destroyWindow,
    .windowExists = play::windowExists,
    .toggleFullscreen = play::toggleFullscreen,
    .hideWindow = play::hideWindow,
    .restoreWindow = play::restoreWindow,
    .pumpEvents = play::pumpEvents,
    .waitForEvent = play::waitForEvent,
    .asyncKeyState = play::asyncKeyState,
    .scriptedKeyEventsLeft = play::scriptedKeyEventsLeft,
    .performanceCounter = play::performanceCounter,
    .milliseconds = play::milliseconds,
    .relax = play::relax,
    .presentFrame = play::presentFrame,
    .messageBox = play::messageBox,
    .openAudioDevice = play::openAudioDevice,
    .closeAudioDevice = play::noDevice,
    .lockAudio = play::noDevice,
    .unlockAudio = play::noDevice,
};

}  // namespace

// ---- files ----------------------------------------------------------------------------------

std::string encodeTape(const Tape& tape) {
    std::string out = encodeHeader(tape.header);
    // Starts from zero like the base in decodeTape; the two must agree or every clock value would
    // be shifted.
    ClockBase base;
    for (const TapeRecord& r : tape.records) encodeRecord(out, base, r);
    return out;
}

bool decodeTape(const std::string& bytes, Tape& out, std::string& error) {
    // The result is filled as decoding goes on, so after a failure it holds whatever was read
    // before the damage, with the reason in error.
    out = Tape{};
    // The length is tested first so that memcmp cannot run past a short input.
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        error = "not a tape";
        return false;
    }
    Cursor in(bytes);
    uint64_t skip = 0, format = 0, interval = 0, count = 0;
    // Only steps over the magic; it cannot fail after the length check above.
    in.fixed(skip, sizeof kMagic);
    if (!in.fixed(format, 2) || !in.fixed(interval, 2) || !in.fixed(out.header.dataHash, 8)) {
        error = "the tape's header is cut short";
        return false;
    }
    // Refused before reading on, since another format may lay out the rest differently.
    if (format != kTapeFormatVersion) {
        error = "tape format " + std::to_string(format) + " is not known (this program reads " +
                std::to_string(kTapeFormatVersion) + ")";
        return false;
    }
    out.header.formatVersion = static_cast<int>(format);
    out.header.hashInterval = static_cast<int>(interval);
    // Each argument takes at least one byte for its length, so a count above the size of the whole
    // tape must be damage.
    bool ok =
        interval > 0 && in.text(out.header.version) && in.varint(count) && count <= bytes.size();
    for (uint64_t i = 0; ok && i < count; ++i) {
        out.header.args.emplace_back();
        ok = in.text(out.header.args.back());
    }
    if (!ok || !in.text(out.header.settings)) {
        error = "the tape's header is damaged";
        return false;
    }
    ClockBase base;
    // No record count is stored: the tape is whole when the bytes end exactly between two records.
    // One cut inside a record is reported as damaged.
    while (!in.atEnd()) {
        TapeRecord r;
        if (!decodeRecord(in, base, r)) {
            error = "the tape is damaged after record " + std::to_string(out.records.size());
            return false;
        }
        out.records.push_back(r);
    }
    return true;
}

bool readTapeFile(const std::string& path, Tape& out, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!decodeTape(bytes, out, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

// One number for the names and contents of the regular files below a directory. A root that cannot
// be opened gives no names, and the start value comes back unchanged.
uint64_t hashDataSet(const std::string& root) {
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file(ec)) {
            // Relative names with forward slashes keep the hash independent of where the data lies
            // and of the system's separator.
            names.push_back(fs::relative(it->path(), root, ec).generic_string());
        }
    }
    // Directory order is unspecified, so without sorting the same files could hash differently.
    std::sort(names.begin(), names.end());
    uint64_t hash = 1469598103934665603ULL;
    auto mix = [&hash](const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) {
            hash = (hash ^ static_cast<uint8_t>(data[i])) * 1099511628211ULL;
        }
    };
    std::vector<char> buffer(1 << 16);
    for (const std::string& name : names) {
        // The terminating zero is mixed in too, so that name "ab" with content "c" differs from
        // name "a" with content "bc".
        mix(name.c_str(), name.size() + 1);
        std::ifstream file(root + "/" + name, std::ios::binary);
        // The last block is usually short: read reports failure then, but gcount is above zero and
        // the tail is still mixed in. The next attempt yields nothing and ends the loop.
        while (file.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) ||
               file.gcount() > 0) {
            mix(buffer.data(), static_cast<size_t>(file.gcount()));
        }
    }
    return hash;
}

uint64_t hashFrame(const uint16_t* pixels, int width, int height, int pitch) {
    // FNV-1a over 64-bit words (four pixels) in four lanes, word i of a row going to lane
    // i % 4, so four multiplications are under way at once: one chain of them cost a
    // twentieth of a headless pass.  A row's words past the last group of four, and its bytes
    // past the last word, go to lane 0.  The lanes are folded into one FNV-1a at the end.
    constexpr uint64_t kBasis = 1469598103934665603ULL, kPrime = 1099511628211ULL;
    uint64_t lane[4] = {kBasis, kBasis, kBasis, kBasis};
    if (!pixels || width <= 0 || height <= 0) return kBasis;
    const char* rows = reinterpret_cast<const char*>(pixels);
    const size_t rowBytes = static_cast<size_t>(width) * 2;
    for (int y = 0; y < height; ++y) {
        const char* row = rows + static_cast<size_t>(y) * pitch;
        size_t x = 0;
        for (; x + 32 <= rowBytes; x += 32) {
            uint64_t words[4];
            std::memcpy(words, row + x, 32);
            for (int i = 0; i < 4; ++i) lane[i] = (lane[i] ^ words[i]) * kPrime;
        }
        for (; x + 8 <= rowBytes; x += 8) {
            uint64_t word;
            std::memcpy(&word, row + x, 8);
            lane[0] = (lane[0] ^ word) * kPrime;
        }
        for (; x < rowBytes; ++x) lane[0] = (lane[0] ^ static_cast<uint8_t>(row[x])) * kPrime;
    }
    uint64_t hash = kBasis;
    for (const uint64_t l : lane) hash = (hash ^ l) * kPrime;
    return hash;
}

// ---- recording and replay -------------------------------------------------------------------

bool startRecording(const std::string& path, const TapeHeader& header) {
    gRecorder = Recorder{};
    gRecorder.header = header;
    if (gRecorder.header.hashInterval <= 0) gRecorder.header.hashInterval = kTapeHashInterval;
    if (!path.empty()) {
        gRecorder.file = std::fopen(path.c_str(), "wb");
        if (!gRecorder.file) return false;
        const std::string head = encodeHeader(gRecorder.header);
        std::fwrite(head.data(), 1, head.size(), gRecorder.file);
        std::fflush(gRecorder.file);
    }
    gRecorder.inner = &configuredBackend();
    gRecorder.on = true;
    useBackend(kRecordingBackend);
    // The clocks' values are the machine's; the tools measure a session from here.
    record({TapeNote, kTapeNoteClockStart, static_cast<int64_t>(inner().performanceCounter())});
    return true;
}

void finishTape() {
    flushHeld();
    if (!gRecorder.file) return;
    flushFile();
    std::fclose(gRecorder.file);
    gRecorder.file = nullptr;
}

std::string saveTapeSnapshot() {
    if (!gRecorder.on) return {};
    const std::string dir = configDirectory();
    for (int n = 1; n <= 9999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/plombira-%04d.tape", n);
        const std::string path = dir + name;
        if (std::filesystem::exists(path)) continue;
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return {};
        const std::string head = encodeHeader(gRecorder.header);
        // The session goes on, so the tape says that its end is where it was saved.
        std::string tail;
        ClockBase unused;
        encodeRecord(tail, unused, {TapeNote, kTapeNoteSaved, 0});
        bool ok = std::fwrite(head.data(), 1, head.size(), file) == head.size();
        ok = std::fwrite(gRecorder.body.data(), 1, gRecorder.body.size(), file) ==
                 gRecorder.body.size() &&
             ok;
        ok = std::fwrite(tail.data(), 1, tail.size(), file) == tail.size() && ok;
        ok = std::fclose(file) == 0 && ok;
        return ok ? path : std::string();
    }
    return {};
}

void startReplay(const Tape& tape, bool window, const long* passes, ReplayEnd atEnd) {
    gPlayer = Player{};
    gPlayer.passes = passes;
    gPlayer.atEnd = atEnd;
    gPlayer.saved = !tape.records.empty() && tape.records.back().tag == TapeNote &&
                    tape.records.back().a == kTapeNoteSaved;
    gPlayer.tape = tape;
    gPlayer.window = window;
    gPlayer.inner = window ? &windowBackend() : &kHeadlessBackend;
    gPlayer.on = true;
    useBackend(kReplayBackend);
}

bool tapeRecording() {
    return gRecorder.on;
}

bool tapeReplaying() {
    return gPlayer.on;
}

void noteOnTape(int kind, int value) {
    // take and repeatRead skip notes, so they do not disturb a replay. Going through record, a
    // note does end a run of squeezed clock reads.
    if (gRecorder.on) record({TapeNote, kind, value});
}

namespace tape {

// What the real window posts means nothing to the game, whose messages are on the tape; but
// closing the window of a replay ends it.
void takeWindowEvents() {
    shown().pumpEvents();
    if (gPlayer.window && queueHolds(MessageDestroy)) {
        std::fprintf(stderr, "plombira: replay stopped at %s\n", replayPosition().c_str());
        if (gPlayer.atEnd) gPlayer.atEnd(0);
        std::exit(0);
    }
    clearMessages();
}

bool replayPeek(int& result) {
    // False tells the caller that no replay is running and that result was not set.
    if (!gPlayer.on) return false;
    takeWindowEvents();
    result = static_cast<int>(take(TapePeek).a);
    return true;
}

bool replayGet(Message& out) {
    if (!gPlayer.on) return false;
    takeWindowEvents();
    const TapeRecord& r = take(TapeMessage);
    out.type = static_cast<int>(r.a);
    out.param = static_cast<int>(r.b);
    return true;
}

void recordPeek(int result) {
    if (!gRecorder.on) return;
    TapeRecord r{TapePeek, result};
    // Stamped through the inner backend, so the game's own sequence of counter reads stays as it
    // was.
    r.pump = inner().performanceCounter();
    record(r);
}

void recordGet(const Message& message) {
    if (!gRecorder.on) return;
    TapeRecord r{TapeMessage, message.type, message.param};
    r.pump = inner().performanceCounter();
    record(r);
    // F9 saves the session so far for a bug report; the game itself ignores the key.
    if (message.type == MessageKeyDown && message.param == kKeyF9) {
        // The key message was recorded just above, so the snapshot already contains it.
        const std::string path = saveTapeSnapshot();
        if (path.empty()) {
            logOnce("cannot save the tape in " + configDirectory());
        } else {
            std::fprintf(stderr, "plombira: tape saved to %s\n", path.c_str());
        }
    }
}

}  // namespace tape

}  // namespace platform
