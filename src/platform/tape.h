// The tape: every value the game reads across the platform boundary, in the order it reads
// them, so a session can be played again exactly on the headless backend.  Recording wraps the
// chosen backend's table; replay puts a table of its own in its place that answers from the
// tape.  docs/formats.md describes the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr int kTapeFormatVersion = 2;
constexpr int kTapeHashInterval = 60;  // a frame hash every this many presents

struct TapeHeader {
    int formatVersion = kTapeFormatVersion;
    int hashInterval = kTapeHashInterval;
    uint64_t dataHash = 0;
    std::string version;            // the program's version that recorded it
    std::vector<std::string> args;  // the command line after the program name
    std::string settings;           // the settings file as it was at start (empty: none)
};

enum TapeTag : uint8_t {
    TapeKey = 1,           // a = virtual key, b = the 16-bit key state read
    TapeCounter = 2,       // a = microsecond counter read
    TapeMillis = 3,        // a = millisecond clock read
    TapePeek = 4,          // a = peekMessage result (0 or 1), pump = clock at the look
    TapeMessage = 5,       // a = type, b = param taken by getMessage, pump = clock at the take
    TapeScriptedLeft = 6,  // a = scripted key events left
    TapeWindowExists = 7,  // a = 0 or 1
    TapeFrameHash = 8,     // a = present number (from 1), hash = of the presented pixels
    TapeNote = 9,          // a = note kind, b = value; written, never read back by the game
    TapeAudioDevice = 10,  // a = openAudioDevice result, b = sample rate, hash = channels
    TapeKeyChange = 11,    // as TapeKey, for a read that shows a press or a release since the
                           // previous read of that key; pump = the clock at the read
    TapeRepeat = 12,       // a = how many reads of clock b (a tag) give its previous value again
};

// Kinds of TapeNote.
constexpr int kTapeNoteStage = 1;       // a stage starts; value is its number
constexpr int kTapeNoteClockStart = 2;  // first on every tape: the microsecond clock then
constexpr int kTapeNoteSaved = 3;       // last on a tape saved with F9: the session went on

struct TapeRecord {
    TapeTag tag = TapeKey;
    int64_t a = 0;
    int64_t b = 0;
    uint64_t pump = 0;  // microsecond clock when messages were looked for (peek, message)
    uint64_t hash = 0;
};

struct Tape {
    TapeHeader header;
    std::vector<TapeRecord> records;
};

// Whole-file encoding and decoding.  decodeTape gives false and a one-line reason for a file
// that is not a tape, is of an unknown format version, or ends inside a record.
std::string encodeTape(const Tape& tape);
bool decodeTape(const std::string& bytes, Tape& out, std::string& error);
bool readTapeFile(const std::string& path, Tape& out, std::string& error);

// A hash of every file below the data root (names and bytes), so a tape is only replayed on
// the data it was recorded with.
uint64_t hashDataSet(const std::string& root);

// The pixel hash the tape keeps every kTapeHashInterval presents.
uint64_t hashFrame(const uint16_t* pixels, int width, int height, int pitch);

// Starts taping on top of the backend chosen by configure.  With a path the tape also goes to
// that file (written as it grows and completed by finishTape); without one it is only kept in
// memory for saveTapeSnapshot.  false when the file cannot be created.
bool startRecording(const std::string& path, const TapeHeader& header);
// Writes what is still buffered.  Safe to call when nothing is being taped.
void finishTape();
// Writes the session's tape so far as the next free plombira-NNNN.tape in the config
// directory; the path, or empty when nothing is taped or no name is free.
std::string saveTapeSnapshot();

// Replaces the chosen backend by one fed from `tape`.  The options stay the recorded ones (the
// game reads them); frames go nowhere, or with `window` to the SDL window at the recorded pace.
// `passes` is the game's count of idle passes (what --passes counts): a divergence names the
// pass it happened in.  `atEnd` ends the program when the replay stops before the game does,
// with exit code 0 at the end of a tape saved with F9 (the player went on playing after it) or
// when the window of a replay is closed, and 1 when the replay diverges.  It does not return.
using ReplayEnd = void (*)(int code);
void startReplay(const Tape& tape, bool window, const long* passes, ReplayEnd atEnd);

bool tapeRecording();
bool tapeReplaying();

// Leaves a note on the tape for the tools (the stages visited); nothing when not recording.
void noteOnTape(int kind, int value);

}  // namespace platform
