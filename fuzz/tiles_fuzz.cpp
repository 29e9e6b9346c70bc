// Tile sets and maps are untrusted: reading any bytes and drawing every layer at a scrolled
// camera must stay inside the file, the tables, the sheet and the back buffer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "assets/tiles.h"
#include "render/display.h"
#include "render/layers.h"
#include "world/camera.h"

namespace {

void setUp() {
    static bool done = false;
    if (done) return;
    done = true;
    display.backBuffer = createImageSurface(640, 480);
}

}  // namespace

// The first byte picks the split between the tile-set and the map bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUp();
    if (size < 1) return 0;
    const size_t cut = size > 1 ? (data[0] * 160) % size : 0;
    const char* p = reinterpret_cast<const char*>(data) + 1;
    const std::string tiles(p, cut > 0 ? cut - 1 : 0),
        map(p + tiles.size(), size - 1 - tiles.size());

    resetTileSet();
    resetTileMap();
    resetView();
    if (readTileSetFile(tileSet, tiles)) {
        tileSet.image = createImageSurface(160, 96);
        setSourceColourKey(tileSet.image, 0);
        tileSet.tilesPerRow = 160 / tileSet.tileWidth;
    }
    if (readTileMapFile(tileMap, map)) {
        tileMap.pixelWidth = tileMap.width * tileSet.tileWidth;
        tileMap.pixelHeight = tileMap.height * tileSet.tileHeight;
        updateScrollLimits();
    }
    camera.x = size > 3 ? data[1] * 7 - 100 : 0;
    camera.y = size > 3 ? data[2] * 5 - 100 : 0;
    for (int layer = 0; layer < kMapLayers; ++layer) drawLayer(layer, camera);
    resetTileSet();
    resetTileMap();
    return 0;
}
