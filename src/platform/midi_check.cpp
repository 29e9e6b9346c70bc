/*
 * Walks a Standard MIDI File held in memory and returns the first fault it meets as text, or an
 * empty string. midiFault checks the header, then steps from chunk to chunk and hands the bounds
 * of each track to trackFault, which decodes the events through varLength. The read position only
 * moves forward, and lengths taken from the file are compared with the bytes left before they are
 * used.
 */
#include "platform/midi_check.h"

#include <cstdint>

namespace {

// Reads n bytes, highest first: 01 E0 gives 480. It checks no bounds, so the caller must know that
// the bytes exist.
uint32_t be(const std::string& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | uint8_t(b[at + size_t(i)]);
    return v;
}

// A variable-length number; false when it runs past `end` or is longer than four bytes.
bool varLength(const std::string& b, size_t& at, size_t end, uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
        if (at >= end) return false;
        uint8_t c = uint8_t(b[at++]);
        // Seven bits a byte, high bit set while more follow: 81 48 gives 1 * 128 + 72 = 200.
        v = (v << 7) | (c & 0x7F);
        if (!(c & 0x80)) return true;
    }
    return false;
}

// The track's events from `at` to `end`; the fault, or empty.
std::string trackFault(const std::string& b, size_t at, size_t end, long& ticks, long& messages) {
    uint8_t status = 0;
    long tick = 0;
    bool ended = false;
    while (at < end && !ended) {
        uint32_t delta = 0, length = 0;
        if (!varLength(b, at, end, delta)) return "a delta time runs past the track";
        tick += long(delta);
        if (at >= end) return "an event runs past the track";
        uint8_t c = uint8_t(b[at]);
        if (c & 0x80) {
            ++at;
            // Only channel statuses are remembered, for later events that leave their status byte
            // out.
            if (c < 0xF0) status = c;
        } else if (!status) {
            return "a data byte without a status byte";
        } else {
            // Running status: `at` stays put, because this byte is already the first data byte.
            c = status;
        }
        if (c == 0xFF) {
            if (at >= end) return "a meta event runs past the track";
            const uint8_t type = uint8_t(b[at++]);
            if (!varLength(b, at, end, length) || length > end - at)
                return "a meta event runs past the track";
            at += length;
            // End of track stops the loop, so bytes left in the chunk after it are not examined.
            ended = type == 0x2F;
        } else if (c == 0xF0 || c == 0xF7) {
            if (!varLength(b, at, end, length) || length > end - at)
                return "a system exclusive message runs past the track";
            at += length;
            ++messages;
        } else if (c >= 0xF0) {
            return "a system message that has no place in a file";
        } else {
            // Program change (Cx) and channel pressure (Dx) carry one data byte, other channel
            // messages two.
            const size_t data = (c & 0xF0) == 0xC0 || (c & 0xF0) == 0xD0 ? 1 : 2;
            if (data > end - at) return "a channel message runs past the track";
            for (size_t i = 0; i < data; ++i)
                if (uint8_t(b[at + i]) & 0x80) return "a channel message is cut short";
            at += data;
            ++messages;
        }
    }
    if (!ended) return "the track has no end-of-track event";
    if (tick > ticks) ticks = tick;
    return "";
}

}  // namespace

std::string midiFault(const std::string& b, long& ticks, long* messages) {
    ticks = 0;
    long counted = 0;
    if (messages) *messages = 0;
    if (b.size() < 14 || b.compare(0, 4, "MThd") != 0) return "not a MIDI file (no MThd header)";
    const uint32_t headerSize = be(b, 4, 4);
    // The size check above keeps this subtraction from wrapping.
    if (headerSize < 6 || headerSize > b.size() - 8) return "the MThd header is cut short";
    const uint32_t format = be(b, 8, 2), tracks = be(b, 10, 2), division = be(b, 12, 2);
    if (format > 2) return "MIDI format " + std::to_string(format) + " (only 0, 1 and 2 exist)";
    if (tracks == 0) return "the header announces no track";
    if (format == 0 && tracks != 1) return "a format 0 file has one track";
    if (division == 0) return "a time division of 0";
    // FluidSynth's player refuses SMPTE timing (frames a second): such a piece would be silence.
    if (division & 0x8000)
        return "SMPTE time division (frames a second); only ticks per quarter note are played";
    size_t at = 8 + headerSize;
    uint32_t found = 0;
    while (found < tracks && at + 8 <= b.size()) {
        const uint32_t size = be(b, at + 4, 4);
        const bool isTrack = b.compare(at, 4, "MTrk") == 0;
        at += 8;
        if (size > b.size() - at) {
            if (isTrack)
                return "track " + std::to_string(found + 1) + " runs past the end of the file";
            // A foreign chunk that overruns the file ends the walk; the track count below then
            // reports the shortage.
            break;
        }
        if (isTrack) {
            std::string fault = trackFault(b, at, at + size, ticks, counted);
            if (!fault.empty()) return "track " + std::to_string(found + 1) + ": " + fault;
            ++found;
        }
        at += size;
    }
    if (found < tracks)
        return "the header announces " + std::to_string(tracks) + " tracks but the file holds " +
               std::to_string(found);
    // Set only on success; after a fault the caller reads 0 here, while `ticks` may already hold
    // an earlier track's length.
    if (messages) *messages = counted;
    return "";
}
