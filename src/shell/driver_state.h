// What the driver keeps across the stage loop, and what the command line adds to it; the
// front-end screens and the message pump read it too.
#pragma once

#include <cstdint>
#include <string>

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

    int32_t paused = 0;          // 1 while a stage is paused (the pass loop waits)
    int32_t pauseRequested = 0;  // the window lost the focus: the next stage pass pauses
    int32_t showControls = 0;    // F1 toggles the controls card, in any screen
};

extern DriverState driverState;
void resetDriverState();

// What the command line adds to the driver.
struct DriverOptions {
    long passLimit = 0;       // > 0: end the program (code 0) after that many idle passes
    std::string project;      // non-empty: play this project directly, no front end
    int continueAnswer = -1;  // 0/1 answers the continue screen for the player (tests)
    int stage = 0;            // 1..7 with a project: the table stage whose rules it plays by
};

extern DriverOptions driverOptions;
