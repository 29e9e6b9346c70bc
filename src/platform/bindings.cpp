// Which keyboard key and pad button stand for each game action.  The game itself only ever
// reads its fixed codes (VkControl jumps, ...); a remapped key is turned into that code where
// the backend first hears of it, so nothing above the platform knows keys can move.
#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace platform {

namespace {

struct ActionInfo {
    const char* name;
    int key;            // the code the game reads
    int defaultButton;  // the pad button it starts on
};

const ActionInfo kActions[ActionCount] = {
    {"left", VkLeft, PadDpadLeft}, {"right", VkRight, PadDpadRight}, {"up", VkUp, PadDpadUp},
    {"down", VkDown, PadDpadDown}, {"jump", VkControl, PadA},        {"attack", VkMenu, PadX},
    {"special", VkSpace, PadY},    {"confirm", VkReturn, PadStart},  {"leave", VkEscape, PadBack},
};

struct NamedKey {
    const char* name;
    int key;
};

// Letters, digits and F2-F10 are added by keyByName; F1 (controls), F11 and F12 belong to
// the game and the platform, and the left Windows key never reaches the game.
const NamedKey kNamedKeys[] = {
    {"UP", VkUp},         {"DOWN", VkDown},   {"LEFT", VkLeft},       {"RIGHT", VkRight},
    {"RETURN", VkReturn}, {"SPACE", VkSpace}, {"CONTROL", VkControl}, {"ALT", VkMenu},
    {"MENU", VkMenu},     {"SHIFT", VkShift}, {"ESCAPE", VkEscape},   {"TAB", VkTab},
    {"BACKSPACE", 0x08},  {"PAGEUP", 0x21},   {"PAGEDOWN", 0x22},     {"END", 0x23},
    {"HOME", 0x24},       {"INSERT", 0x2D},   {"DELETE", 0x2E},
};

const char* const kButtonNames[PadButtonCount] = {
    "A",
    "B",
    "X",
    "Y",
    "BACK",
    "GUIDE",
    "START",
    "LEFTSTICK",
    "RIGHTSTICK",
    "LEFTSHOULDER",
    "RIGHTSHOULDER",
    "DPUP",
    "DPDOWN",
    "DPLEFT",
    "DPRIGHT",
};

struct Bindings {
    std::array<int, ActionCount> keys{};
    std::array<int, ActionCount> buttons{};
    std::array<int, 256> route{};                   // keyboard code -> game code
    std::array<int, PadButtonCount> buttonRoute{};  // pad button -> game code
};

Bindings makeDefaults() {
    Bindings b;
    for (int k = 0; k < 256; ++k) b.route[k] = k;
    b.buttonRoute[PadGuide] = VkPause;
    for (int a = 0; a < ActionCount; ++a) {
        b.keys[a] = kActions[a].key;
        b.buttons[a] = kActions[a].defaultButton;
        b.buttonRoute[kActions[a].defaultButton] = kActions[a].key;
    }
    return b;
}

Bindings bindings = makeDefaults();

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

const char* actionName(int action) {
    return action >= 0 && action < ActionCount ? kActions[action].name : "";
}

int actionKey(int action) {
    return action >= 0 && action < ActionCount ? kActions[action].key : 0;
}

int keyByName(const std::string& name) {
    const std::string wanted = upper(name);
    if (wanted.size() == 1 && std::isalnum(static_cast<unsigned char>(wanted[0]))) {
        return wanted[0];
    }
    if (wanted.size() >= 2 && wanted[0] == 'F') {
        int n = 0;
        for (size_t i = 1; i < wanted.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(wanted[i])) || n > 10) return -1;
            n = n * 10 + (wanted[i] - '0');
        }
        return n >= 2 && n <= 10 ? VkF1 + n - 1 : -1;
    }
    for (const NamedKey& key : kNamedKeys) {
        if (wanted == key.name) return key.key;
    }
    return -1;
}

const char* keyName(int virtualKey) {
    static char single[2];
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) {
        single[0] = static_cast<char>(virtualKey);
        return single;
    }
    static const char* const kFunctionNames[] = {"F2", "F3", "F4", "F5", "F6",
                                                 "F7", "F8", "F9", "F10"};
    if (virtualKey >= VkF1 + 1 && virtualKey <= VkF1 + 9)
        return kFunctionNames[virtualKey - VkF1 - 1];
    for (const NamedKey& key : kNamedKeys) {
        if (key.key == virtualKey) return key.name;
    }
    return "";
}

int padButtonByName(const std::string& name) {
    const std::string wanted = upper(name);
    for (int b = 0; b < PadButtonCount; ++b) {
        if (wanted == kButtonNames[b]) return b;
    }
    return -1;
}

const char* padButtonName(int button) {
    return button >= 0 && button < PadButtonCount ? kButtonNames[button] : "";
}

void resetBindings() {
    bindings = makeDefaults();
}

void setBindings(const int keys[ActionCount], const int buttons[ActionCount]) {
    Bindings b = makeDefaults();
    // Every moved action first gives up its own key, so two actions may swap keys.
    for (int a = 0; a < ActionCount; ++a) {
        if (keys[a] > 0 && keys[a] < 256 && keys[a] != kActions[a].key)
            b.route[kActions[a].key] = 0;
        if (buttons[a] >= 0 && buttons[a] < PadButtonCount &&
            buttons[a] != kActions[a].defaultButton)
            b.buttonRoute[kActions[a].defaultButton] = 0;
    }
    for (int a = 0; a < ActionCount; ++a) {
        if (keys[a] > 0 && keys[a] < 256) {
            b.route[keys[a]] = kActions[a].key;
            b.keys[a] = keys[a];
        }
        if (buttons[a] >= 0 && buttons[a] < PadButtonCount) {
            b.buttonRoute[buttons[a]] = kActions[a].key;
            b.buttons[a] = buttons[a];
        }
    }
    bindings = b;
}

int routeKey(int physicalKey) {
    return physicalKey > 0 && physicalKey < 256 ? bindings.route[physicalKey] : 0;
}

int padButtonKey(int button) {
    return button >= 0 && button < PadButtonCount ? bindings.buttonRoute[button] : 0;
}

int boundKey(int action) {
    return action >= 0 && action < ActionCount ? bindings.keys[action] : 0;
}

int boundButton(int action) {
    return action >= 0 && action < ActionCount ? bindings.buttons[action] : -1;
}

}  // namespace platform
