// Placeholder until the map commands land.
#include <cstdio>

#include "commands.h"

int runMapCommand(int, char**) {
    std::fprintf(stderr, "plombira-tool: 'map' is not available yet\n");
    return 2;
}
