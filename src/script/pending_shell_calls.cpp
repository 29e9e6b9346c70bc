// The real bodies of the shell's temporary hooks into the interpreter (its weak stand-ins in
// shell/pending_calls.cpp give way to these).  Goes away once the shell calls the interpreter
// directly.
#include <cstdint>

#include "script/interpreter.h"
#include "world/objects.h"

void clearSpaceStop();
void runScriptPassOnObjects();
int32_t scriptBackMode();

void clearSpaceStop() { scriptState.spaceStop = 0; }
void runScriptPassOnObjects() { runScriptPass(objects); }
int32_t scriptBackMode() { return scriptState.backMode; }
