// Background music: one MIDI piece at a time, rendered by the synthesiser into the mixer.
// When a piece plays to its end the music-ended message reaches the window procedure, which
// calls `replayMusic` if `loopMusic` is set.  A stopped or replaced piece never restarts.
#pragma once

#include <cstdint>
#include <string>

enum MusicState : int32_t {
    MusicIdle = 0,     // nothing open
    MusicPlaying = 1,  // a piece is sounding
    MusicEnded = 2,    // the open piece played to its end (still open, replayable)
};

struct MusicPlayer {
    int32_t loopMusic = 0;  // 1: restart the piece when it ends; set by every successful startMusic
    int32_t state = MusicIdle;
    uint64_t framesPlayed = 0;  // frames rendered since the piece last started from 0
    std::string piece;          // the open piece's MIDI bytes, kept for replays
};

extern MusicPlayer musicPlayer;

void resetMusicPlayer();

// Longest music path accepted; longer ones are refused.
constexpr size_t kMaxMusicPath = 223;
// Largest music file read; no song comes near it.
constexpr size_t kMaxMusicFileBytes = size_t{16} << 20;

// Closes what plays, opens the piece at `path` (a game path such as "music\MUSIC01.MSD") and
// plays it from the start.  1 playing, 0 failed (missing file, not MIDI, no synthesiser);
// a failure leaves silence and `loopMusic` unchanged.
int startMusic(const char* path, int loop);
// The same with the MIDI data in memory.
int startMusicData(const std::string& midi, int loop);
// Closes the piece; no restart follows.  1 always.
int stopMusic();
// Plays the open piece again from the start when it has played to its end.  0 when nothing
// is open or the piece is still playing (a late end message of a replaced piece).
int replayMusic();

// Stops the music and unloads the synthesiser (the next start loads it again).
void closeMusic();

// Mixer side: adds `frames` stereo frames of music to `mix`.  Audio thread only.
void mixMusic(int32_t* mix, int frames);
