// Object records come byte for byte from project files, so the world pass must stay defined
// for any record: positions far outside the map or not numbers at all, sprite sets, actions,
// steps and frames outside their tables, counters at their limits.  A few passes of player
// control, the update and the drawing over records made from the input.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "assets/sprites.h"
#include "assets/tiles.h"
#include "common/trig.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/display.h"
#include "render/layers.h"
#include "script/interpreter.h"
#include "world/camera.h"
#include "world/objects.h"
#include "world/player.h"
#include "world/progress.h"
#include "world/update.h"
#include "world/weather.h"

namespace {

void setUpWorld() {
    platform::Options options;
    options.headless = true;
    platform::configure(options);
    buildTrigTables();
    display.backBuffer = createImageSurface(640, 480);
    for (int c = 0; c < 16; ++c) tileSet.terrain[c] = static_cast<uint8_t>(c);
    tileMap.width = 40;
    tileMap.height = 30;
    tileMap.layers[2].assign(40 * 30, 0);
    for (int i = 0; i < 40 * 30; ++i) tileMap.layers[2][i] = static_cast<uint16_t>((i * 7) % 12);
    tileMap.pixelWidth = 640;
    tileMap.pixelHeight = 480;
    updateScrollLimits();
    for (int slot : {0, 1}) {
        SpriteSet& set = spriteSets[slot];
        set.loaded = 1;
        set.frameCount = 4;
        set.actionCount = 40;
        for (int a = 0; a < 40; ++a) {
            set.actions[a] = SpriteAction{4, a * 4};
            for (int s = 0; s < 4; ++s) set.steps[a * 4 + s] = SpriteStep{(a + s) % 4, -8, -16};
        }
        for (int f = 0; f < 4; ++f) {
            set.frameWidths[f] = 16 << f;
            set.frameHeights[f] = 16 << f;
            set.masks[f].maskWidth = 4 << f;
            set.masks[f].maskHeight = 4 << f;
            set.masks[f].maskBytes.assign(size_t(16) << (2 * f), static_cast<uint8_t>(f & 1));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        setUpWorld();
        return true;
    }();
    (void)ready;
    if (size < 4) return 0;

    resetObjectTable();
    resetCamera();
    resetPlayerState();
    resetGameProgress();
    scriptState.manualMode = 1;
    progress.stage = data[0] % 8;
    objects.playerIndex = static_cast<int8_t>(data[1]) % 20;
    const uint8_t keys = data[2];
    const int passes = 1 + data[3] % 8;
    data += 4;
    size -= 4;
    const size_t count = std::min<size_t>(size / sizeof(ObjectRecord), 16);
    std::memcpy(objects.records, data, count * sizeof(ObjectRecord));
    objects.count = static_cast<int32_t>(count);

    std::string script;
    const char* names[] = {"LEFT", "RIGHT", "DOWN", "MENU", "SPACE", "CONTROL"};
    for (int k = 0; k < 6; ++k) {
        script += std::string("0 ") + names[k] + ((keys >> k) & 1 ? " down\n" : " up\n");
    }
    std::string error;
    platform::headless::parseInputScript("fuzz", script, error);
    platform::headless::setNow(1000);

    for (int pass = 0; pass < passes; ++pass) {
        controlPlayer();
        updateObjects();
        drawObjectsAndWeather();
        for (int32_t i = 0; i < objects.count; ++i) recoilAndDefeat(objects.records[i]);
    }
    return 0;
}
