#include "bake/music.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <sstream>
#include <vector>

#include "bake/binary.h"
#include "bake/diagnostics.h"
#include "bake/sources.h"
#include "platform/midi_check.h"
#include "platform/synth.h"

namespace {

constexpr int kTicksPerQuarter = 480;

struct Event {
    long tick;
    int order;  // note-offs before note-ons at the same tick
    std::string bytes;
};

struct Track {
    std::string name;
    int channel = 0;  // 0-based
    int program = 0;
    int volume = 100;
    int pan = 64;
    std::string notes;
    int line = 0;
    std::vector<std::pair<size_t, int>> noteLines;  // where each source line starts in `notes`
};

// The source line of the character at `at` of a track's notes.
int lineOfNote(const Track& t, size_t at) {
    int line = t.line;
    for (const auto& [start, n] : t.noteLines)
        if (start <= at) line = n;
    return line;
}

void appendVarLen(std::string& out, uint32_t v) {
    char buf[5];
    int n = 0;
    buf[n++] = char(v & 0x7F);
    while ((v >>= 7) != 0) buf[n++] = char(0x80 | (v & 0x7F));
    while (n > 0) out += buf[--n];
}

void appendU32Big(std::string& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out += char((v >> (8 * i)) & 0xFF);
}

std::string chunk(const char* id, const std::string& body) {
    std::string out(id, 4);
    appendU32Big(out, uint32_t(body.size()));
    return out + body;
}

std::string trackChunk(std::vector<Event> events, long endTick) {
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::string body;
    long now = 0;
    for (const Event& e : events) {
        appendVarLen(body, uint32_t(e.tick - now));
        now = e.tick;
        body += e.bytes;
    }
    appendVarLen(body, uint32_t(std::max(0L, endTick - now)));
    body += "\xFF\x2F";
    body += '\0';
    return chunk("MTrk", body);
}

// Music macro notation: c d e f g a b (+ or # sharp, - flat), then an optional length (1, 2,
// 4, 8, 16, 32) and dots; r rest; oN octave; > and < octave up and down; lN default length;
// vN velocity; [ ... ]N repeats; | is a bar line and ignored.
struct NoteParser {
    NoteParser(const std::string& p, const Track& tr, std::vector<Event>& e)
        : path(p), t(tr), events(e), s(tr.notes) {}

    const std::string& path;
    const Track& t;
    std::vector<Event>& events;
    const std::string& s;
    size_t i = 0;
    int octave = 4, length = 4, velocity = 96;
    long tick = 0;
    struct Repeat {
        size_t start;
        int remaining;
        bool counted;
    };
    std::vector<Repeat> repeats;

    // A run of digits.  One too large for an int reads as INT_MAX, outside every range, so
    // that it is refused rather than wrapped round into one.
    bool readInt(int& out) {
        size_t start = i;
        long value = 0;
        for (; i < s.size() && std::isdigit((unsigned char)s[i]); ++i)
            value = std::min<long>(value * 10 + (s[i] - '0'), INT_MAX);
        if (i == start) return false;
        out = int(value);
        return true;
    }
    // The length in ticks of the note or rest whose letter was just read; -1 when it is not
    // one of the lengths.
    long duration() {
        int len = length;
        int parsed;
        if (readInt(parsed)) len = parsed;
        if (len < 1 || len > 64) return -1L;
        long d = 4L * kTicksPerQuarter / len;
        long add = d / 2;
        while (i < s.size() && s[i] == '.') {
            d += add;
            add /= 2;
            ++i;
        }
        return d;
    }
    bool failAt(size_t at, const std::string& message) {
        diagnostics.error(path, lineOfNote(t, at), "track " + t.name + ": " + message);
        return false;
    }
    bool fail(const std::string& message) { return failAt(i, message); }

