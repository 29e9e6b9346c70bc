// plombira-tool build CONTENT_DIR OUT_DIR: compiles a content tree into the data tree the game
// reads (DATA/, SOUND/, music/), rebuilding only what changed.
#include <cstdio>
#include <cstring>

#include "bake/diagnostics.h"
#include "bake/driver.h"
#include "commands.h"

int runBuildCommand(int argc, char** argv) {
    if (argc != 3 || !std::strcmp(argv[1], "--help")) {
        std::fprintf(stderr, "usage: plombira-tool build CONTENT_DIR OUT_DIR\n");
        return 2;
    }
    BuildSummary summary;
    int result = buildContent(argv[1], argv[2], summary);
    std::printf("build: %d built, %d up to date, %d failed", summary.built, summary.upToDate,
                summary.failed);
    if (summary.removed) std::printf(", %d stale outputs removed", summary.removed);
    std::printf("\n");
    return result;
}
