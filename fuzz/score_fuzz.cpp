// Scores come from content authors: any text must become a well-formed MIDI file (chunks that
// add up, events whose data bytes are data bytes, every track closed) or stop with a report.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bake/music.h"
#include "bake_fuzz.h"

namespace {

uint32_t bigEndian(const std::string& b, size_t at) {
    if (at + 4 > b.size()) __builtin_trap();
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 |
           uint32_t(uint8_t(b[at + 2])) << 8 | uint8_t(b[at + 3]);
}

uint8_t byteAt(const std::string& b, size_t at, size_t end) {
    if (at >= end) __builtin_trap();
    return uint8_t(b[at]);
}

uint32_t varLen(const std::string& b, size_t& at, size_t end) {
    uint32_t v = 0;
    for (int n = 0; n < 4; ++n) {
        uint8_t c = byteAt(b, at++, end);
        v = v << 7 | (c & 0x7F);
        if (!(c & 0x80)) return v;
    }
    __builtin_trap();  // a variable-length number has at most four bytes
}

// One track chunk's events, from `at` to `end`: the last one must close the track.
void checkTrack(const std::string& b, size_t at, size_t end) {
    bool closed = false;
    while (at < end) {
        if (closed) __builtin_trap();  // nothing after the end of the track
        varLen(b, at, end);
        uint8_t status = byteAt(b, at++, end);
        if (status == 0xFF) {
            uint8_t type = byteAt(b, at++, end);
            uint32_t length = varLen(b, at, end);
            if (length > end - at) __builtin_trap();
            at += length;
            closed = type == 0x2F;
            continue;
        }
        if (status < 0x80 || status >= 0xF0) __builtin_trap();
        int dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        for (int i = 0; i < dataBytes; ++i)
            if (byteAt(b, at++, end) >= 0x80) __builtin_trap();
    }
    if (!closed) __builtin_trap();
}

void checkMidi(const std::string& b) {
    if (b.compare(0, 4, "MThd") != 0 || bigEndian(b, 4) != 6 || b.size() < 14) __builtin_trap();
    size_t tracks = size_t(uint8_t(b[10])) << 8 | uint8_t(b[11]);
    if (tracks < 2 || tracks > 16) __builtin_trap();
    size_t at = 14;
    for (size_t t = 0; t < tracks; ++t) {
        if (b.compare(at, 4, "MTrk") != 0) __builtin_trap();
        uint32_t length = bigEndian(b, at + 4);
        if (length > b.size() - at - 8) __builtin_trap();
        checkTrack(b, at + 8, at + 8 + length);
        at += 8 + length;
    }
    if (at != b.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bakefuzz::beginRun();
    const std::string path = bakefuzz::writeSource("x.score", data, size);
    Outputs outputs;
    const bool built = buildMusic(path, outputs);
    if (built != (diagnostics.errorCount == 0)) __builtin_trap();  // refused if and only if told
    if (!built) {
        if (!outputs.empty()) __builtin_trap();
        return 0;
    }
    if (outputs.size() != 1 || outputs[0].path.compare(0, 6, "music/") != 0) __builtin_trap();
    checkMidi(outputs[0].bytes);
    return 0;
}
