// Music: a plain-text score (tempo, tracks with General MIDI instruments, notes and rests in a
// compact music macro notation, a loop point) -> a standard MIDI file (".MSD").
#pragma once

#include <string>

#include "bake/manifest.h"

// A score may instead name a MIDI file (`midi FILE.mid`), taken as it is after a check.
bool buildMusic(const std::string& path, Outputs& outputs);
// A MIDI file (".mid") -> "music/NAME.MSD" as it is, once checked.
bool buildMidi(const std::string& path, Outputs& outputs);
