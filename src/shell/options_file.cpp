/*
 * Turns the options text into a GameOptions and hands parts of it to the platform and the mixer.
 * loadOptionsFile is the entry: with no readable file it tries to write the default text and
 * returns plain defaults, otherwise it passes the whole text to parseOptions and logs the problems
 * it collected. Parsing starts from a default GameOptions and overwrites one field per good line,
 * so a bad line costs only itself. Loading changes no bindings or volumes; that happens in
 * applyOptions, from whatever options the caller passes.
 */
#include "shell/options_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "audio/mixer.h"

namespace {

// Dropping "\r" here is what lets a file saved with CRLF line ends parse, since getline strips
// only the "\n". Text made up of blanks alone comes back empty.
std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Accepts a decimal number only if it uses up the whole text and lies in low..high, both included.
// "12x" stops at the x and fails; "101" fails against a high of 100. On failure `out` keeps its
// old value.
bool parseWhole(const std::string& text, long low, long high, int& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol reports overflow through errno but never clears it, so a value left by an earlier
    // call would make a good number look bad.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno || *end != '\0' || value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

// The match is exact, case included. The -1 lets parseOptions treat an unknown action like an
// unknown option.
int actionByName(const std::string& name) {
    for (int a = 0; a < platform::ActionCount; ++a) {
        if (name == platform::actionName(a)) return a;
    }
    return -1;
}

}  // namespace

// The two arrays have no initialisers in the struct, so this constructor must fill every entry;
// the other fields take the defaults written beside them.
GameOptions::GameOptions() {
    for (int a = 0; a < platform::ActionCount; ++a) {
        keys[a] = platform::actionKey(a);
    }
    // The list is positional: entry a belongs to action a, so it has to follow the platform's
    // action order. If actions are added without extending it, the new entries become 0.
    const int defaultButtons[platform::ActionCount] = {
        platform::PadDpadLeft, platform::PadDpadRight, platform::PadDpadUp,
        platform::PadDpadDown, platform::PadA,         platform::PadX,
        platform::PadY,        platform::PadStart,     platform::PadBack,
    };
    for (int a = 0; a < platform::ActionCount; ++a) buttons[a] = defaultButtons[a];
}

std::string optionsPath() {
    return platform::configDirectory() + "/plombira.ini";
}

std::string defaultOptionsText() {
    const GameOptions defaults;
    std::string text =
        "# Plombira options: one `name = value` per line; `#` starts a comment.  A line the\n"
        "# game does not understand is reported with its number and the default is used.\n"
        "# Delete the file to get every default back.\n"
        "\n"
        "# Keyboard key of each action: A-Z, 0-9, F2-F10, UP DOWN LEFT RIGHT RETURN SPACE\n"
        "# CONTROL ALT SHIFT ESCAPE TAB BACKSPACE PAGEUP PAGEDOWN HOME END INSERT DELETE.\n"
        "# P pauses a stage and F1 shows the controls, whatever is bound here.\n";
    // The names come from the same actionName that actionByName compares with, so these lines are
    // recognised when the file is read back.
    for (int a = 0; a < platform::ActionCount; ++a) {
        text += "key." + std::string(platform::actionName(a)) + " = " +
                platform::keyName(defaults.keys[a]) + "\n";
    }
    text +=
        "\n"
        "# Gamepad button of each action: A B X Y BACK GUIDE START LEFTSTICK RIGHTSTICK\n"
        "# LEFTSHOULDER RIGHTSHOULDER DPUP DPDOWN DPLEFT DPRIGHT.  Guide, or Start held for\n"
        "# half a second, pauses a stage.\n";
    for (int a = 0; a < platform::ActionCount; ++a) {
        text += "pad." + std::string(platform::actionName(a)) + " = " +
                platform::padButtonName(defaults.buttons[a]) + "\n";
    }
    // These values are plain text, unlike the bindings above, which are read from `defaults`. A
    // changed default in GameOptions has to be changed here as well.
    text +=
        "\n"
        "# Volumes, 0 (silent) to 100 (full).\n"
        "music_volume = 100\n"
        "effects_volume = 100\n"
        "\n"
        "# yes: borderless fullscreen on the desktop; no: a window of 640 x 480 times the\n"
        "# scale (1 to 8).  --fullscreen, --windowed and --scale win over these.\n"
        "fullscreen = yes\n"
        "scale = 2\n";
    return text;
}

// When an option appears twice, the later good line wins. Blank lines and pure comments are
// skipped but still counted, so the reported number matches what an editor shows.
GameOptions parseOptions(const std::string& name, const std::string& text,
                         std::vector<std::string>& problems) {
    GameOptions options;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        auto problem = [&](const std::string& reason) {
            problems.push_back(name + ":" + std::to_string(lineNumber) + ": " + reason +
                               "; the default is used");
        };
        // The comment is cut before the line is split, so `scale = 3 # big` becomes `scale = 3`,
        // and no value can contain a `#`.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        line = trim(line);
        if (line.empty()) continue;
        // Only the first `=` splits the line; a second one stays in the value, which then fails
        // that option's own check.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            problem("expected `name = value`");
            continue;
        }
        const std::string key = trim(line.substr(0, eq));
        const std::string value = trim(line.substr(eq + 1));
        const std::string shown = "\"" + value + "\" for " + key;
        int number = 0;
        // rfind with position 0 tests for a prefix, and substr(4) is the action name after "key.".
        // A name that is no action fails this condition and ends in the last branch as an unknown
        // option.
        if (key.rfind("key.", 0) == 0 && actionByName(key.substr(4)) >= 0) {
            const int code = platform::keyByName(value);
            // Zero is refused for a key code, while pad buttons below refuse only negative
            // numbers, so button 0 can be bound.
            if (code <= 0) {
                problem("unknown key " + shown);
                continue;
            }
            options.keys[actionByName(key.substr(4))] = code;
        } else if (key.rfind("pad.", 0) == 0 && actionByName(key.substr(4)) >= 0) {
            const int button = platform::padButtonByName(value);
            if (button < 0) {
                problem("unknown pad button " + shown);
                continue;
            }
            options.buttons[actionByName(key.substr(4))] = button;
        } else if (key == "music_volume" || key == "effects_volume") {
            if (!parseWhole(value, 0, 100, number)) {
                problem("bad volume " + shown + " (0 to 100)");
                continue;
            }
            (key == "music_volume" ? options.musicVolume : options.effectsVolume) = number;
        } else if (key == "fullscreen") {
            if (value != "yes" && value != "no") {
                problem("bad value " + shown + " (yes or no)");
                continue;
            }
            options.fullscreen = value == "yes";
        } else if (key == "scale") {
            if (!parseWhole(value, 1, 8, number)) {
                problem("bad scale " + shown + " (1 to 8)");
                continue;
            }
            options.scale = number;
        } else {
            problem("unknown option \"" + key + "\"");
        }
    }
    return options;
}