    bool note(char c);
    bool rest();
    bool setting(char c);
    bool closeRepeat();
    bool step();
    bool parse(long& endTick);
};

bool NoteParser::note(char c) {
    static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
    int key = base[c - 'a'] + 12 * (octave + 1);
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '#'))
        ++key, ++i;
    else if (i < s.size() && s[i] == '-')
        --key, ++i;
    long d = duration();
    if (d < 0) return fail("note lengths are 1 to 64");
    if (key < 0 || key > 127) return fail("note outside the MIDI range");
    std::string on, off;
    on += char(0x90 | t.channel);
    on += char(key);
    on += char(velocity);
    off += char(0x80 | t.channel);
    off += char(key);
    off += char(0);
    long gate = std::max(1L, d * 9 / 10);  // a little air between notes
    events.push_back({tick, 1, on});
    events.push_back({tick + gate, 0, off});
    tick += d;
    return true;
}

bool NoteParser::rest() {
    ++i;
    long d = duration();
    if (d < 0) return fail("rest lengths are 1 to 64");
    tick += d;
    return true;
}

// oN, lN or vN
bool NoteParser::setting(char c) {
    ++i;
    int v;
    if (!readInt(v)) return fail(std::string("'") + c + "' needs a number");
    if (c == 'o') {
        if (v > 9) return fail("octaves are 0 to 9");
        octave = v;
    } else if (c == 'l') {
        if (v < 1 || v > 64) return fail("lengths are 1 to 64");
        length = v;
    } else {
        if (v > 127) return fail("velocities are 0 to 127");
        velocity = v;
    }
    return true;
}

// ]N: back to the repeat's start until it has played N times (twice without a number).
bool NoteParser::closeRepeat() {
    if (repeats.empty()) return fail("']' without '['");
    ++i;
    int times = 2;
    readInt(times);
    Repeat& r = repeats.back();
    if (!r.counted) {
        r.remaining = times - 1;
        r.counted = true;
    }
    if (r.remaining > 0) {
        --r.remaining;
        i = r.start;
    } else {
        repeats.pop_back();
    }
    return true;
}

// One character of the notes and what it starts.
bool NoteParser::step() {
    char c = char(std::tolower((unsigned char)s[i]));
    if (std::isspace((unsigned char)c) || c == '|') {
        ++i;
    } else if (c >= 'a' && c <= 'g') {
        return note(c);
    } else if (c == 'r') {
        return rest();
    } else if (c == 'o' || c == 'l' || c == 'v') {
        return setting(c);
    } else if (c == '>') {
        ++octave, ++i;
    } else if (c == '<') {
        --octave, ++i;
    } else if (c == '[') {
        if (repeats.size() > 8) return fail("repeats nest at most 8 deep");
        repeats.push_back({++i, 0, false});
    } else if (c == ']') {
        return closeRepeat();
    } else {
        return fail(std::string("unexpected '") + s[i] + "' in the notes");
    }
    return true;
}

bool NoteParser::parse(long& endTick) {
    long guard = 0;
    while (i < s.size()) {
        if (++guard > 500000) return fail("the score repeats too much");
        if (!step()) return false;
    }
    if (!repeats.empty()) return failAt(repeats.back().start - 1, "'[' without ']'");
    endTick = std::max(endTick, tick);
    return true;
}

// A whole score as read from its lines.
struct Score {
    std::string file;
    int tempo = 120;
    double loopBeat = -1;
    int loopLine = 0;
    std::vector<Track> tracks;
    std::string midi;  // a MIDI file taken as it is, in place of tracks
    int midiLine = 0;
};

using ScoreLine = void (*)(LineReader&, std::istringstream& rest, Score&);

void readFileLine(LineReader& in, std::istringstream& ls, Score& score) {
    ls >> score.file;
    if (!validDataName(score.file)) in.fail("file NAME.MSD (at most 13 characters)");
}

void readTempoLine(LineReader& in, std::istringstream& ls, Score& score) {
    if (!(ls >> score.tempo) || score.tempo < 20 || score.tempo > 400)
        in.fail("tempo 20 to 400 beats a minute");
}

