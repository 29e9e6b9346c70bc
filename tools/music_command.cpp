// Placeholder until the music commands land.
#include <cstdio>

#include "commands.h"

int runMusicCommand(int, char**) {
    std::fprintf(stderr, "plombira-tool: 'music' is not available yet\n");
    return 2;
}
