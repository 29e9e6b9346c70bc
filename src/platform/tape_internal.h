// What platform.cpp needs from the tape: the message queue is its own, so it hands the
// tape what the game took from it and, on replay, takes the game's messages from the tape.
#pragma once

#include "platform/platform.h"

namespace platform::tape {

// Replay: the answer the recorded session got; false when no replay is running.
bool replayPeek(int& result);
bool replayGet(Message& out);

// Recording: what the game got.  Nothing when not recording.
void recordPeek(int result);
void recordGet(const Message& message);

// Whether a message of `type` waits in the queue (platform.cpp).
bool queueHolds(int type);

}  // namespace platform::tape
