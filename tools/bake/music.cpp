#include "bake/music.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "bake/binary.h"
#include "bake/diagnostics.h"
#include "bake/sources.h"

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
bool parseNotes(const std::string& path, const Track& t, std::vector<Event>& events,
                long& endTick) {
    const std::string& s = t.notes;
    size_t i = 0;
    int octave = 4, length = 4, velocity = 96;
    long tick = 0;
    struct Repeat {
        size_t start;
        int remaining;
        bool counted;
    };
    std::vector<Repeat> repeats;
    long guard = 0;
    auto readInt = [&](int& out) {
        size_t start = i;
        while (i < s.size() && std::isdigit((unsigned char)s[i])) ++i;
        if (i == start) return false;
        out = std::atoi(s.substr(start, i - start).c_str());
        return true;
    };
    auto duration = [&]() {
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
    };
    auto failAt = [&](size_t at, const std::string& message) {
        diagnostics.error(path, lineOfNote(t, at), "track " + t.name + ": " + message);
        return false;
    };
    auto fail = [&](const std::string& message) { return failAt(i, message); };
    while (i < s.size()) {
        if (++guard > 500000) return fail("the score repeats too much");
        char c = char(std::tolower((unsigned char)s[i]));
        if (std::isspace((unsigned char)c) || c == '|') {
            ++i;
        } else if (c >= 'a' && c <= 'g') {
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
        } else if (c == 'r') {
            ++i;
            long d = duration();
            if (d < 0) return fail("rest lengths are 1 to 64");
            tick += d;
        } else if (c == 'o' || c == 'l' || c == 'v') {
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
        } else if (c == '>') {
            ++octave, ++i;
        } else if (c == '<') {
            --octave, ++i;
        } else if (c == '[') {
            if (repeats.size() > 8) return fail("repeats nest at most 8 deep");
            repeats.push_back({++i, 0, false});
        } else if (c == ']') {
            if (repeats.empty()) return fail("']' without '['");
            ++i;
            int times = 2;
            size_t numberAt = i;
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
                (void)numberAt;
            }
        } else {
            return fail(std::string("unexpected '") + s[i] + "' in the notes");
        }
    }
    if (!repeats.empty()) return failAt(repeats.back().start - 1, "'[' without ']'");
    endTick = std::max(endTick, tick);
    return true;
}

}  // namespace

bool buildMusic(const std::string& path, Outputs& outputs) {
    LineReader in(path);
    if (!in.open()) return false;
    std::string line, file;
    int tempo = 120;
    double loopBeat = -1;
    int loopLine = 0;
    std::vector<Track> tracks;
    auto fail = [&](const std::string& message) { in.fail(message); };
    while (in.next(line)) {
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);  // '#' sharps are written '+'
        std::istringstream ls(line);
        std::string op;
        if (!(ls >> op)) continue;
        if (op == "file") {
            ls >> file;
            if (!validDataName(file)) fail("file NAME.MSD (at most 13 characters)");
        } else if (op == "tempo") {
            if (!(ls >> tempo) || tempo < 20 || tempo > 400) fail("tempo 20 to 400 beats a minute");
        } else if (op == "loop") {
            loopLine = in.line;
            if (!(ls >> loopBeat) || loopBeat < 0) fail("loop BEAT (quarter notes from the start)");
        } else if (op == "track") {
            Track t;
            t.line = in.line;
            ls >> t.name;
            std::string key;
            while (ls >> key) {
                int v = -1;
                if (!(ls >> v)) {
                    fail("track NAME then pairs: channel N, program N, volume N, pan N");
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
                    fail("'" + key + " " + std::to_string(v) +
                         "': channel 1-16, program 1-128, volume and pan 0-127");
            }
            if (t.name.empty()) fail("a track needs a name");
            tracks.push_back(t);
        } else if (!tracks.empty() && (op[0] != '#')) {
            Track& t = tracks.back();
            t.noteLines.emplace_back(t.notes.size(), in.line);
            t.notes += line + " ";
        } else {
            fail("unknown line '" + op + "' (file, tempo, loop, track, then note lines)");
        }
    }
    if (file.empty()) in.failAt(1, "the score needs a 'file NAME.MSD' line");
    if (tracks.empty() || tracks.size() > 15) in.failAt(1, "a score has 1 to 15 tracks");
    if (!in.ok) return false;

    std::vector<std::vector<Event>> trackEvents(tracks.size());
    long endTick = 0;
    for (size_t k = 0; k < tracks.size(); ++k) {
        const Track& t = tracks[k];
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
        trackEvents[k].push_back({0, -3, name});
        trackEvents[k].push_back({0, -2, program});
        trackEvents[k].push_back({0, -1, volume});
        trackEvents[k].push_back({0, -1, pan});
        if (!parseNotes(path, t, trackEvents[k], endTick)) return false;
    }
    // End every track on the same whole bar so the piece loops in time.
    long bar = 4L * kTicksPerQuarter;
    endTick = (endTick + bar - 1) / bar * bar;

    std::vector<Event> conductor;
    uint32_t microsPerQuarter = uint32_t(60000000 / tempo);
    std::string setTempo = "\xFF\x51\x03";
    setTempo += char(microsPerQuarter >> 16);
    setTempo += char(microsPerQuarter >> 8);
    setTempo += char(microsPerQuarter);
    conductor.push_back({0, 0, setTempo});
    conductor.push_back({0, 1, std::string("\xFF\x58\x04\x04\x02\x18\x08", 7)});
    if (loopBeat >= 0) {
        if (loopBeat * kTicksPerQuarter >= double(endTick)) {
            diagnostics.error(path, loopLine, "the loop point lies after the end of the piece");
            return false;
        }
        long at = long(loopBeat * kTicksPerQuarter);
        std::string marker = "\xFF\x06";
        appendVarLen(marker, 9);
        marker += "loopStart";
        conductor.push_back({at, 2, marker});
        // Controller 111 is the loop-start mark many MIDI players understand.
        for (const Track& t : tracks) {
            std::string cc;
            cc += char(0xB0 | t.channel);
            cc += char(111);
            cc += char(0);
            conductor.push_back({at, 3, cc});
        }
    }

    std::string midi;
    std::string header;
    header += '\0';
    header += char(1);  // format 1
    header += '\0';
    header += char(tracks.size() + 1);
    header += char(kTicksPerQuarter >> 8);
    header += char(kTicksPerQuarter & 0xFF);
    midi += chunk("MThd", header);
    midi += trackChunk(conductor, endTick);
    for (auto& ev : trackEvents) midi += trackChunk(ev, endTick);
    outputs.push_back({"music/" + file, midi});
    return true;
}
