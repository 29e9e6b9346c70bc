/*
 * Holds the one shared settings object and restores its declared defaults.
 */
#include "world/control.h"

ScriptControl scriptControl;

void resetScriptControl() {
    scriptControl = ScriptControl{};
}
