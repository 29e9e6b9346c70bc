// Placeholder until the build commands land.
#include <cstdio>

#include "commands.h"

int runBuildCommand(int, char**) {
    std::fprintf(stderr, "plombira-tool: 'build' is not available yet\n");
    return 2;
}
