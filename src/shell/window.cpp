#include "shell/window.h"

#include "assets/images.h"
#include "assets/sprites.h"
#include "assets/tiles.h"
#include "audio/music.h"
#include "audio/sound.h"
#include "render/display.h"
#include "shell/driver_state.h"
#include "shell/overlay.h"

void releaseEverything() {
    releaseTileMap();
    releaseTileSet();
    releaseSpriteSets();
    releaseImageSlots();
    releaseAllSounds();
    closeSound();
    releaseDisplay();
}

int windowProcedure(platform::Message& message) {
    switch (message.type) {
        case platform::MessageDestroy:
            releaseEverything();
            platform::postQuit(0);
            return 0;
        case platform::MessageSysKeyDown:
            // Alt and Ctrl-with-Alt must not reach the system as menu keys; the game reads
            // both from the asynchronous key state anyway.
            if (message.param == platform::VkControl) {
                message.param = platform::VkZ;
            } else if (message.param == platform::VkMenu) {
                message.param = platform::VkX;
            }
            return 0;
        case platform::MessageMusicEnded:
            if (musicPlayer.loopMusic == 1 && message.param == platform::kMusicNotifySuccessful)
                replayMusic();
            return 0;
        case platform::MessageKeyDown:
            if (message.param == platform::VkF1) {
                driverState.showControls = driverState.showControls ? 0 : 1;
                updateOverlay();
            }
            return 0;
        case platform::MessageKillFocus:
            // A stage must not run on while the player is in another window.
            driverState.pauseRequested = 1;
            return 0;
        default:
            // Focus needs nothing of us: the platform keeps the window restored and in front.
            return 0;
    }
}
