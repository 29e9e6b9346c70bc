// Live reload for stage authors: the content sources are watched, rebuilt on a change, and the
// previewed project starts again in place with the new data.  The content compiler sits above
// the engine, so the program hands it in as a function: the engine's libraries never link it.
#pragma once

#include <string>

// Builds the content tree into the data root; false when the build failed, with the
// compiler's `file:line: message` lines in `messages`.
using ContentBuild = bool (*)(const std::string& contentDir, const std::string& dataRoot,
                              std::string& messages);

// The content compiler's build as a ContentBuild: defined beside the compiler
// (tools/live_build.cpp) and linked into the game program only.
bool bakeContentTree(const std::string& contentDir, const std::string& dataRoot,
                     std::string& messages);

// Starts watching `contentDir`; false with one line on stderr when it cannot be watched.
bool startLiveReload(const std::string& contentDir, ContentBuild build);
bool liveReloadActive();

// Called once a pass: true when the sources changed and built cleanly, so the stage is to be
// restarted.  A failed build prints its lines, keeps the data that was there, and the frames
// show its first lines (drawLiveReloadOverlay) until a build succeeds.
bool liveReloadDue();
// After the restart: reports how long the rebuild and the restart took.
void liveReloadDone();
// Draws the failed build's first lines over the foot of the frame about to be presented.
void drawLiveReloadOverlay();
// The last failed build's lines (empty after a good one), for tests.
const std::string& liveReloadError();
// Rebuilds and answers as liveReloadDue would, without waiting for the watcher (tests).
bool liveReloadNow();

void stopLiveReload();
