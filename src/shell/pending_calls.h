// Temporary stand-ins for calls into modules that have not landed yet.  Each entry goes away
// as soon as its owner's real one is on main.  The bodies are weak so that a real definition
// landing first never breaks the link.
#pragma once

#include <cstdint>

// Script: clears ScriptState::spaceStop; runs the interpreter over the object table;
// ScriptState::backMode.
void clearSpaceStop();
void runScriptPassOnObjects();
int32_t scriptBackMode();
// Objects: energy of the record at playerIndex.
double playerEnergy();