void readLoopLine(LineReader& in, std::istringstream& ls, Score& score) {
    score.loopLine = in.line;
    if (!(ls >> score.loopBeat) || score.loopBeat < 0)
        in.fail("loop BEAT (quarter notes from the start)");
}

// track NAME then pairs: channel N, program N, volume N, pan N
void readTrackLine(LineReader& in, std::istringstream& ls, Score& score) {
    Track t;
    t.line = in.line;
    ls >> t.name;
    std::string key;
    while (ls >> key) {
        int v = -1;
        if (!(ls >> v)) {
            in.fail("track NAME then pairs: channel N, program N, volume N, pan N");
            break;
        }
        if (key == "channel" && v >= 1 && v <= 16)
            t.channel = v - 1;
        else if (key == "program" && v >= 1 && v <= 128)
            t.program = v - 1;
        else if (key == "volume" && v >= 0 && v <= 127)
            t.volume = v;
        else if (key == "pan" && v >= 0 && v <= 127)
            t.pan = v;
        else
            in.fail("'" + key + " " + std::to_string(v) +
                    "': channel 1-16, program 1-128, volume and pan 0-127");
    }
    if (t.name.empty()) in.fail("a track needs a name");
    score.tracks.push_back(t);
}

void readMidiLine(LineReader& in, std::istringstream& ls, Score& score) {
    score.midiLine = in.line;
    if (!(ls >> score.midi)) in.fail("midi FILE.mid");
}

const std::pair<const char*, ScoreLine> kScoreLines[] = {
    {"file", readFileLine}, {"midi", readMidiLine},   {"tempo", readTempoLine},
    {"loop", readLoopLine}, {"track", readTrackLine},
};

// Any other line after a track holds more of its notes.
void readScoreLine(LineReader& in, std::string line, Score& score) {
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);  // '#' sharps are written '+'
    std::istringstream ls(line);
    std::string op;
    if (!(ls >> op)) return;
    for (const auto& [name, read] : kScoreLines)
        if (op == name) return read(in, ls, score);
    if (score.tracks.empty()) {
        in.fail("unknown line '" + op + "' (file, tempo, loop, track, then note lines)");
        return;
    }
    Track& t = score.tracks.back();
    t.noteLines.emplace_back(t.notes.size(), in.line);
    t.notes += line + " ";
}

bool readScore(LineReader& in, Score& score) {
    std::string line;
    while (in.next(line)) readScoreLine(in, line, score);
    if (score.file.empty()) in.failAt(1, "the score needs a 'file NAME.MSD' line");
    if (!score.midi.empty()) {
        if (!score.tracks.empty()) in.failAt(score.midiLine, "a score has tracks or a 'midi' line");
    } else if (score.tracks.empty() || score.tracks.size() > 15) {
        in.failAt(1, "a score has 1 to 15 tracks");
    }
    return in.ok;
}

// A track's name, instrument, volume and pan, ahead of its notes at tick 0.
std::vector<Event> trackSetup(const Track& t) {
    std::string program, volume, pan, name = "\xFF\x03";
    program += char(0xC0 | t.channel);
    program += char(t.program);
    volume += char(0xB0 | t.channel);
    volume += char(7);
    volume += char(t.volume);
    pan += char(0xB0 | t.channel);
    pan += char(10);
    pan += char(t.pan);
    appendVarLen(name, uint32_t(t.name.size()));
    name += t.name;
    return {{0, -3, name}, {0, -2, program}, {0, -1, volume}, {0, -1, pan}};
}

