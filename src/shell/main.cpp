// Program entry; the driver grows here.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && !std::strcmp(argv[1], "--version")) {
        std::printf("plombira %s\n", PLOMBIRA_VERSION);
        return 0;
    }
    return 1;
}
