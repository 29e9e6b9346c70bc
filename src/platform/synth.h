// A narrow wrapper over the MIDI synthesiser: one soundfont, one piece at a time, rendered on
// demand into the caller's buffer (the mixer's, or an offline one), so the piece advances
// exactly as fast as audio is produced.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct Synth;

// The soundfont to use: --soundfont, else $SDL_SOUNDFONTS (the first existing file of a list
// separated by ':' or ';'), else the system's General MIDI soundfont.  Empty when none exists.
std::string findSoundfont();

// Loads the soundfont for rendering at `sampleRate`.  nullptr on failure.
Synth* openSynth(const std::string& soundfontPath, int sampleRate);
void closeSynth(Synth* synth);

// Silences the synthesiser and starts `midi` (standard MIDI file bytes, copied) from its
// beginning; the piece is read here, not on the audio thread.  0 when the data is not a MIDI
// file the player can read, or it has no length.
int synthStart(Synth* synth, const std::string& midi);
// Drops the piece and silences every voice at once.
void synthStop(Synth* synth);
// Renders `frames` interleaved stereo frames and adds them to `mix` (16-bit scale).  Returns 1
// when the piece reached its end during this call (once per start).
int synthRender(Synth* synth, int32_t* mix, int frames);

// The end of a piece, noticed by the mixer on the audio thread and handed to the game thread:
// the mixer signals, the message pump delivers it as the music-ended message, and stopping or
// replacing the piece withdraws an end not yet delivered.
void signalMusicEnded();
void withdrawMusicEnded();
// 1 once for each signalled end not yet taken or withdrawn.
int takeMusicEnded();
// Called by the message pump on the game thread: posts MessageMusicEnded with
// kMusicNotifySuccessful when the mixer has signalled an end since the last call.
void deliverMusicEnded();

}  // namespace platform
