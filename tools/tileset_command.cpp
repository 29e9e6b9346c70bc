// Placeholder until the tileset commands land.
#include <cstdio>

#include "commands.h"

int runTilesetCommand(int, char**) {
    std::fprintf(stderr, "plombira-tool: 'tileset' is not available yet\n");
    return 2;
}
