// The two bits of the asynchronous key state the game reads.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace platform {

// The high byte: the key is down now.
inline bool keyIsDown(int virtualKey) {
    return (static_cast<uint16_t>(asyncKeyState(virtualKey)) & 0xFF00) != 0;
}

// Bit 0: a press since the previous query of this key (the query clears it).
inline bool keyWasPressed(int virtualKey) {
    return (asyncKeyState(virtualKey) & 1) != 0;
}

}  // namespace platform
