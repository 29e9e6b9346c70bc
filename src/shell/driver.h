// The game driver: start-up, the front-end loop, runs, stages and the per-pass loop.
#pragma once

#include <cstdint>

#include "audio/sound.h"
#include "shell/driver_state.h"
#include "shell/messages.h"

enum StageWeather : int { WeatherNone = 0, WeatherSnow, WeatherRising };

struct StageEntry {
    const char* projectFile;
    const char* musicFile;
    StageWeather weather;
};

constexpr int kStageCount = 7;
constexpr int kBannerPasses = 200;

// Indexed by stage number - 1.
extern const StageEntry StageTable[kStageCount];

// The program entry after the command line: returns the process exit code (0 when the
// platform cannot start, the quit code when a quit message ends the program, 1 normally).
int gameMain();

// Pieces of the above, callable on their own (tests drive them with the tables filled in).
void buildTables();
void frontEndLoop();
void playRun();
// Run start: `stage` into 1..7, the run counters to their start values.
void startRun();
// Stage start: fixed sounds, loading picture, settings, project, music, weather, clip
// rectangle, TEXT and CHANGE sprite sets, the stage's counters.
void startStage();
// One pass: a waiting window message, or an idle pass.  1 when the pass ended the stage.
int stagePass();
// Stage end: music off, the counters updated, the stage's assets released, the continue
// screen after the last life.  1 when the stage was cleared.
int endStage();
// Plays `stage` (or the direct project) once from stage start to stage end; 1 when it was
// cleared.
int playStage();
// Starts the current stage again in place on the data as it is now (live reload).
void restartStage();
