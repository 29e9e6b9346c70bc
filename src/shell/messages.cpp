#include "shell/messages.h"

#include "platform/platform.h"
#include "shell/driver_state.h"
#include "shell/window.h"

void endProgram(int code) {
    driverState.programEnded = true;
    driverState.exitCode = code;
}

int pumpOneMessage() {
    if (!platform::peekMessage()) return 0;
    platform::Message message;
    if (!platform::getMessage(message)) {
        endProgram(message.param);
        return 1;
    }
    windowProcedure(message);
    return 1;
}

// Destroying the window runs the window procedure's release and posts the quit message;
// the queue is drained up to it so every resource is gone before the program returns.
void destroyMainWindow() {
    platform::destroyWindow();
    for (int guard = 0; guard < 1000 && platform::peekMessage(); ++guard) {
        platform::Message message;
        if (!platform::getMessage(message)) break;
        windowProcedure(message);
    }
}
