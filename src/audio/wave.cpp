// RIFF WAVE reading.  The file is untrusted: every offset is checked against the image before
// it is read, and sizes are added in 64 bits so a huge chunk size cannot wrap around.
#include "audio/wave.h"

#include <algorithm>
#include <cstring>

namespace {

// Each byte is widened before its shift, so a top byte of 128 or more does not overflow a signed
// int, and the result does not depend on the host's byte order.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

bool fail(const char** reason, const char* why) {
    if (reason) *reason = why;
    return false;
}

// One sample of channel `ch` of frame `i`, widened to signed 16 bits.
int sampleAt(const WaveInfo& w, uint64_t i, int ch) {
    // Samples of 8 bits are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and 255
    // becomes 32512.
    if (w.bitsPerSample == 8) return (int(w.samples[i * w.channels + ch]) - 128) * 256;
    const uint8_t* p = w.samples + (i * w.channels + ch) * 2;
    return int16_t(le16(p));
}

}  // namespace

bool parseWave(const uint8_t* data, size_t size, WaveInfo& out, const char** reason) {
    out = WaveInfo{};
    if (!data || size < 12 || std::memcmp(data, "RIFF", 4) || std::memcmp(data + 8, "WAVE", 4))
        return fail(reason, "not a RIFF WAVE file");
    // The RIFF size leaves out the first 8 bytes. It is only the file's own claim and may exceed
    // the real size, so the reads below are checked against `size`.
    const uint64_t end = uint64_t(le32(data + 4)) + 8;
    bool haveFormat = false, haveData = false;
    uint64_t pos = 12;
    while (pos < end) {
        if (pos + 8 > size) return fail(reason, "chunk header past the end of the file");
        const uint8_t* id = data + pos;
        const uint64_t chunkSize = le32(data + pos + 4);
        const uint64_t body = pos + 8;
        // Only the first chunk of each kind counts; a repeated one is stepped over like an unknown
        // chunk.
        const bool isFormat = !haveFormat && !std::memcmp(id, "fmt ", 4);
        const bool isData = !haveData && !std::memcmp(id, "data", 4);
        if ((isFormat || isData) && body + chunkSize > size)
            return fail(reason, isFormat ? "\"fmt \" chunk runs past the end of the file"
                                         : "\"data\" chunk runs past the end of the file");
        if (isFormat) {
            if (chunkSize < 14) return fail(reason, "\"fmt \" chunk shorter than 14 bytes");
            const uint8_t* f = data + body;
            out.formatSize = uint32_t(chunkSize);
            out.formatTag = le16(f);
            out.channels = le16(f + 2);
            out.sampleRate = le32(f + 4);
            out.bytesPerSecond = le32(f + 8);
            out.blockAlign = le16(f + 12);
            // Without the field the sample size comes from the block: 4 bytes over 2 channels
            // gives 4 * 8 / 2 = 16 bits. With no channels it stays 0, which wavePlayable refuses.
            if (chunkSize >= 16)
                out.bitsPerSample = le16(f + 14);
            else if (out.channels)
                out.bitsPerSample = uint16_t(out.blockAlign * 8 / out.channels);
            haveFormat = true;
        } else if (isData) {
            // No copy is made, so the caller's bytes must outlive `out`.
            out.samples = data + body;
            out.dataSize = uint32_t(chunkSize);
            haveData = true;
        }
        if (haveFormat && haveData) return true;
        // Chunks start at even offsets: a body at 20 with 15 bytes is followed by one pad byte,
        // and the next header is at 36.
        pos = body + chunkSize + (chunkSize & 1);
    }
    return fail(reason, haveFormat ? "no \"data\" chunk" : "no \"fmt \" chunk");
}

bool wavePlayable(const WaveInfo& w) {
    return w.formatTag == kWaveFormatPcm && (w.bitsPerSample == 8 || w.bitsPerSample == 16) &&
           (w.channels == 1 || w.channels == 2) && w.sampleRate > 0 && w.samples;
}

bool convertWave(const WaveInfo& w, int sampleRate, std::vector<int16_t>& out) {
    out.clear();
    // This check also keeps the divisions below from dividing by zero, since a playable frame has
    // 1, 2 or 4 bytes and both rates are positive.
    if (!wavePlayable(w) || sampleRate <= 0) return false;
    const uint64_t frameBytes = uint64_t(w.channels) * (w.bitsPerSample / 8);
    // A partial frame at the end is dropped: 10 bytes of 16-bit stereo give 2 frames.
    const uint64_t inFrames = w.dataSize / frameBytes;
    if (inFrames == 0) return false;
    const uint64_t rate = w.sampleRate, target = uint64_t(sampleRate);
    const uint64_t outFrames = inFrames * target / rate;
    if (outFrames == 0 || outFrames > kMaxSoundFrames) return false;
    out.resize(outFrames * 2);
    for (uint64_t j = 0; j < outFrames; ++j) {
        // Linear interpolation between the two source frames around j's time.
        const uint64_t num = j * rate;
        // From 22050 to 44100, j = 3 gives num = 66150, so i0 = 1 with a remainder of 22050,
        // halfway between frames 1 and 2.
        const uint64_t i0 = num / target;
        // The last source frame has no successor, so it is blended with itself instead of reading
        // past the data.
        const uint64_t i1 = std::min(i0 + 1, inFrames - 1);
        const int64_t frac = int64_t(num % target);
        for (int ch = 0; ch < 2; ++ch) {
            const int src = w.channels == 2 ? ch : 0;
            const int64_t a = sampleAt(w, i0, src), b = sampleAt(w, i1, src);
            // The product needs 64 bits, as a difference of up to 65535 is multiplied by nearly
            // the target rate. The result lies between a and b, so it fits 16 bits: 100 and 200 at
            // the halfway point give 150.
            out[j * 2 + ch] = int16_t(a + (b - a) * frac / int64_t(target));
        }
    }
    return true;
}
