// Small wave and MIDI files built in memory for the audio tests and the audio benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audiofixture {

inline std::string le32(uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}
inline std::string le16(uint16_t v) {
    return std::string{char(v), char(v >> 8)};
}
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
inline std::string format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                          size_t size = 16) {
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

// A MIDI variable-length number (event delta times).
inline std::string delta(uint32_t v) {
    std::string out(1, char(v & 0x7F));
    while (v >>= 7) out.insert(out.begin(), char(0x80 | (v & 0x7F)));
    return out;
}

inline const uint8_t* bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// A format-0 standard MIDI file, 96 ticks per quarter at 120 beats a minute (one tick is
// 1/192 s): `notes` notes of `length` ticks on channel 0, one after another, then the end.
inline std::string midiPiece(int notes, int length, int firstKey = 60) {
    std::string track;
    for (int i = 0; i < notes; ++i) {
        const char key = char(firstKey + i % 24);
        track += delta(0) + std::string{char(0x90), key, char(100)};
        track += delta(uint32_t(length)) + std::string{char(0x80), key, char(0)};
    }
    track += delta(0) + std::string{char(0xFF), char(0x2F), char(0)};
    return "MThd" + be32(6) + std::string{0, 0, 0, 1, 0, 96} + "MTrk" +
           be32(uint32_t(track.size())) + track;
}

// A busier piece for measuring: `beats` eighth notes, each a chord of four channels (piano,
// strings, bass and a drum on channel 10), every note held for two beats so they overlap.
inline std::string midiBusyPiece(int beats) {
    const char programs[3] = {0, 48, 33};
    std::string track;
    for (int ch = 0; ch < 3; ++ch) track += delta(0) + std::string{char(0xC0 | ch), programs[ch]};
    for (int b = 0; b < beats; ++b) {
        const char keys[4] = {char(60 + b % 12), char(67 + b % 5), char(36 + b % 7),
                              char(38 + (b & 1) * 4)};
        const char channels[4] = {0, 1, 2, 9};
        for (int n = 0; n < 4; ++n)
            track += delta(n ? 0 : 48) + std::string{char(0x90 | channels[n]), keys[n], char(90)};
        if (b > 0) {
            const int prev = b - 1;
            const char old[4] = {char(60 + prev % 12), char(67 + prev % 5), char(36 + prev % 7),
                                 char(38 + (prev & 1) * 4)};
            for (int n = 0; n < 4; ++n)
                track += delta(0) + std::string{char(0x80 | channels[n]), old[n], 0};
        }
    }
    track += delta(48) + std::string{char(0xFF), char(0x2F), char(0)};
    return "MThd" + be32(6) + std::string{0, 0, 0, 1, 0, 96} + "MTrk" +
           be32(uint32_t(track.size())) + track;
}

}  // namespace audiofixture
