// RIFF WAVE parsing and the one-time conversion of its samples to the mixer's format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint16_t kWaveFormatPcm = 1;

struct WaveInfo {
    // From the "fmt " chunk.
    uint32_t formatSize = 0;
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t bytesPerSecond = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;  // a 14-byte format has none: worked out from the block size
    // The "data" chunk, pointing into the parsed image.
    const uint8_t* samples = nullptr;
    uint32_t dataSize = 0;
};

// Finds the "fmt " and "data" chunks (in either order) of a RIFF WAVE image.  false when the
// image is not RIFF WAVE, a chunk runs past the end, the format is shorter than 14 bytes or
// either chunk is missing; `reason` (when given) then names the fault.
bool parseWave(const uint8_t* data, size_t size, WaveInfo& out, const char** reason = nullptr);

// true for the encodings the mixer plays: PCM of 8 or 16 bits, mono or stereo, any rate.
bool wavePlayable(const WaveInfo& wave);

// Longest sound accepted after conversion (about six minutes at 44.1 kHz).
constexpr uint64_t kMaxSoundFrames = 16u * 1024u * 1024u;
// Largest wave file read: room for that length at any rate and sample size the mixer plays.
constexpr size_t kMaxWaveFileBytes = size_t{256} << 20;

// Converts the samples to interleaved signed 16-bit stereo at `sampleRate`.  false when the
// wave is not playable, has no whole frame, or would be longer than kMaxSoundFrames.
bool convertWave(const WaveInfo& wave, int sampleRate, std::vector<int16_t>& out);
