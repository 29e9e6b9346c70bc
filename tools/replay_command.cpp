// plombira-tool replay info FILE [--json]: what a tape holds, and its key presses as an input
// file for the headless backend, so a recorded session becomes a test.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands.h"
#include "common/json.h"
#include "inspect_support.h"
#include "platform/tape.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: plombira-tool replay info FILE [--json]\n");
    return 2;
}

// The keys an input file can name.
const char* keyName(int64_t virtualKey) {
    switch (virtualKey) {
        case 0x26:
            return "UP";
        case 0x28:
            return "DOWN";
        case 0x25:
            return "LEFT";
        case 0x27:
            return "RIGHT";
        case 0x0D:
            return "RETURN";
        case 0x20:
            return "SPACE";
        case 0x11:
            return "CONTROL";
        case 0x12:
            return "MENU";
        case 0x1B:
            return "ESCAPE";
        case 0x09:
            return "TAB";
        default:
            return nullptr;
    }
}

struct Summary {
    uint64_t lastClockUs = 0;
    int64_t presents = 0;  // up to the last frame hash
    std::vector<int64_t> stages;
    std::vector<std::string> input;
};

// Key events are not on the tape, only what the game saw of them: a key state read that shows
// a change since the previous read of that key, with the clock at that read.  A backend
// applies its events at such reads, so an event at that millisecond comes in at the same one.
Summary summarise(const platform::Tape& tape) {
    Summary s;
    bool down[256] = {};
    uint64_t at = 0;
    uint64_t start = 0;
    auto emit = [&](int64_t key, bool isDown) {
        const char* name = keyName(key);
        if (!name) return;
        s.input.push_back(std::to_string((at - start) / 1000) + " " + name +
                          (isDown ? " down" : " up"));
    };
    // The session lasts until the last time the game read the microsecond counter or looked
    // at its messages (a screen waiting for a key only looks).  The millisecond clock is left
    // out: it wraps, and the counter is read around it anyway.
    auto clockAt = [&s](uint64_t us) { s.lastClockUs = std::max(s.lastClockUs, us); };
    for (const platform::TapeRecord& r : tape.records) {
        switch (r.tag) {
            case platform::TapeCounter:
                clockAt(static_cast<uint64_t>(r.a));
                break;
            case platform::TapePeek:
            case platform::TapeMessage:
                clockAt(r.pump);
                break;
            case platform::TapeFrameHash:
                s.presents = r.a;
                break;
            case platform::TapeNote:
                if (r.a == platform::kTapeNoteStage) s.stages.push_back(r.b);
                if (r.a == platform::kTapeNoteClockStart) start = static_cast<uint64_t>(r.b);
                break;
            case platform::TapeKeyChange: {
                clockAt(r.pump);
                if (r.a < 0 || r.a > 255) break;
                at = r.pump;
                const bool now = (r.b & 0x8000) != 0;
                const bool pressed = (r.b & 1) != 0;
                bool& was = down[r.a];
                if (!was) {
                    // Up before: down now, or pressed and let go again in between.
                    if (now || pressed) emit(r.a, true);
                    if (!now && pressed) emit(r.a, false);
                } else {
                    // Down before: let go and pressed again in between, or let go.
                    if (pressed) {
                        emit(r.a, false);
                        emit(r.a, true);
                    }
                    if (!now) emit(r.a, false);
                }
                was = now;
                break;
            }
            default:
                break;
        }
    }
    s.lastClockUs = s.lastClockUs > start ? s.lastClockUs - start : 0;
    return s;
}

}  // namespace

int runReplayCommand(int argc, char** argv) {
    const char* path = nullptr;
    bool json = false;
    if (!inspect::infoArguments(argc, argv, path, json)) return usage();

    platform::Tape tape;
    std::string error;
    if (!platform::readTapeFile(path, tape, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const Summary s = summarise(tape);
    char hash[24];
    std::snprintf(hash, sizeof hash, "%016" PRIx64, tape.header.dataHash);
    const int64_t durationMs = static_cast<int64_t>(s.lastClockUs / 1000);

    if (json) {
        JsonWriter w;
        w.beginObject()
            .field("format", tape.header.formatVersion)
            .field("version", tape.header.version)
            .field("dataHash", std::string(hash))
            .field("hashInterval", tape.header.hashInterval);
        w.key("args").beginArray();
        for (const std::string& arg : tape.header.args) w.value(arg);
        w.endArray();
        w.field("records", static_cast<int64_t>(tape.records.size()))
            .field("durationMs", durationMs)
            .field("frames", s.presents);
        w.key("stages").beginArray();
        for (int64_t stage : s.stages) w.value(stage);
        w.endArray();
        w.key("input").beginArray();
        for (const std::string& line : s.input) w.value(line);
        w.endArray();
        w.endObject();
        std::printf("%s\n", w.str().c_str());
        return 0;
    }
    std::printf("tape format %d, version %s, data %s\n", tape.header.formatVersion,
                tape.header.version.c_str(), hash);
    std::printf("%lld ms, %zu records, stages:", static_cast<long long>(durationMs),
                tape.records.size());
    for (int64_t stage : s.stages) std::printf(" %lld", static_cast<long long>(stage));
    std::printf("\n");
    for (const std::string& line : s.input) std::printf("%s\n", line.c_str());
    return 0;
}
