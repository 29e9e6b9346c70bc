// Sound effects: WAVE files used as they are, or effects synthesised from a few parameters
// (wave shape, envelope, pitch sweep, arpeggio, vibrato, noise) -> RIFF WAVE files under
// SOUND/ with the names the engine asks for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bake/manifest.h"

struct SynthParams {
    std::string wave = "square";               // sine, square, triangle, saw, noise
    double duration = 0.2;                     // seconds
    double attack = 0.005;                     // seconds to full volume
    double release = 0.1;                      // seconds of fade at the end
    double startPitch = 440, endPitch = 440;   // Hz, swept exponentially
    double noise = 0;                          // 0..1 of white noise mixed in
    double volume = 0.6;                       // 0..1
    double duty = 0.5;                         // square waves
    double vibratoRate = 0, vibratoDepth = 0;  // Hz, fraction of the pitch
    std::vector<int> arpeggio;                 // semitone offsets cycled at arpeggioRate
    double arpeggioRate = 0;
};

constexpr int kSynthRate = 22050;

// Mono signed 16-bit samples.
std::vector<int16_t> synthesise(const SynthParams& p);
// A RIFF WAVE file of mono 16-bit PCM.
std::string encodeWave(const std::vector<int16_t>& samples, int rate);

bool buildSounds(const std::string& path, Outputs& outputs);