// The first track: tempo, 4/4 time and the loop point.  false after a report when the loop
// point lies after the end.
bool conductorTrack(const std::string& path, const Score& score, long endTick,
                    std::vector<Event>& conductor) {
    uint32_t microsPerQuarter = uint32_t(60000000 / score.tempo);
    std::string setTempo = "\xFF\x51\x03";
    setTempo += char(microsPerQuarter >> 16);
    setTempo += char(microsPerQuarter >> 8);
    setTempo += char(microsPerQuarter);
    conductor.push_back({0, 0, setTempo});
    conductor.push_back({0, 1, std::string("\xFF\x58\x04\x04\x02\x18\x08", 7)});
    if (score.loopBeat < 0) return true;
    if (score.loopBeat * kTicksPerQuarter >= double(endTick)) {
        diagnostics.error(path, score.loopLine, "the loop point lies after the end of the piece");
        return false;
    }
    long at = long(score.loopBeat * kTicksPerQuarter);
    std::string marker = "\xFF\x06";
    appendVarLen(marker, 9);
    marker += "loopStart";
    conductor.push_back({at, 2, marker});
    // Controller 111 is the loop-start mark many MIDI players understand.
    for (const Track& t : score.tracks) {
        std::string cc;
        cc += char(0xB0 | t.channel);
        cc += char(111);
        cc += char(0);
        conductor.push_back({at, 3, cc});
    }
    return true;
}

std::string midiFile(const std::vector<Event>& conductor,
                     const std::vector<std::vector<Event>>& trackEvents, long endTick) {
    std::string midi;
    std::string header;
    header += '\0';
    header += char(1);  // format 1
    header += '\0';
    header += char(trackEvents.size() + 1);
    header += char(kTicksPerQuarter >> 8);
    header += char(kTicksPerQuarter & 0xFF);
    midi += chunk("MThd", header);
    midi += trackChunk(conductor, endTick);
    for (auto& ev : trackEvents) midi += trackChunk(ev, endTick);
    return midi;
}

// A MIDI file read and checked; faults are reported at `line` of `from` (0: the file itself).
bool checkedMidi(const std::string& file, const std::string& shown, std::string& bytes,
                 const std::string& from, int line) {
    if (!readSource(file, bytes)) {
        diagnostics.error(from, line, "cannot read " + file);
        return false;
    }
    long ticks = 0;
    const std::string fault = midiFault(bytes, ticks);
    if (fault.empty()) return true;
    diagnostics.error(from, line, line ? shown + ": " + fault : fault);
    return false;
}

}  // namespace

bool buildMidi(const std::string& path, Outputs& outputs) {
    // Only the pieces in a music directory are data of their own; a MIDI file elsewhere is
    // there for a score's `midi` line, and building it as well would put it in twice.
    size_t slash = path.find_last_of('/');
    const std::string dir = path.substr(0, slash == std::string::npos ? 0 : slash);
    if (dir != "music" && (dir.size() < 6 || dir.compare(dir.size() - 6, 6, "/music") != 0))
        return true;
    std::string bytes;
    if (!checkedMidi(path, path, bytes, path, 0)) return false;
    // The piece keeps its name, upper-cased as the game's data names are, with the music suffix.
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    name = name.substr(0, name.size() - 4);
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (!validDataName(name + ".MSD")) {
        diagnostics.error(path, 0, "the piece would be " + name + ".MSD: at most 13 characters");
        return false;
    }
    outputs.push_back({"music/" + name + ".MSD", bytes});
    return true;
}

bool buildMusic(const std::string& path, Outputs& outputs) {
    LineReader in(path);
    if (!in.open()) return false;
    Score score;
    if (!readScore(in, score)) return false;
    if (!score.midi.empty()) {
        std::string bytes;
        std::string file;
        if (!relativeTo(path, score.midiLine, score.midi, file) ||
            !checkedMidi(file, score.midi, bytes, path, score.midiLine))
            return false;
        outputs.push_back({"music/" + score.file, bytes});
        return true;
    }

    std::vector<std::vector<Event>> trackEvents;
    long endTick = 0;
    for (const Track& t : score.tracks) {
        trackEvents.push_back(trackSetup(t));
        if (!NoteParser(path, t, trackEvents.back()).parse(endTick)) return false;
    }
    // End every track on the same whole bar so the piece loops in time.
    long bar = 4L * kTicksPerQuarter;
    endTick = (endTick + bar - 1) / bar * bar;

    std::vector<Event> conductor;
    if (!conductorTrack(path, score, endTick, conductor)) return false;
    outputs.push_back({"music/" + score.file, midiFile(conductor, trackEvents, endTick)});
    return true;
}

