// A stage script runs whatever its author wrote: any text that compiles, run for a few passes
// over a small world with a few keys held, must stay inside the code, the variables, the string
// pool, the menus and the object table, and every pass must end.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/tiles.h"
#include "audio/sound.h"
#include "common/random.h"
#include "common/trig.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/display.h"
#include "render/layers.h"
#include "script/compiler.h"
#include "script/interpreter.h"
#include "script/keys.h"
#include "script/project.h"
#include "world/camera.h"
#include "world/movement.h"
#include "world/objects.h"
#include "world/player.h"
#include "world/progress.h"
#include "world/update.h"
#include "world/weather.h"

namespace {

void setUpEngine() {
    // An empty data root: the script's loads all fail, as they do for a stage without its files.
    static char root[] = "/tmp/plombira-interpreter-fuzz-XXXXXX";
    if (!mkdtemp(root)) abort();
    platform::Options options;
    options.headless = true;
    options.dataRoot = root;
    platform::configure(options);
    buildTrigTables();
    // Runaway loops still reach the budget, in a fraction of the time a full one takes.
    passInstructionBudget = 20000;
    display.backBuffer = createImageSurface(640, 480);
}

// Resets what a script pass can change; the asset tables and the program's text buffers stay
// (the loads all fail, and clearing megabytes per input would starve the fuzzer).
void buildWorld() {
    resetProjectStack();
    resetScriptState();
    resetKeyState();
    resetFrameClock();
    resetObjectTable();
    resetCamera();
    resetPlayerState();
    resetGravity();
    resetWeather();
    resetGameProgress();
    resetView();
    resetSoundBank();
    resetRandomGenerator();
    tileMap.width = 40;
    tileMap.height = 30;
    tileMap.layers[2].assign(40 * 30, 0);
    tileMap.pixelWidth = 1280;
    tileMap.pixelHeight = 960;
    updateScrollLimits();
    for (int32_t i = 0; i < 4; ++i) {
        ObjectRecord& r = objects.records[i];
        r.kind = 1 + i;
        r.x = 100.0 * i;
        r.y = 200;
        r.rangeLeft = 0;
        r.rangeRight = 400;
        r.energy = 100;
        r.visible = 1;
    }
    objects.count = 4;
    scriptState.manualMode = 1;
    scriptState.followObject = -1;
}

}  // namespace

// The first byte holds the keys (one bit each) and the number of passes; the rest is the
// script text in code page 949.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        setUpEngine();
        return true;
    }();
    (void)ready;
    if (size < 1 || size > 4096) return 0;
    buildWorld();
    std::vector<char> text(data + 1, data + size);
    text.push_back(0);
    clearVariables();
    if (compileScript(text.data()) != 1) return 0;
    scriptState.pc = 0;

    std::string keys;
    const char* names[] = {"UP", "DOWN", "LEFT", "RIGHT", "RETURN", "SPACE"};
    for (int k = 0; k < 6; ++k)
        if ((data[0] >> k) & 1) keys += std::string("0 ") + names[k] + " down\n";
    std::string error;
    platform::headless::parseInputScript("fuzz", keys, error);

    const int passes = 1 + (data[0] >> 6);
    for (int pass = 0; pass < passes; ++pass) {
        platform::headless::setNow(uint64_t{1000} * 40 * (pass + 1));
        runScriptPass(objects);
        updateObjects();
        if (objects.count < 0 || objects.count > kObjectCapacity) __builtin_trap();
        if (scriptState.menuCount < 0 || scriptState.menuCount > kMenuCapacity) __builtin_trap();
    }
    return 0;
}
