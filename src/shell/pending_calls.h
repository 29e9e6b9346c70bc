// Temporary stand-ins for calls into modules that have not landed yet.  Each entry goes away
// as soon as its owner's real one is on main.
#pragma once

// Interpreter: clears ScriptState::spaceStop.
void clearSpaceStop();
