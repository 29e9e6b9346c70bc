// A small world for the simulation tests: a terrain grid whose cells are given by class, a
// sprite set with one frame per action and a solid or patterned mask, and every state block
// the simulation reads put back to program start.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "assets/sprites.h"
#include "assets/tiles.h"
#include "common/random.h"
#include "common/trig.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/layers.h"
#include "script/interpreter.h"
#include "shell/engine_state.h"
#include "world/camera.h"
#include "world/movement.h"
#include "world/objects.h"
#include "world/player.h"
#include "world/progress.h"
#include "world/terrain.h"
#include "world/weather.h"

namespace worldtest {

constexpr int32_t kTile = 16;

inline void resetWorld() {
    platform::Options options;
    options.headless = true;
    platform::configure(options);
    platform::headless::reset();
    resetEngineState();
    buildTrigTables();
}

// A map of `width` x `height` 16-pixel tiles on the terrain layer, all empty; tile t has
// terrain class t, and a cell of class c holds the value c + 1 (class 0 is the empty cell).
inline void makeMap(int32_t width, int32_t height) {
    tileSet.tileWidth = kTile;
    tileSet.tileHeight = kTile;
    for (int c = 0; c < 16; ++c) tileSet.terrain[c] = static_cast<uint8_t>(c);
    tileMap.width = width;
    tileMap.height = height;
    for (auto& layer : tileMap.layers) layer.clear();
    tileMap.layers[terrainLayer].assign(static_cast<size_t>(width) * height, 0);
    tileMap.pixelWidth = width * kTile;
    tileMap.pixelHeight = height * kTile;
    updateScrollLimits();
}

inline void setCell(int32_t column, int32_t row, int32_t terrainClass) {
    tileMap.layers[terrainLayer][static_cast<size_t>(row) * tileMap.width + column] =
        static_cast<uint16_t>(terrainClass == 0 ? 0 : terrainClass + 1);
}

// Fills columns first..last of `row` with one class.
inline void fillRow(int32_t row, int32_t first, int32_t last, int32_t terrainClass) {
    for (int32_t c = first; c <= last; ++c) setCell(c, row, terrainClass);
}

// Sprite set `slot`: action a shows frame a at step offset (dx, dy), `length` steps long
// (all steps the same frame); every frame is w x h pixels with a fully opaque mask of
// quarter size.
inline void makeSpriteSet(int slot, int32_t actions, int32_t w, int32_t h, int32_t dx = 0,
                          int32_t dy = 0, int32_t length = 4) {
    SpriteSet& set = spriteSets[slot];
    set.loaded = 1;
    set.frameCount = actions;
    set.actionCount = actions;
    for (int32_t a = 0; a < actions; ++a) {
        set.actions[a] = SpriteAction{length, a * length};
        for (int32_t s = 0; s < length; ++s) set.steps[a * length + s] = SpriteStep{a, dx, dy};
        set.frameWidths[a] = w;
        set.frameHeights[a] = h;
        SpriteMask& mask = set.masks[a];
        mask.maskWidth = w / 4;
        mask.maskHeight = h / 4;
        mask.maskBytes.assign(static_cast<size_t>(mask.maskWidth) * mask.maskHeight, 1);
    }
    set.stepCount = actions * length;
}

// Appends a record and returns its index.
inline int32_t addObject(int32_t kind, double x, double y, int32_t spriteSet = 0,
                         int32_t action = 0) {
    ObjectRecord* r = spawnObject(objects, kind, x, y, spriteSet, action, 0, 0);
    EXPECT_NE(r, nullptr);
    return objects.count - 1;
}

inline ObjectRecord& rec(int32_t i) {
    return objects.records[i];
}

// From the next asynchronous key read on, exactly the named keys are down ("LEFT", "RIGHT",
// "DOWN", "MENU" for Alt, "SPACE", "CONTROL").
inline void holdKeys(std::initializer_list<const char*> down) {
    const uint64_t t = platform::headless::now() / 1000 + 1;
    std::string script;
    for (const char* key : {"LEFT", "RIGHT", "DOWN", "MENU", "SPACE", "CONTROL"}) {
        script += std::to_string(t) + " " + key + " up\n";
    }
    for (const char* key : down) script += std::to_string(t) + " " + key + " down\n";
    std::string error;
    ASSERT_TRUE(platform::headless::parseInputScript("keys", script, error)) << error;
    platform::headless::setNow(t * 1000);
}

}  // namespace worldtest
