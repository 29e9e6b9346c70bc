// Watching a directory tree for changes (live reload of content sources).  Polled, never
// blocking, so the game's pass loop can look once a pass.
#pragma once

#include <string>

namespace platform {

// Starts watching every directory below `root` (and directories made later).  false with
// `error` set when the tree cannot be watched.
bool watchTree(const std::string& root, std::string& error);
// True when a file below the tree was written, made, moved or removed since the last call.
// Takes every waiting event, so one save that touches several files counts once.
bool treeChanged();
void stopWatching();

}  // namespace platform
