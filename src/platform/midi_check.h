// A Standard MIDI File checked event by event.  The synthesiser's player drops a piece it cannot
// read without a word, and some damaged files make it spin, so the game plays only what passes
// this check and the content build refuses the rest at their name.
#pragma once

#include <string>

// Empty when the file is a whole MIDI file (format 0 with one track, or 1 or 2) timed in ticks
// per quarter note, every track the header announces is there and every event ends inside its
// track; otherwise the fault.
// `ticks` gets the length of the longest track (0 for a piece with no notes), `messages` (when
// given) the number of channel and system-exclusive messages: 0 for a piece of meta events only.
std::string midiFault(const std::string& bytes, long& ticks, long* messages = nullptr);
