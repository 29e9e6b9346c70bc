// Placeholder until the script commands land.
#include <cstdio>

#include "commands.h"

int runScriptCommand(int, char**) {
    std::fprintf(stderr, "plombira-tool: 'script' is not available yet\n");
    return 2;
}
