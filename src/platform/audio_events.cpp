// Hands the end of a piece from the mixer to the window procedure.  Kept apart from the
// synthesiser so that rendering alone (the music tool, the tests) needs no message queue, and
// so that every synthesiser (FluidSynth's, the browser's recorded pieces) shares one hand-over.
#include <atomic>

#include "platform/platform.h"
#include "platform/synth.h"

namespace platform {

namespace {

std::atomic<int> gMusicEnded{0};

}  // namespace

void signalMusicEnded() {
    gMusicEnded.store(1);
}
void withdrawMusicEnded() {
    gMusicEnded.store(0);
}
int takeMusicEnded() {
    return gMusicEnded.exchange(0);
}

void deliverMusicEnded() {
    if (takeMusicEnded()) postMessage({MessageMusicEnded, kMusicNotifySuccessful});
}

}  // namespace platform