GameOptions loadOptionsFile() {
    const std::string path = optionsPath();
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // First start: the player gets a file to edit, with every option explained.  It is
        // written beside and renamed into place, so a game starting at the same moment reads
        // either no file or the whole of it.
        const std::string temporary = path + ".tmp" + std::to_string(getpid());
        if (FILE* out = std::fopen(temporary.c_str(), "wb")) {
            const std::string text = defaultOptionsText();
            const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
            // fclose stands first so that the file is closed even after a short write, and because
            // buffered data may fail only at that point. The rename runs only when the write and
            // the close both succeeded; otherwise the temporary file is removed.
            if (std::fclose(out) != 0 || !written ||
                std::rename(temporary.c_str(), path.c_str()) != 0) {
                std::remove(temporary.c_str());
            }
        }
        // The caller gets the defaults whether or not the file could be written.
        return GameOptions{};
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::vector<std::string> problems;
    // The full path serves as the name, so each logged problem tells the player which file to
    // edit.
    GameOptions options = parseOptions(path, text.str(), problems);
    for (const std::string& p : problems) platform::logOnce(p);
    return options;
}

// The fullscreen and scale fields are not passed on here.
void applyOptions(const GameOptions& options) {
    platform::setBindings(options.keys, options.buttons);
    mixer.musicVolume = options.musicVolume;
    mixer.effectsVolume = options.effectsVolume;
}
