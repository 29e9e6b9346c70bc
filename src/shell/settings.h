// The one file the game writes: the best stage reached, as decimal text, in the user's
// config directory.
#pragma once

#include <string>

// "<config directory>/vemto.cfg".
std::string settingsPath();
// Creates the config directory (an existing one is fine, a failure is ignored).
void createSettingsDirectory();
// Sets `progress.bestStage` from the file: 1 when it is missing, unreadable, not a number
// or outside 1..10.
void readSettings();
// Stores `progress.bestStage`.  Written to a temporary file beside the real one and renamed
// over it, so a crash mid-write never loses the saved stage.  Failures are silent.
void writeSettings();
