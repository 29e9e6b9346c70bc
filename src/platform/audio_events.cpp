// Hands the end of a piece from the mixer to the window procedure.  Kept apart from the
// synthesiser so that rendering alone (the music tool, the tests) needs no message queue.
#include "platform/platform.h"
#include "platform/synth.h"

namespace platform {

void deliverMusicEnded() {
    if (takeMusicEnded()) postMessage({MessageMusicEnded, kMusicNotifySuccessful});
}

}  // namespace platform
