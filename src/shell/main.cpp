// The program entry: reads the command line, runs the game, and on the way out writes what
// was asked for (a screenshot, the state dump).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/tape.h"
#include "shell/data_root.h"
#include "shell/driver.h"
#include "shell/live_reload.h"
#include "shell/options_file.h"
#include "shell/settings.h"
#include "shell/state_dump.h"

namespace {

// Nothing ties this text to the parser: a new option needs a line here as well as a table entry or
// a branch in parseCommandLine.
const char kUsage[] =
    "usage: plombira [OPTIONS]\n"
    "\n"
    "  --data DIR             data root (default: $PLOMBIRA_DATA, then\n"
    "                         ../share/plombira/data beside the program, then .)\n"
    "  --windowed             play in a window\n"
    "  --fullscreen           borderless fullscreen on the desktop (default)\n"
    "  --scale N              window scale with --windowed, 1..8 (default 2)\n"
    "  --headless             no window or audio device; virtual clock, keys from --input\n"
    "  --input FILE           headless key events, one 'MS KEY down|up' per line\n"
    "  --passes N             stop after N idle stage passes and exit 0\n"
    "  --screenshot FILE.png  write the last presented frame on exit\n"
    "  --pixel-format 565|555 pixel layout of the game's surfaces (default 565)\n"
    "  --config-dir DIR       where vemto.cfg, plombira.ini and screenshots go\n"
    "                         (default $XDG_CONFIG_HOME/vemto, else ~/.config/vemto)\n"
    "  --soundfont FILE       General MIDI soundfont for the music\n"
    "  --verbose              log each missing or rejected file once\n"
    "  --renderer auto|gpu|software\n"
    "                         how the window shows frames (default auto)\n"
    "  --frame-log FILE       write the time of every present, in microseconds\n"
    "  --project NAME         play that project file directly, without the front end\n"
    "  --stage N              with --project: play it as stage N (1..7) of the table\n"
    "  --state-json FILE      write the game's state as JSON on exit\n"
    "  --record FILE          write a tape of the session (replayable with --replay)\n"
    "  --replay FILE          play a tape again headless (--windowed: in a window, at its pace)\n"
    "  --replay-anyway        replay a tape from other data or another version all the same\n"
    "  --watch CONTENT_DIR    with --project: rebuild the content on a change and restart\n"
    "  --help                 this text\n"
    "  --version              print the version\n";

// What one command line asks for. parseCommandLine fills it twice in a replay: once from the real
// arguments and once from those stored in the tape, and setUpReplay merges the two.
struct CommandLine {
    platform::Options platform;
    DriverOptions driver;
    std::string screenshot;
    std::string stateJson;
    std::string record;
    std::string replay;
    bool replayAnyway = false;
    std::string watch;
    // What the command line named itself wins over the search and the options file.
    bool dataGiven = false;
    // Read by setUpReplay, which makes a scratch directory when this is false; an ordinary run
    // uses configDir as it stands.
    bool configDirGiven = false;
    bool windowGiven = false;
    bool scaleGiven = false;
};

// Returns the exit code for a bad command line, so a caller can print and leave in one statement.
int badUsage(const std::string& message) {
    std::fprintf(stderr, "plombira: %s (see --help)\n", message.c_str());
    return 2;
}

// A whole decimal number in [low, high]; false for anything else.
bool parseNumber(const std::string& text, long low, long high, long& out) {
    // strtol leaves end at the terminator for an empty text and returns 0, which the test below
    // would take for a number wherever 0 is in range.
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // otherwise reject a good number.
    errno = 0;
    long value = std::strtol(text.c_str(), &end, 10);
    if (errno || *end != '\0' || value < low || value > high) return false;
    out = value;
    return true;
}

// The options that take a text which may not be empty: "--data needs a directory" when it is.
struct TextOption {
    const char* name;
    // A function and not a member pointer, because some fields lie inside the nested platform and
    // driver structs, which a member pointer of CommandLine cannot reach.
    std::string* (*field)(CommandLine&);
    const char* needs;
    bool CommandLine::*given;  // set when the option is given, or nullptr
};

const TextOption kTextOptions[] = {
    {"--data", [](CommandLine& c) { return &c.platform.dataRoot; }, "a directory",
     &CommandLine::dataGiven},
    {"--input", [](CommandLine& c) { return &c.platform.inputFile; }, "a file", nullptr},
    {"--config-dir", [](CommandLine& c) { return &c.platform.configDir; }, "a directory",
     &CommandLine::configDirGiven},
    {"--soundfont", [](CommandLine& c) { return &c.platform.soundfont; }, "a file", nullptr},
    {"--screenshot", [](CommandLine& c) { return &c.screenshot; }, "a file name", nullptr},
    {"--state-json", [](CommandLine& c) { return &c.stateJson; }, "a file name", nullptr},
    {"--record", [](CommandLine& c) { return &c.record; }, "a file name", nullptr},
    {"--replay", [](CommandLine& c) { return &c.replay; }, "a tape file", nullptr},
    {"--watch", [](CommandLine& c) { return &c.watch; }, "a content directory", nullptr},
    {"--project", [](CommandLine& c) { return &c.driver.project; }, "a project file name", nullptr},
    {"--frame-log", [](CommandLine& c) { return &c.platform.frameLog; }, "a file", nullptr},
};

// The name must match in full and come without its "=value" part; nullptr sends the parser on to
// its other branches.
const TextOption* textOption(const std::string& name) {
    for (const TextOption& o : kTextOptions) {
        if (name == o.name) return &o;
    }
    return nullptr;
}

// Returns -1 to go on, else the exit code.
int parseCommandLine(int argc, char** argv, CommandLine& cl) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        // Splits at the first equals sign, so "--data=a=b" gives the option "--data" and the value
        // "a=b". A word that does not start with two dashes is left whole.
        if (size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        // Takes the value after the equals sign, or else the next word, and then moves i so that
        // the loop does not read that word as an option. False when the command line ends first.
        auto takeValue = [&](std::string& out) {
            if (!hasValue) {
                if (i + 1 >= argc) return false;
                value = argv[++i];
            }
            out = value;
            return true;
        };
        // A switch given a value, such as "--windowed=1", fails its branch on this test and falls
        // through to the unknown option message.
        auto noValue = [&]() { return !hasValue; };
        std::string text;

        if (const TextOption* o = textOption(arg)) {
            std::string& field = *o->field(cl);
            // The value goes straight into the field, so when an option is repeated the last one
            // counts.
            if (!takeValue(field) || field.empty())
                return badUsage(std::string(o->name) + " needs " + o->needs);
            if (o->given) cl.*(o->given) = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("plombira %s\n", PLOMBIRA_VERSION);
            return 0;
        } else if (arg == "--windowed" && noValue()) {
            cl.platform.fullscreen = false;
            cl.windowGiven = true;
        } else if (arg == "--fullscreen" && noValue()) {
            cl.platform.fullscreen = true;
            cl.windowGiven = true;
        } else if (arg == "--headless" && noValue()) {
            cl.platform.headless = true;
        } else if (arg == "--verbose" && noValue()) {
            cl.platform.verbose = true;
        } else if (arg == "--replay-anyway" && noValue()) {
            cl.replayAnyway = true;
        } else if (arg == "--scale") {
            long n = 0;
            if (!takeValue(text) || !parseNumber(text, 1, 8, n))
                return badUsage("--scale needs a whole number from 1 to 8");
            cl.platform.scale = static_cast<int>(n);
            cl.scaleGiven = true;
        } else if (arg == "--passes") {
            long n = 0;
            // The upper limit still fits a 32-bit long.
            if (!takeValue(text) || !parseNumber(text, 1, 2000000000L, n))
                return badUsage("--passes needs a positive whole number");
            cl.driver.passLimit = n;
        } else if (arg == "--pixel-format") {
            if (!takeValue(text) || (text != "565" && text != "555"))
                return badUsage("--pixel-format needs 565 or 555");
            cl.platform.pixelFormat = text == "555" ? 555 : 565;
        } else if (arg == "--renderer") {
            using Renderer = platform::Options::Renderer;
            if (!takeValue(text) || (text != "auto" && text != "gpu" && text != "software"))
                return badUsage("--renderer needs auto, gpu or software");
            cl.platform.renderer = text == "gpu"        ? Renderer::Gpu
                                   : text == "software" ? Renderer::Software
                                                        : Renderer::Auto;
        } else if (arg == "--stage") {
            long n = 0;
            if (!takeValue(text) || !parseNumber(text, 1, 7, n))
                return badUsage("--stage needs a stage number from 1 to 7");
            cl.driver.stage = static_cast<int>(n);
        } else if (arg == "--continue-answer") {
            // Answers the continue screen (0 continue, 1 give up) for the player: for tests.
            long n = 0;
            if (!takeValue(text) || !parseNumber(text, 0, 1, n))
                return badUsage("--continue-answer needs 0 or 1");
            cl.driver.continueAnswer = static_cast<int>(n);
        } else {
            // Prints the word as it was typed, with its "=value" part, which arg no longer has.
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

// Reads in binary, so the bytes reach the tape unchanged; a file that cannot be opened gives an
// empty string.
std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The data root found without --data; says on stderr where it looked when it found none.
std::string searchedDataRoot() {
    const DataSearch search =
        searchDataRoot(std::getenv("PLOMBIRA_DATA"), executablePath(), holdsGameData);
    if (!search.found) std::fprintf(stderr, "plombira: %s\n", noDataMessage(search).c_str());
    // Returned even when nothing was found: the message above is the only sign, and the caller
    // goes on with this root.
    return search.root;
}

// A run asked for a file it did not get ends with this code, so a script driving the game
// cannot take a missing or stale file for the run's result.
constexpr int kExitWriteFailed = 3;

// What a run leaves behind when the game ends.
struct RunOutputs {
    std::string screenshot;
    std::string stateJson;
    std::string scratchDir;  // a replay's copy of the recorded settings
};

RunOutputs gOutputs;

void removeScratchDir() {
    if (gOutputs.scratchDir.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(gOutputs.scratchDir, ignored);
}

// Completes the tape and writes the files asked for; the exit code, `code` when they were
// written.
int finishRun(int code) {
    platform::finishTape();
    bool written = gOutputs.screenshot.empty() || writeScreenshot(gOutputs.screenshot);
    if (!gOutputs.stateJson.empty() &&
        !writeStateDump(gOutputs.stateJson, driverState.idlePasses)) {
        std::fprintf(stderr, "plombira: could not write the state dump %s\n",
                     gOutputs.stateJson.c_str());
        written = false;
    }
    removeScratchDir();
    return written ? code : kExitWriteFailed;
}

// A replay that stops before the game does (the end of a tape saved with F9, its window
// closed) leaves the state and the frame of that moment.  One that diverges leaves nothing
// but its line: the game there is no longer in the recorded session.
[[noreturn]] void endReplayEarly(int code) {
    if (code == 0) std::exit(finishRun(0));
    removeScratchDir();
    std::_Exit(code);
}

// Configures the run a tape recorded, with what this command line may change about it (data,
// config directory, a window, the outputs).  -1 to go on, else the exit code.
int setUpReplay(const CommandLine& cl, std::string& scratchDir) {
    platform::Tape tape;
    std::string error;
    if (!platform::readTapeFile(cl.replay, tape, error)) {
        std::fprintf(stderr, "plombira: %s\n", error.c_str());
        return 2;
    }
    std::vector<std::string> words{"plombira"};
    words.insert(words.end(), tape.header.args.begin(), tape.header.args.end());
    std::vector<char*> args;
    for (std::string& word : words) args.push_back(word.data());
    CommandLine recorded;
    if (parseCommandLine(static_cast<int>(args.size()), args.data(), recorded) >= 0) {
        std::fprintf(stderr, "plombira: %s: the recorded command line is not understood\n",
                     cl.replay.c_str());
        return 2;
    }
    if (tape.header.version != PLOMBIRA_VERSION && !cl.replayAnyway) {
        std::fprintf(stderr,
                     "plombira: %s was recorded by version %s, this is %s (--replay-anyway "
                     "plays it all the same)\n",
                     cl.replay.c_str(), tape.header.version.c_str(), PLOMBIRA_VERSION);
        return 2;
    }
    platform::Options options = recorded.platform;
    // The data root this command line names, else the recorded one's, else the search's.
    if (cl.dataGiven) {
        options.dataRoot = cl.platform.dataRoot;
    } else if (!recorded.dataGiven) {
        options.dataRoot = searchedDataRoot();
    }
    if (platform::hashDataSet(options.dataRoot) != tape.header.dataHash && !cl.replayAnyway) {
        std::fprintf(stderr,
                     "plombira: %s was recorded with other data than %s (--replay-anyway plays "
                     "it all the same)\n",
                     cl.replay.c_str(), options.dataRoot.c_str());
        return 2;
    }
    const bool window = !cl.platform.fullscreen;  // --windowed shows the replay
    options.fullscreen = false;
    options.scale = cl.platform.scale;
    options.verbose = cl.platform.verbose;
    // The recorded settings, never the player's own: the replay reads and writes its copy.
    if (cl.configDirGiven) {
        options.configDir = cl.platform.configDir;
    } else {
        std::string pattern = (std::filesystem::temp_directory_path() / "plombira-replay-XXXXXX");
        if (!mkdtemp(pattern.data())) {
            std::fprintf(stderr, "plombira: cannot make a scratch config directory\n");
            return 2;
        }
        options.configDir = scratchDir = pattern;
    }
    platform::configure(options);
    if (!tape.header.settings.empty()) {
        std::ofstream(settingsPath(), std::ios::binary) << tape.header.settings;
    }
    driverOptions = recorded.driver;
    // --passes here stops the replay early (just before a divergence, to look at the state
    // there); it cannot make the recorded session longer.
    const long recordedLimit = recorded.driver.passLimit;
    if (cl.driver.passLimit > 0 && (recordedLimit == 0 || cl.driver.passLimit < recordedLimit)) {
        driverOptions.passLimit = cl.driver.passLimit;
    }
    platform::startReplay(tape, window, &driverState.idlePasses, endReplayEarly);
    return -1;
}

// Tapes the session: to --record's file, or only in memory for F9 in a window.
int setUpRecording(const CommandLine& cl, int argc, char** argv) {
    // A headless run without --record has nowhere to put a tape and goes on untaped; one with
    // --record is taped like any other.
    if (cl.record.empty() && cl.platform.headless) return -1;
    platform::TapeHeader header;
    header.version = PLOMBIRA_VERSION;
    header.dataHash = platform::hashDataSet(cl.platform.dataRoot);
    // The whole command line is stored, even --record and --screenshot. At replay these are parsed
    // but not acted on, since setUpReplay takes just the platform and driver options and dataGiven
    // from it.
    header.args.assign(argv + 1, argv + argc);
    const std::string settings = settingsPath();
    // Without a settings file the header's text stays empty, and the replay then writes none
    // either.
    if (std::filesystem::exists(settings)) header.settings = fileText(settings);
    if (!platform::startRecording(cl.record, header)) {
        std::fprintf(stderr, "plombira: cannot write the tape %s\n", cl.record.c_str());
        return 2;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine cl;
    if (int code = parseCommandLine(argc, argv, cl); code >= 0) return code;
    if (!cl.watch.empty() && cl.driver.project.empty()) {
        return badUsage("--watch needs --project: it restarts the previewed project");
    }
    if (cl.driver.stage != 0 && cl.driver.project.empty()) {
        return badUsage("--stage needs --project: the table plays its own stage numbers");
    }
    gOutputs.screenshot = cl.screenshot;
    gOutputs.stateJson = cl.stateJson;
    if (!cl.replay.empty()) {
        if (int code = setUpReplay(cl, gOutputs.scratchDir); code >= 0) return code;
    } else {
        if (!cl.dataGiven) cl.platform.dataRoot = searchedDataRoot();
        // The options file lives in the config directory, which the command line may move.
        platform::configure(cl.platform);
        const GameOptions options = loadOptionsFile();
        if (!cl.windowGiven) cl.platform.fullscreen = options.fullscreen;
        if (!cl.scaleGiven) cl.platform.scale = options.scale;
        platform::configure(cl.platform);
        applyOptions(options);
        driverOptions = cl.driver;
        // After the last configure: configuring again would drop the tape's wrapper.
        if (int code = setUpRecording(cl, argc, argv); code >= 0) return code;
        // The data is brought up to date first, so the preview starts from the sources.
        if (!cl.watch.empty()) {
            if (!startLiveReload(cl.watch, bakeContentTree)) return 2;
            liveReloadNow();
        }
        if (cl.dataGiven && !platform::isHeadless() && !holdsGameData(cl.platform.dataRoot)) {
            // The run goes on as it would with files missing, but a black window with no word
            // would leave a player guessing (a headless run names each missing file with
            // --verbose).
            std::fprintf(stderr, "plombira: no game data in %s (it has no DATA directory)\n",
                         cl.platform.dataRoot.c_str());
        }
    }

    return finishRun(gameMain());
}
