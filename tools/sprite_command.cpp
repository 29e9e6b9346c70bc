// Placeholder until the sprite commands land.
#include <cstdio>

#include "commands.h"

int runSpriteCommand(int, char**) {
    std::fprintf(stderr, "plombira-tool: 'sprite' is not available yet\n");
    return 2;
}
