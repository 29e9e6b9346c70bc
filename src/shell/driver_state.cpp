#include "shell/driver_state.h"

#include "render/display.h"

DriverState driverState;
DriverOptions driverOptions;

void resetDriverState() {
    driverState = DriverState{};
    // The cards follow the driver's flags, which are all down now.
    frameOverlay = nullptr;
}
