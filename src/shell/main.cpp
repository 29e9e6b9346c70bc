// The program entry: reads the command line, runs the game, and on the way out writes what
// was asked for (a screenshot, the state dump).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "shell/driver.h"
#include "shell/state_dump.h"

namespace {

const char kUsage[] =
    "usage: plombira [OPTIONS]\n"
    "\n"
    "  --data DIR             data root (default: the current directory)\n"
    "  --windowed             play in a window\n"
    "  --fullscreen           borderless fullscreen on the desktop (default)\n"
    "  --scale N              window scale with --windowed, 1..8 (default 2)\n"
    "  --headless             no window or audio device; virtual clock, keys from --input\n"
    "  --input FILE           headless key events, one 'MS KEY down|up' per line\n"
    "  --passes N             stop after N idle stage passes and exit 0\n"
    "  --screenshot FILE.png  write the last presented frame on exit\n"
    "  --pixel-format 565|555 pixel layout of the game's surfaces (default 565)\n"
    "  --config-dir DIR       where vemto.cfg and screenshots go\n"
    "                         (default $XDG_CONFIG_HOME/vemto, else ~/.config/vemto)\n"
    "  --soundfont FILE       General MIDI soundfont for the music\n"
    "  --verbose              log each missing or rejected file once\n"
    "  --project NAME         play that project file directly, without the front end\n"
    "  --state-json FILE      write the game's state as JSON on exit\n"
    "  --help                 this text\n"
    "  --version              print the version\n";

struct CommandLine {
    platform::Options platform;
    DriverOptions driver;
    std::string screenshot;
    std::string stateJson;
};

int badUsage(const std::string& message) {
    std::fprintf(stderr, "plombira: %s (see --help)\n", message.c_str());
    return 2;
}

// A whole decimal number in [low, high]; false for anything else.
bool parseNumber(const std::string& text, long low, long high, long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    if (errno || *end != '\0' || value < low || value > high) return false;
    out = value;
    return true;
}

// Returns -1 to go on, else the exit code.
int parseCommandLine(int argc, char** argv, CommandLine& cl) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        auto takeValue = [&](std::string& out) {
            if (!hasValue) {
                if (i + 1 >= argc) return false;
                value = argv[++i];
            }
            out = value;
            return true;
        };
        auto noValue = [&]() { return !hasValue; };
        std::string text;

        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("plombira %s\n", PLOMBIRA_VERSION);
            return 0;
        } else if (arg == "--windowed" && noValue()) {
            cl.platform.fullscreen = false;
        } else if (arg == "--fullscreen" && noValue()) {
            cl.platform.fullscreen = true;
        } else if (arg == "--headless" && noValue()) {
            cl.platform.headless = true;
        } else if (arg == "--verbose" && noValue()) {
            cl.platform.verbose = true;
        } else if (arg == "--data") {
            if (!takeValue(cl.platform.dataRoot) || cl.platform.dataRoot.empty())
                return badUsage("--data needs a directory");
        } else if (arg == "--input") {
            if (!takeValue(cl.platform.inputFile) || cl.platform.inputFile.empty())
                return badUsage("--input needs a file");
        } else if (arg == "--config-dir") {
            if (!takeValue(cl.platform.configDir) || cl.platform.configDir.empty())
                return badUsage("--config-dir needs a directory");
        } else if (arg == "--soundfont") {
            if (!takeValue(cl.platform.soundfont) || cl.platform.soundfont.empty())
                return badUsage("--soundfont needs a file");
        } else if (arg == "--screenshot") {
            if (!takeValue(cl.screenshot) || cl.screenshot.empty())
                return badUsage("--screenshot needs a file name");
        } else if (arg == "--state-json") {
            if (!takeValue(cl.stateJson) || cl.stateJson.empty())
                return badUsage("--state-json needs a file name");
        } else if (arg == "--project") {
            if (!takeValue(cl.driver.project) || cl.driver.project.empty())
                return badUsage("--project needs a project file name");
        } else if (arg == "--scale") {
            long n = 0;
            if (!takeValue(text) || !parseNumber(text, 1, 8, n))
                return badUsage("--scale needs a whole number from 1 to 8");
            cl.platform.scale = static_cast<int>(n);
        } else if (arg == "--passes") {
            long n = 0;
            if (!takeValue(text) || !parseNumber(text, 1, 2000000000L, n))
                return badUsage("--passes needs a positive whole number");
            cl.driver.passLimit = n;
        } else if (arg == "--pixel-format") {
            if (!takeValue(text) || (text != "565" && text != "555"))
                return badUsage("--pixel-format needs 565 or 555");
            cl.platform.pixelFormat = text == "555" ? 555 : 565;
        } else if (arg == "--continue-answer") {
            // Answers the continue screen (0 continue, 1 give up) for the player: for tests.
            long n = 0;
            if (!takeValue(text) || !parseNumber(text, 0, 1, n))
                return badUsage("--continue-answer needs 0 or 1");
            cl.driver.continueAnswer = static_cast<int>(n);
        } else {
            return badUsage("unknown option '" + std::string(argv[i]) + "'");
        }
    }
    return -1;
}

bool writeScreenshot(const std::string& path) {
    if (platform::saveLastFrame(path)) return true;
    std::fprintf(stderr, "plombira: could not write the screenshot %s\n", path.c_str());
    return false;
}

// A run asked for a file it did not get ends with this code, so a script driving the game
// cannot take a missing or stale file for the run's result.
constexpr int kExitWriteFailed = 3;

}  // namespace

int main(int argc, char** argv) {
    CommandLine cl;
    if (int code = parseCommandLine(argc, argv, cl); code >= 0) return code;
    platform::configure(cl.platform);
    driverOptions = cl.driver;

    int code = gameMain();

    bool written = cl.screenshot.empty() || writeScreenshot(cl.screenshot);
    if (!cl.stateJson.empty() && !writeStateDump(cl.stateJson, driverState.idlePasses)) {
        std::fprintf(stderr, "plombira: could not write the state dump %s\n", cl.stateJson.c_str());
        written = false;
    }
    return written ? code : kExitWriteFailed;
}
