// Keyboard and gamepad to the game's asynchronous key state.
#include <array>
#include <vector>

#include "platform/backend.h"
#include "platform/sdl/sdl_internal.h"

namespace platform::sdl {

namespace {

struct ScancodeKey {
    SDL_Scancode scancode;
    int virtualKey;
};

// Keys with a code of their own; letters, digits and F1-F12 are ranges (see virtualKeyOf).
// SDL_SCANCODE_LGUI is missing on purpose: the left Windows key never reaches the game.
const ScancodeKey kKeys[] = {
    {SDL_SCANCODE_UP, VkUp},          {SDL_SCANCODE_DOWN, VkDown},
    {SDL_SCANCODE_LEFT, VkLeft},      {SDL_SCANCODE_RIGHT, VkRight},
    {SDL_SCANCODE_RETURN, VkReturn},  {SDL_SCANCODE_KP_ENTER, VkReturn},
    {SDL_SCANCODE_SPACE, VkSpace},    {SDL_SCANCODE_LCTRL, VkControl},
    {SDL_SCANCODE_RCTRL, VkControl},  {SDL_SCANCODE_LALT, VkMenu},
    {SDL_SCANCODE_RALT, VkMenu},      {SDL_SCANCODE_LSHIFT, VkShift},
    {SDL_SCANCODE_RSHIFT, VkShift},   {SDL_SCANCODE_ESCAPE, VkEscape},
    {SDL_SCANCODE_TAB, VkTab},        {SDL_SCANCODE_BACKSPACE, 0x08},
    {SDL_SCANCODE_RGUI, 0x5C},        {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_PAGEDOWN, 0x22},    {SDL_SCANCODE_END, 0x23},
    {SDL_SCANCODE_HOME, 0x24},        {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_DELETE, 0x2E},
};

struct PadButton {
    SDL_GameControllerButton button;
    int virtualKey;
};

const PadButton kPadButtons[] = {
    {SDL_CONTROLLER_BUTTON_DPAD_UP, VkUp},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, VkDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, VkLeft},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, VkRight},
    {SDL_CONTROLLER_BUTTON_A, VkControl},        {SDL_CONTROLLER_BUTTON_X, VkMenu},
    {SDL_CONTROLLER_BUTTON_Y, VkSpace},          {SDL_CONTROLLER_BUTTON_START, VkReturn},
    {SDL_CONTROLLER_BUTTON_BACK, VkEscape},
};

// Several physical keys share one code (both Ctrl keys, both Enters, the pad's A): a code is
// down while any of its sources is, so each source is counted.
std::array<int, 256> gDownCount{};
std::array<bool, SDL_NUM_SCANCODES> gScancodeDown{};
std::array<bool, SDL_CONTROLLER_BUTTON_MAX> gButtonDown{};
std::array<bool, 256> gPressedSinceQuery{};
std::vector<SDL_GameController*> gControllers;
uint64_t gLastPump = 0;

void setSource(bool& sourceDown, int virtualKey, bool down) {
    if (virtualKey <= 0 || virtualKey > 255 || sourceDown == down) return;
    sourceDown = down;
    if (down) {
        ++gDownCount[virtualKey];
        gPressedSinceQuery[virtualKey] = true;
    } else if (gDownCount[virtualKey] > 0) {
        --gDownCount[virtualKey];
    }
}

int virtualKeyOfButton(int button) {
    for (const PadButton& b : kPadButtons) {
        if (b.button == button) return b.virtualKey;
    }
    return 0;
}

}  // namespace

int virtualKeyOf(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
        return 'A' + (scancode - SDL_SCANCODE_A);
    }
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
        return '1' + (scancode - SDL_SCANCODE_1);
    }
    if (scancode == SDL_SCANCODE_0) return '0';
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        return 0x70 + (scancode - SDL_SCANCODE_F1);
    }
    for (const ScancodeKey& key : kKeys) {
        if (key.scancode == scancode) return key.virtualKey;
    }
    return 0;
}

int noteKeyboardKey(const SDL_KeyboardEvent& key) {
    SDL_Scancode scancode = key.keysym.scancode;
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    int virtualKey = virtualKeyOf(scancode);
    setSource(gScancodeDown[scancode], virtualKey, key.state == SDL_PRESSED);
    return virtualKey;
}

bool handleControllerEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_IsGameController(event.cdevice.which)) {
                if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which)) {
                    gControllers.push_back(pad);
                }
            }
            return true;
        case SDL_CONTROLLERDEVICEREMOVED:
            // Buttons of a pad that went away must not stay held.
            for (size_t i = 0; i < gControllers.size(); ++i) {
                SDL_Joystick* stick = SDL_GameControllerGetJoystick(gControllers[i]);
                if (stick && SDL_JoystickInstanceID(stick) == event.cdevice.which) {
                    SDL_GameControllerClose(gControllers[i]);
                    gControllers.erase(gControllers.begin() + static_cast<long>(i));
                    break;
                }
            }
            for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
                setSource(gButtonDown[b], virtualKeyOfButton(b), false);
            }
            return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            int button = event.cbutton.button;
            if (button >= 0 && button < SDL_CONTROLLER_BUTTON_MAX) {
                setSource(gButtonDown[button], virtualKeyOfButton(button),
                          event.type == SDL_CONTROLLERBUTTONDOWN);
            }
            return true;
        }
        default:
            return false;
    }
}

void releaseKeys() {
    gDownCount.fill(0);
    gScancodeDown.fill(false);
    gButtonDown.fill(false);
    gPressedSinceQuery.fill(false);
}

void closeControllers() {
    for (SDL_GameController* pad : gControllers) SDL_GameControllerClose(pad);
    gControllers.clear();
}

int16_t asyncKeyState(int virtualKey) {
    // The state is only as fresh as the last look at the OS queue; sampling eight keys in a
    // row needs one look, not eight.
    uint64_t nowUs = performanceCounter();
    if (nowUs - gLastPump >= 1000) {
        gLastPump = nowUs;
        pumpEvents();
    }
    if (virtualKey <= 0 || virtualKey > 255) return 0;
    uint16_t state = gDownCount[virtualKey] > 0 ? 0x8000 : 0;
    if (gPressedSinceQuery[virtualKey]) state |= 1;
    gPressedSinceQuery[virtualKey] = false;
    return static_cast<int16_t>(state);
}

}  // namespace platform::sdl
