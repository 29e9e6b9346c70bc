#include "shell/driver_state.h"

DriverState driverState;
DriverOptions driverOptions;

void resetDriverState() {
    driverState = DriverState{};
}
