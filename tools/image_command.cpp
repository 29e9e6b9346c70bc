// Placeholder until the image commands land.
#include <cstdio>

#include "commands.h"

int runImageCommand(int, char**) {
    std::fprintf(stderr, "plombira-tool: 'image' is not available yet\n");
    return 2;
}
