// plombira-tool: the stage authors' toolbox.  One entry per command group; the groups parse
// their own arguments.
#include <cstdio>
#include <cstring>

#include "commands.h"

namespace {

// Picks a command group by the first argument and hands the rest of the command line to it. main
// deals with the help and version options first, then searches kGroups and returns the chosen
// handler's result as the exit status. The same table feeds the help text, so a new group needs
// one row here.
struct CommandGroup {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* summary;
};

// Help lists the rows in this order and prints only the summary, so the command word at its start
// must be kept equal to name by hand.
const CommandGroup kGroups[] = {
    {"build", runBuildCommand,
     "build CONTENT_DIR OUT_DIR      compile a content tree into game data"},
    {"script", runScriptCommand,
     "script compile|check FILE...   compile or check stage scripts (--list shows the program)"},
    {"project", runProjectCommand, "project info FILE.PRJ --json   show a project file"},
    {"image", runImageCommand, "image decode|info FILE ...      decode or describe a picture"},
    {"sprite", runSpriteCommand, "sprite info FILE.SPR --json     show a sprite set"},
    {"tileset", runTilesetCommand, "tileset info FILE --json        show a tile set"},
    {"map", runMapCommand, "map info FILE --json            show a tile map"},
    {"wav", runWavCommand, "wav info FILE --json            show a sound file"},
    {"music", runMusicCommand,
     "music render|loudness FILE...  render music offline, or measure its level"},
    {"replay", runReplayCommand, "replay info FILE --json         show a tape and its key presses"},
};

void printHelp() {
    std::printf("usage: plombira-tool COMMAND [ARGS...]\n\ncommands:\n");
    for (const CommandGroup& g : kGroups) std::printf("  %s\n", g.summary);
    std::printf("\n  --help     this text\n  --version  print the version\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h")) {
        printHelp();
        // Help that was asked for succeeds; a bare call prints the same text but exits with 2, as
        // an unknown command does.
        return argc < 2 ? 2 : 0;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::printf("plombira-tool %s\n", PLOMBIRA_VERSION);
        return 0;
    }
    for (const CommandGroup& g : kGroups) {
        // Shifting by one makes the group name the handler's argv[0]: "plombira-tool wav info
        // A.WAV" has argc 4 here and 3 in the handler.
        if (!std::strcmp(argv[1], g.name)) return g.run(argc - 1, argv + 1);
    }
    std::fprintf(stderr, "plombira-tool: unknown command '%s' (see --help)\n", argv[1]);
    return 2;
}