namespace {

// libsndfile writes through these into a string, so no temporary file is needed.
struct MemoryFile {
    std::string bytes;
    sf_count_t at = 0;
};

sf_count_t memoryLength(void* user) {
    return sf_count_t(static_cast<MemoryFile*>(user)->bytes.size());
}
sf_count_t memorySeek(sf_count_t offset, int whence, void* user) {
    MemoryFile& f = *static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? f.at
                                                 : sf_count_t(f.bytes.size());
    f.at = std::max<sf_count_t>(0, base + offset);
    return f.at;
}
sf_count_t memoryRead(void* out, sf_count_t count, void* user) {
    MemoryFile& f = *static_cast<MemoryFile*>(user);
    const sf_count_t n = std::clamp<sf_count_t>(sf_count_t(f.bytes.size()) - f.at, 0, count);
    std::copy_n(f.bytes.data() + f.at, n, static_cast<char*>(out));
    f.at += n;
    return n;
}
sf_count_t memoryWrite(const void* in, sf_count_t count, void* user) {
    MemoryFile& f = *static_cast<MemoryFile*>(user);
    if (f.at + count > sf_count_t(f.bytes.size())) f.bytes.resize(size_t(f.at + count));
    std::copy_n(static_cast<const char*>(in), count, f.bytes.data() + f.at);
    f.at += count;
    return count;
}
sf_count_t memoryTell(void* user) {
    return static_cast<MemoryFile*>(user)->at;
}

constexpr int kRecordingRate = 44100;
// The mixer asks the synthesiser for blocks of this many frames, so the end is heard at the
// same block as in the game.
constexpr int kRecordingBlock = 512;
// No piece of the game is near this long; a piece that never ends is refused before it.
constexpr long kLongestRecordingFrames = 30L * 60 * kRecordingRate;

}  // namespace

bool recordMusic(const std::string& midi, const std::string& soundfont, std::string& ogg,
                 std::string& error) {
    platform::Synth* synth = platform::openSynth(soundfont, kRecordingRate);
    if (!synth) {
        error = "cannot load the soundfont " + soundfont;
        return false;
    }
    std::vector<float> samples;
    bool ended = false;
    if (platform::synthStart(synth, midi)) {
        std::vector<int32_t> block(kRecordingBlock * 2);
        while (!ended && long(samples.size() / 2) < kLongestRecordingFrames) {
            std::fill(block.begin(), block.end(), 0);
            ended = platform::synthRender(synth, block.data(), kRecordingBlock) != 0;
            // Back to the synthesiser's own level, which the browser's player adds as it does.
            for (int32_t v : block) samples.push_back(float(v) / 32767.0f);
        }
    }
    platform::closeSynth(synth);
    if (!ended) {
        error = "the piece does not play to an end";
        return false;
    }
    SF_INFO info{};
    info.samplerate = kRecordingRate;
    info.channels = 2;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SF_VIRTUAL_IO io{memoryLength, memorySeek, memoryRead, memoryWrite, memoryTell};
    MemoryFile file;
    SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!out) {
        error = std::string("cannot encode the recording: ") + sf_strerror(nullptr);
        return false;
    }
    // 0.4 is about 128 kbit/s for this music: every piece together stays a few megabytes.
    double quality = 0.4;
    sf_command(out, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    const sf_count_t frames = sf_count_t(samples.size() / 2);
    const bool written = sf_writef_float(out, samples.data(), frames) == frames;
    sf_close(out);
    if (!written) {
        error = "cannot encode the recording";
        return false;
    }
    ogg = std::move(file.bytes);
    return true;
}
