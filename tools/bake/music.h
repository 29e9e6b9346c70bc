// Music: a plain-text score (tempo, tracks with General MIDI instruments, notes and rests in a
// compact music macro notation, a loop point) -> a standard MIDI file (".MSD").
#pragma once

#include <string>

#include "bake/manifest.h"

bool buildMusic(const std::string& path, Outputs& outputs);
