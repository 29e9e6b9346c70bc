// The screens are not drawn yet: each returns at once with the answer that keeps a run going
// (the title starts a run).  The continue screen takes its answer from the command line so
// that a test can play both branches; without one it gives up.
#include "shell/frontend.h"

#include "shell/driver.h"
#include "shell/progress.h"

int showTitleMenu() {
    return 0;
}

int showLoadScreen() {
    progress.stage = 0;
    return 0;
}

int showContinueScreen() {
    return driverOptions.continueAnswer == 0 ? 0 : 1;
}

int showStaffRoll() {
    return 1;
}

int showEnding() {
    return 1;
}
