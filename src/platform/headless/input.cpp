// Headless keys: events scripted in an input file, "MS KEY down|up" per line, applied when
// the virtual clock reaches their time.
#include <algorithm>
#include <cctype>
#include <sstream>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/headless/headless_internal.h"

namespace platform::headless {

namespace {

// An input file names one key event a line; no test run needs a fraction of this.
constexpr size_t kMaxInputFileBytes = size_t{16} << 20;

struct KeyName {
    const char* name;
    int virtualKey;
};

const KeyName kKeyNames[] = {
    {"UP", VkUp},         {"DOWN", VkDown},   {"LEFT", VkLeft},       {"RIGHT", VkRight},
    {"RETURN", VkReturn}, {"SPACE", VkSpace}, {"CONTROL", VkControl}, {"MENU", VkMenu},
    {"ESCAPE", VkEscape}, {"TAB", VkTab},     {"LWIN", VkLWin},
};

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The fixed names, then the letters, digits and function keys a player can bind keys to
// (SHIFT and the other keys the game never reads stay unknown).
int keyByName(const std::string& name) {
    std::string wanted = upper(name);
    for (const KeyName& key : kKeyNames) {
        if (wanted == key.name) return key.virtualKey;
    }
    if (wanted == "F1") return VkF1;
    const int bindable = platform::keyByName(wanted);
    const bool letterOrDigit = wanted.size() == 1;
    const bool functionKey = bindable >= VkF1 && bindable <= VkF1 + 9;
    return letterOrDigit || functionKey ? bindable : -1;
}

// The messages the SDL backend would post for the same key, so the window procedure sees
// the same traffic in both.
void postKeyMessage(int virtualKey) {
    if (virtualKey == VkMenu || headlessState.input.down[VkMenu]) {
        postMessage(Message{MessageSysKeyDown, virtualKey});
    } else {
        postMessage(Message{MessageKeyDown, virtualKey});
    }
}

void apply(const KeyEvent& event) {
    // The left Windows key never reaches the game.
    if (event.virtualKey == VkLWin) return;
    // The script presses keyboard keys: a key moved to another action reads as that action.
    const int key = routeKey(event.virtualKey);
    if (key == 0) return;
    InputState& input = headlessState.input;
    if (event.down) {
        input.pressedSinceQuery[key] = true;
        if (!input.down[key]) postKeyMessage(key);
    }
    input.down[key] = event.down;
}

void applyDueEvents() {
    InputState& input = headlessState.input;
    while (input.nextEvent < input.events.size() && input.events[input.nextEvent].time <= now()) {
        apply(input.events[input.nextEvent++]);
    }
}

}  // namespace

bool parseInputScript(const std::string& name, const std::string& text, std::string& error) {
    std::vector<KeyEvent> events;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    auto fail = [&](const std::string& message) {
        error = name + ":" + std::to_string(lineNumber) + ": " + message;
        return false;
    };
    while (std::getline(lines, line)) {
        ++lineNumber;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string word; words >> word;) tokens.push_back(word);
        if (tokens.empty()) continue;
        if (tokens.size() != 3) return fail("expected \"MS KEY down|up\"");

        const std::string& ms = tokens[0];
        // Up to 12 digits: far beyond any run, and the microseconds cannot overflow.
        if (ms.empty() || ms.size() > 12 ||
            !std::all_of(ms.begin(), ms.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return fail("bad time \"" + ms + "\" (milliseconds since start)");
        }
        KeyEvent event;
        event.time = std::stoull(ms) * 1000;
        event.virtualKey = keyByName(tokens[1]);
        if (event.virtualKey < 0) return fail("unknown key \"" + tokens[1] + "\"");
        std::string action = upper(tokens[2]);
        if (action != "DOWN" && action != "UP") {
            return fail("expected down or up, not \"" + tokens[2] + "\"");
        }
        event.down = action == "DOWN";
        if (!events.empty() && event.time < events.back().time) {
            return fail("time " + ms + " is earlier than the line before");
        }
        events.push_back(event);
    }
    headlessState.input = InputState{std::move(events)};
    return true;
}

bool loadInputScript(const std::string& path, std::string& error) {
    std::string text;
    const FileRead result = readRegularFile(path, kMaxInputFileBytes, text);
    if (result != FileRead::ok) {
        error = path + ":0: cannot read the input file";
        if (result != FileRead::missing) error += std::string(" (") + describe(result) + ")";
        return false;
    }
    return parseInputScript(path, text, error);
}

void pumpEvents() {
    applyDueEvents();
}

int scriptedKeyEventsLeft() {
    applyDueEvents();
    const InputState& input = headlessState.input;
    return static_cast<int>(input.events.size() - input.nextEvent);
}

int16_t asyncKeyState(int virtualKey) {
    applyDueEvents();
    if (virtualKey < 0 || virtualKey > 255) return 0;
    InputState& input = headlessState.input;
    uint16_t state = input.down[virtualKey] ? 0x8000 : 0;
    if (input.pressedSinceQuery[virtualKey]) state |= 1;
    input.pressedSinceQuery[virtualKey] = false;
    return static_cast<int16_t>(state);
}

}  // namespace platform::headless
