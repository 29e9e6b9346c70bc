// Keyboard and gamepad to the game's asynchronous key state.
#include <cstdio>
#include <string>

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
    {SDL_SCANCODE_UP, VkUp},         {SDL_SCANCODE_DOWN, VkDown},
    {SDL_SCANCODE_LEFT, VkLeft},     {SDL_SCANCODE_RIGHT, VkRight},
    {SDL_SCANCODE_RETURN, VkReturn}, {SDL_SCANCODE_KP_ENTER, VkReturn},
    {SDL_SCANCODE_SPACE, VkSpace},   {SDL_SCANCODE_LCTRL, VkControl},
    {SDL_SCANCODE_RCTRL, VkControl}, {SDL_SCANCODE_LALT, VkMenu},
    {SDL_SCANCODE_RALT, VkMenu},     {SDL_SCANCODE_LSHIFT, VkShift},
    {SDL_SCANCODE_RSHIFT, VkShift},  {SDL_SCANCODE_ESCAPE, VkEscape},
    {SDL_SCANCODE_TAB, VkTab},       {SDL_SCANCODE_BACKSPACE, 0x08},
    {SDL_SCANCODE_RGUI, 0x5C},       {SDL_SCANCODE_PAGEUP, 0x21},
    {SDL_SCANCODE_PAGEDOWN, 0x22},   {SDL_SCANCODE_END, 0x23},
    {SDL_SCANCODE_HOME, 0x24},       {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_DELETE, 0x2E},
};

void setSource(bool& sourceDown, int virtualKey, bool down) {
    if (virtualKey <= 0 || virtualKey > 255 || sourceDown == down) return;
    sourceDown = down;
    InputState& input = sdlState.input;
    if (down) {
        ++input.downCount[virtualKey];
        input.pressedSinceQuery[virtualKey] = true;
    } else if (input.downCount[virtualKey] > 0) {
        --input.downCount[virtualKey];
    }
}

// The pad's buttons follow the bindings: d-pad = arrows, A = Ctrl, X = Alt, Y = Space,
// Start = Enter, Back = ESC and Guide = pause unless the options file moved them.
int virtualKeyOfButton(int button) {
    return padButtonKey(button);
}

// Start is also Enter, so it pauses only when held: the pause key is pressed once, half a
// second after Start went down.
constexpr uint64_t kStartHoldUs = 500000;

void noteStartHeld() {
    InputState& input = sdlState.input;
    if (!input.buttonDown[SDL_CONTROLLER_BUTTON_START] || input.startHoldFired) return;
    if (performanceCounter() - input.startDownAt < kStartHoldUs) return;
    input.startHoldFired = true;
    input.pressedSinceQuery[VkPause] = true;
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
    int virtualKey = routeKey(virtualKeyOf(scancode));
    setSource(sdlState.input.scancodeDown[scancode], virtualKey, key.state == SDL_PRESSED);
    return virtualKey;
}

bool handleControllerEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_IsGameController(event.cdevice.which)) {
                if (SDL_GameController* pad = SDL_GameControllerOpen(event.cdevice.which)) {
                    sdlState.controllers.push_back(pad);
                }
            }
            return true;
        case SDL_CONTROLLERDEVICEREMOVED: {
            // Buttons of a pad that went away must not stay held.
            std::vector<SDL_GameController*>& pads = sdlState.controllers;
            for (size_t i = 0; i < pads.size(); ++i) {
                SDL_Joystick* stick = SDL_GameControllerGetJoystick(pads[i]);
                if (stick && SDL_JoystickInstanceID(stick) == event.cdevice.which) {
                    SDL_GameControllerClose(pads[i]);
                    pads.erase(pads.begin() + static_cast<long>(i));
                    break;
                }
            }
            for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
                setSource(sdlState.input.buttonDown[b], virtualKeyOfButton(b), false);
            }
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            int button = event.cbutton.button;
            if (button >= 0 && button < SDL_CONTROLLER_BUTTON_MAX) {
                const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
                if (button == SDL_CONTROLLER_BUTTON_START && down &&
                    !sdlState.input.buttonDown[button]) {
                    sdlState.input.startDownAt = performanceCounter();
                    sdlState.input.startHoldFired = false;
                }
                setSource(sdlState.input.buttonDown[button], virtualKeyOfButton(button), down);
            }
            return true;
        }
        default:
            return false;
    }
}

void loadControllerMappings() {
    // Less common pads are described by the community's mapping file; one in the config
    // directory is read before any pad is opened.
    const std::string path = configDirectory() + "/gamecontrollerdb.txt";
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return;
    std::fclose(file);
    if (SDL_GameControllerAddMappingsFromFile(path.c_str()) < 0) {
        logOnce("cannot read the pad mappings in " + path + ": " + SDL_GetError());
    }
}

void releaseKeys() {
    sdlState.input = {};
}

void closeControllers() {
    for (SDL_GameController* pad : sdlState.controllers) SDL_GameControllerClose(pad);
    sdlState.controllers.clear();
}

int16_t asyncKeyState(int virtualKey) {
    // The state is only as fresh as the last look at the OS queue; sampling eight keys in a
    // row needs one look, not eight.
    uint64_t nowUs = performanceCounter();
    if (nowUs - sdlState.lastPump >= 1000) {
        sdlState.lastPump = nowUs;
        pumpEvents();
    }
    noteStartHeld();
    if (virtualKey <= 0 || virtualKey > 255) return 0;
    InputState& input = sdlState.input;
    uint16_t state = input.downCount[virtualKey] > 0 ? 0x8000 : 0;
    if (input.pressedSinceQuery[virtualKey]) state |= 1;
    input.pressedSinceQuery[virtualKey] = false;
    return static_cast<int16_t>(state);
}

}  // namespace platform::sdl
