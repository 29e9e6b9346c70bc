/*
 * Until overridden, the calls do nothing, back mode reads 0, energy 100.
 */
#include "shell/pending_calls.h"

#define PENDING __attribute__((weak))

PENDING void clearSpaceStop() {}
PENDING void runScriptPassOnObjects() {}
PENDING int32_t scriptBackMode() { return 0; }
PENDING double playerEnergy() { return 100.0; }
