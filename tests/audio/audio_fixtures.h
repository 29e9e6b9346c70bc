// Small wave and MIDI files built in memory for the audio tests and the audio benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audiofixture {

inline std::string le32(uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
inline std::string le16(uint16_t v) { return std::string{char(v), char(v >> 8)}; }
inline std::string be32(uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A RIFF chunk, padded to an even length unless `pad` is false.
inline std::string chunk(const std::string& id, const std::string& body, bool pad = true) {
    std::string c = id + le32(uint32_t(body.size())) + body;
    if (pad && (body.size() & 1)) c.push_back('\0');
    return c;
}

inline std::string riff(const std::string& chunks) {
    return "RIFF" + le32(uint32_t(4 + chunks.size())) + "WAVE" + chunks;
}

// The body of a "fmt " chunk, cut to `size` bytes (14, 16 or 18 are the usual sizes).
inline std::string format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, size_t size = 16) {
    const uint16_t align = uint16_t(channels * bits / 8);
    std::string f = le16(tag) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) +
                    le16(bits) + le16(0);
    f.resize(size, '\0');
    return f;
}

inline std::string pcm16(const std::vector<int16_t>& samples) {
    std::string s;
    for (int16_t v : samples) s += le16(uint16_t(v));
    return s;
}

// A playable file: 16-bit PCM, fmt then data.
inline std::string wave16(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples) {
    return riff(chunk("fmt ", format(1, channels, rate, 16)) + chunk("data", pcm16(samples)));
}

inline const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// A format-0 standard MIDI file, 96 ticks per quarter at 120 beats a minute (one tick is
// 1/192 s): `notes` notes of `length` ticks on channel 0, one after another, then the end.
inline std::string midiPiece(int notes, int length, int firstKey = 60) {
    auto delta = [](uint32_t v) {
        std::string out(1, char(v & 0x7F));
        while (v >>= 7) out.insert(out.begin(), char(0x80 | (v & 0x7F)));
        return out;
    };
    std::string track;
    for (int i = 0; i < notes; ++i) {
        const char key = char(firstKey + i % 24);
        track += delta(0) + std::string{char(0x90), key, char(100)};
        track += delta(uint32_t(length)) + std::string{char(0x80), key, char(0)};
    }
    track += delta(0) + std::string{char(0xFF), char(0x2F), char(0)};
    return "MThd" + be32(6) + std::string{0, 0, 0, 1, 0, 96} + "MTrk" + be32(uint32_t(track.size())) + track;
}

}  // namespace audiofixture
