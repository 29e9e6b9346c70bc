// A Standard MIDI File checked event by event before it goes into the data as it is: the
// synthesiser's player drops a piece it cannot read without a word, so the build refuses it.
#pragma once

#include <string>

// Empty when the file is a whole MIDI file (format 0 with one track, or 1 or 2), every track the
// header announces is there and every event ends inside its track; otherwise the fault.
// `ticks` gets the length of the longest track (0 for a piece with no notes).
std::string midiFault(const std::string& bytes, long& ticks);
