// Placeholder until the wav commands land.
#include <cstdio>

#include "commands.h"

int runWavCommand(int, char**) {
    std::fprintf(stderr, "plombira-tool: 'wav' is not available yet\n");
    return 2;
}
