// The object update pass over a full table: every record is placed and tested against the
// player each pass, so the box test must keep the mask work to the few records that overlap.
#include <benchmark/benchmark.h>

#include "assets/sprites.h"
#include "assets/tiles.h"
#include "render/layers.h"
#include "world/collision.h"
#include "world/objects.h"
#include "world/update.h"

namespace {

void makeSet(int slot, int w, int h) {
    SpriteSet& set = spriteSets[slot];
    set.loaded = 1;
    set.frameCount = 1;
    set.actionCount = 1;
    set.actions[0] = SpriteAction{1, 0};
    set.steps[0] = SpriteStep{0, -w / 2, -h};
    set.frameWidths[0] = w;
    set.frameHeights[0] = h;
    set.masks[0].maskWidth = w / 4;
    set.masks[0].maskHeight = h / 4;
    set.masks[0].maskBytes.assign(static_cast<size_t>(w / 4) * (h / 4), 1);
}

// A full table of floating records spread over the map; `overlapping` of them sit on the
// player.
void fillTable(int overlapping) {
    resetObjectTable();
    tileMap.width = 200;
    tileMap.height = 40;
    tileMap.pixelWidth = 3200;
    tileMap.pixelHeight = 640;
    makeSet(0, 32, 48);
    spawnObject(objects, kKindFlyingPatroller, 300, 300, 0, 0, 0, 0);
    for (int i = 1; i < kObjectCapacity; ++i) {
        const bool onPlayer = i <= overlapping;
        spawnObject(objects, kKindItem, onPlayer ? 300 + i % 8 : 40 + (i * 37) % 3000,
                    onPlayer ? 300 : 100 + (i * 13) % 400, 0, 0, 0, 0);
    }
}

void BM_UpdatePass(benchmark::State& state) {
    fillTable(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        updateObjects();
        benchmark::DoNotOptimize(objects.records[0].touching);
    }
    state.SetItemsProcessed(state.iterations() * kObjectCapacity);
}
BENCHMARK(BM_UpdatePass)->Arg(0)->Arg(4)->Arg(32);

void BM_CollideOverlapping(benchmark::State& state) {
    fillTable(1);
    placeObject(objects.records[0]);
    placeObject(objects.records[1]);
    for (auto _ : state) {
        benchmark::DoNotOptimize(objectsCollide(objects.records[0], objects.records[1], 1, 1));
    }
}
BENCHMARK(BM_CollideOverlapping);

}  // namespace

BENCHMARK_MAIN();
