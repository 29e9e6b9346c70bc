// plombira-tool build CONTENT_DIR OUT_DIR: compiles a content tree into the data tree the game
// reads (DATA/, SOUND/, music/), rebuilding only what changed.  --web makes the browser
// build's data set: the same files and a recording of each piece of music.
#include <cstdio>
#include <cstring>

#include "bake/diagnostics.h"
#include "bake/driver.h"
#include "commands.h"
#include "platform/synth.h"

int runBuildCommand(int argc, char** argv) {
    const bool web = argc == 4 && !std::strcmp(argv[3], "--web");
    if ((argc != 3 && !web) || !std::strcmp(argv[1], "--help")) {
        std::fprintf(stderr, "usage: plombira-tool build CONTENT_DIR OUT_DIR [--web]\n");
        return 2;
    }
    BuildOptions options;
    if (web) {
        options.recordMusicWith = platform::findSoundfont();
        if (options.recordMusicWith.empty()) {
            std::fprintf(stderr,
                         "plombira-tool: --web records the music with a General MIDI soundfont, "
                         "and none was found (set SDL_SOUNDFONTS)\n");
            return 1;
        }
    }
    BuildSummary summary;
    int result = buildContent(argv[1], argv[2], summary, options);
    std::printf("build: %d built, %d up to date, %d failed", summary.built, summary.upToDate,
                summary.failed);
    if (summary.removed) std::printf(", %d stale outputs removed", summary.removed);
    std::printf("\n");
    return result;
}
