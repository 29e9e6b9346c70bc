// The game driver: start-up, the front-end loop, runs, stages and the per-pass loop.
#pragma once

#include <cstdint>
#include <string>

enum StageWeather : int { WeatherNone = 0, WeatherSnow, WeatherRising };

struct StageEntry {
    const char* projectFile;
    const char* musicFile;
    StageWeather weather;
};

constexpr int kStageCount = 7;
constexpr int kFixedSoundCount = 10;
constexpr int kChangeSpriteSlot = 88;
constexpr int kBannerPasses = 200;

// Indexed by stage number - 1.
extern const StageEntry StageTable[kStageCount];
// Loaded into fixedSounds slots 0..9 at every stage start.
extern const char* const FixedSoundFiles[kFixedSoundCount];

// Driver state that lives across the stage loop.
struct DriverState {
    int32_t presentMode = 1;  // 1 present by flip, 0 by copy; TAB toggles it
    int32_t tabLatch = 0;     // 1 while TAB was down at the previous pass
    int32_t introDone = 0;
    int32_t bannerCounter = 0;
    uint32_t frameDeadline = 0;  // ms of timeGetTime

    // Set when a quit message (or the pass limit) ends the program; every loop unwinds.
    bool programEnded = false;
    int exitCode = 0;
    long idlePasses = 0;  // idle stage passes so far (those that ran the script)
};

extern DriverState driverState;
void resetDriverState();

// What the command line adds to the driver.
struct DriverOptions {
    long passLimit = 0;       // > 0: end the program (code 0) after that many idle passes
    std::string project;      // non-empty: play this project directly, no front end
    int continueAnswer = -1;  // 0/1 answers the continue screen while it is a stub
};

extern DriverOptions driverOptions;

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
// Ends the program at once with `code`; every loop returns as soon as it sees it.
void endProgram(int code);
// Handles one waiting window message (peek then get, translate, dispatch).  Returns 1 when a
// message was taken; ends the program when it was the quit message.
int pumpOneMessage();
