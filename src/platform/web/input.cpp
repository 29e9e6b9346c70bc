// The page's keyboard and the Gamepad API to the game's asynchronous key state, with the
// desktop's key map and button map, so a player's bindings mean the same in a tab.
#include <emscripten/html5.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/web/web_internal.h"

namespace platform::web {

namespace {

struct CodeKey {
    const char* code;  // KeyboardEvent.code: where the key is, whatever the layout prints on it
    int virtualKey;
};

// Keys with a code of their own; letters, digits and F1-F12 are ranges (see virtualKeyOf).
// MetaLeft is missing on purpose: the left Windows key never reaches the game.
const CodeKey kKeys[] = {
    {"ArrowUp", VkUp},
    {"ArrowDown", VkDown},
    {"ArrowLeft", VkLeft},
    {"ArrowRight", VkRight},
    {"Enter", VkReturn},
    {"NumpadEnter", VkReturn},
    {"Space", VkSpace},
    {"ControlLeft", VkControl},
    {"ControlRight", VkControl},
    {"AltLeft", VkMenu},
    {"AltRight", VkMenu},
    {"ShiftLeft", VkShift},
    {"ShiftRight", VkShift},
    {"Escape", VkEscape},
    {"Tab", VkTab},
    {"Backspace", 0x08},
    {"MetaRight", 0x5C},
    {"PageUp", 0x21},
    {"PageDown", 0x22},
    {"End", 0x23},
    {"Home", 0x24},
    {"Insert", 0x2D},
    {"Delete", 0x2E},
};

int virtualKeyOf(const char* code) {
    const size_t length = std::strlen(code);
    if (length == 4 && !std::strncmp(code, "Key", 3) && code[3] >= 'A' && code[3] <= 'Z') {
        return code[3];
    }
    if (length == 6 && !std::strncmp(code, "Digit", 5) && code[5] >= '0' && code[5] <= '9') {
        return code[5];
    }
    if ((length == 2 || length == 3) && code[0] == 'F') {
        const int n = std::atoi(code + 1);
        if (n >= 1 && n <= 12) return VkF1 + n - 1;
    }
    for (const CodeKey& key : kKeys) {
        if (!std::strcmp(key.code, code)) return key.virtualKey;
    }
    return 0;
}

// Each key and button is a source of the code it went down as; releasing it takes back what
// it gave, even when the bindings changed in between.
std::map<std::string, int> gKeySources;  // code -> virtual key it holds down (absent: up)

void press(int virtualKey) {
    InputState& input = webState.input;
    ++input.downCount[virtualKey];
    input.pressedSinceQuery[virtualKey] = true;
}

void release(int virtualKey) {
    InputState& input = webState.input;
    if (input.downCount[virtualKey] > 0) --input.downCount[virtualKey];
}

void postKeyMessage(int virtualKey, bool alt) {
    postMessage(Message{alt ? MessageSysKeyDown : MessageKeyDown, virtualKey});
}

EM_BOOL onKey(int eventType, const EmscriptenKeyboardEvent* event, void*) {
    const bool down = eventType == EMSCRIPTEN_EVENT_KEYDOWN;
    const int physical = virtualKeyOf(event->code);
    if (physical == VkF1 + 10) {  // F11
        if (down && !event->repeat) toggleFullscreen();
        return EM_TRUE;
    }
    // F12 opens the browser's tools, and the left Windows key never reaches the game.
    if (physical == 0 || physical == VkF1 + 11) return EM_FALSE;
    auto held = gKeySources.find(event->code);
    if (down) {
        if (held == gKeySources.end()) {
            const int virtualKey = routeKey(physical);
            if (virtualKey > 0 && virtualKey <= 255) {
                gKeySources[event->code] = virtualKey;
                press(virtualKey);
                postKeyMessage(virtualKey, virtualKey == VkMenu || event->altKey);
            }
        }
    } else if (held != gKeySources.end()) {
        release(held->second);
        gKeySources.erase(held);
    }
    // The page would scroll on the arrows and Space, move the focus on Tab and open its menu
    // on Alt: every key the game reads is kept from it.
    return EM_TRUE;
}

EM_BOOL onBlur(int, const EmscriptenFocusEvent*, void*) {
    releaseKeys();
    postMessage(Message{MessageKillFocus, 0});
    return EM_FALSE;
}

EM_BOOL onFocus(int, const EmscriptenFocusEvent*, void*) {
    postMessage(Message{MessageSetFocus, 0});
    return EM_FALSE;
}

// The standard Gamepad mapping's button numbers, as the pad buttons the bindings know.
const int kStandardButtons[] = {
    PadA,      PadB,        PadX,        PadY,         PadLeftShoulder, PadRightShoulder,
    -1,        -1,          PadBack,     PadStart,     PadLeftStick,    PadRightStick,
    PadDpadUp, PadDpadDown, PadDpadLeft, PadDpadRight, PadGuide,
};

// Start is also Enter, so it pauses only when held: the pause key is pressed once, half a
// second after Start went down.
constexpr uint64_t kStartHoldUs = 500000;

void setButton(int button, bool down) {
    InputState& input = webState.input;
    if (input.buttonDown[button] == down) return;
    input.buttonDown[button] = down;
    const int virtualKey = padButtonKey(button);
    if (button == PadStart && down) {
        input.startDownAt = performanceCounter();
        input.startHoldFired = false;
    }
    if (virtualKey <= 0 || virtualKey > 255) return;
    if (down) {
        press(virtualKey);
    } else {
        release(virtualKey);
    }
}

}  // namespace

void listenToInput() {
    const char* target = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(target, nullptr, EM_TRUE, onKey);
    emscripten_set_keyup_callback(target, nullptr, EM_TRUE, onKey);
    emscripten_set_blur_callback(target, nullptr, EM_TRUE, onBlur);
    emscripten_set_focus_callback(target, nullptr, EM_TRUE, onFocus);
}

void pollPads() {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    std::array<bool, PadButtonCount> down{};
    const int pads = emscripten_get_num_gamepads();
    for (int i = 0; i < pads; ++i) {
        EmscriptenGamepadEvent pad;
        if (emscripten_get_gamepad_status(i, &pad) != EMSCRIPTEN_RESULT_SUCCESS) continue;
        if (!pad.connected || std::strcmp(pad.mapping, "standard") != 0) continue;
        const int count = pad.numButtons < 17 ? pad.numButtons : 17;
        for (int b = 0; b < count; ++b) {
            const int button = kStandardButtons[b];
            if (button >= 0 && pad.digitalButton[b]) down[button] = true;
        }
    }
    // A pad that went away leaves no button held: only what some pad holds now is down.
    for (int b = 0; b < PadButtonCount; ++b) setButton(b, down[b]);
    InputState& input = webState.input;
    if (input.buttonDown[PadStart] && !input.startHoldFired &&
        performanceCounter() - input.startDownAt >= kStartHoldUs) {
        input.startHoldFired = true;
        input.pressedSinceQuery[VkPause] = true;
    }
}

void releaseKeys() {
    gKeySources.clear();
    webState.input = {};
}

int16_t asyncKeyState(int virtualKey) {
    // Sampling eight keys in a row needs one look at the pads, not eight.
    const uint64_t now = performanceCounter();
    if (now - webState.lastPump >= 1000) {
        webState.lastPump = now;
        pumpEvents();
    }
    if (virtualKey <= 0 || virtualKey > 255) return 0;
    InputState& input = webState.input;
    uint16_t state = input.downCount[virtualKey] > 0 ? 0x8000 : 0;
    if (input.pressedSinceQuery[virtualKey]) state |= 1;
    input.pressedSinceQuery[virtualKey] = false;
    return static_cast<int16_t>(state);
}

}  // namespace platform::web
