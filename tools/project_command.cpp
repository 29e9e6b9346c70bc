// Placeholder until the project commands land.
#include <cstdio>

#include "commands.h"

int runProjectCommand(int, char**) {
    std::fprintf(stderr, "plombira-tool: 'project' is not available yet\n");
    return 2;
}
