// Music: a plain-text score (tempo, tracks with General MIDI instruments, notes and rests in a
// compact music macro notation, a loop point) -> a standard MIDI file (".MSD").
#pragma once

#include <string>

#include "bake/manifest.h"

// A score may instead name a MIDI file (`midi FILE.mid`), taken as it is after a check.
bool buildMusic(const std::string& path, Outputs& outputs);
// A MIDI file (".mid") -> "music/NAME.MSD" as it is, once checked.
bool buildMidi(const std::string& path, Outputs& outputs);

// The browser build's recording of a piece: `midi` played by the synthesiser with `soundfont`
// at 44.1 kHz from its start to the end of its last event, as the game's mixer renders it, in
// Ogg Vorbis.  false with `error` set when the piece cannot be played or the file not made.
bool recordMusic(const std::string& midi, const std::string& soundfont, std::string& ogg,
                 std::string& error);
