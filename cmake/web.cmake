# The web build's toolchain: Debian's emscripten, whose JavaScript optimiser finds its parser
# (node-acorn) only through NODE_PATH, so the link is run with it set (web/CMakeLists.txt).
set(PLOMBIRA_EMSCRIPTEN_ROOT "/usr/share/emscripten" CACHE PATH "emscripten's folder")
set(PLOMBIRA_NODE_PATH "/usr/share/nodejs" CACHE PATH "Debian's shared node modules (node-acorn)")
set(ENV{NODE_PATH} "${PLOMBIRA_NODE_PATH}")
include(${PLOMBIRA_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)
