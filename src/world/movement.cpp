#include "world/movement.h"

#include "assets/tiles.h"
#include "world/numeric.h"
#include "world/objects.h"
#include "world/player.h"
#include "world/terrain.h"

int32_t gravity = 100;

void resetGravity() {
    gravity = 100;
}

namespace {

bool validRecord(int32_t i) {
    return i >= 0 && i < kObjectCapacity;
}

}  // namespace

void moveAlongTerrain(int32_t i) {
    if (!validRecord(i)) return;
    ObjectRecord& r = objects.records[i];
    const int32_t tw = tileSet.tileWidth;
    const int32_t th = tileSet.tileHeight;
    if (tw <= 0 || th <= 0) return;

    // The cell just below the anchor pixel: the feet's cell.
    int32_t col = cellIndex(r.x / tw);
    int32_t row = cellIndex((r.y + 1) / th);

    // The player's slot may steer while airborne without a step of its own, so that the head
    // bump is checked on every airborne pass.
    if (r.moveX != 0 || (i == 0 && r.airborne == 1.0)) {
        const int32_t a = terrainAt(col, row);
        bool lifted = false;
        if (i == 0) {
            const int32_t u = terrainAt(col, row - 2);
            if ((u == TerrainSolid || u == TerrainSlopeDown || u == TerrainSlopeUp) &&
                r.airborne != 0.0) {
                r.airborne = 1.0;
                r.verticalSpeed = -300.0;
            }
            if (a == TerrainSolid && u != TerrainSolid) {
                r.y = static_cast<double>(row) * th;
                lifted = true;
            }
        } else if (a == TerrainSolid) {
            r.y = static_cast<double>(row) * th;
            lifted = true;
        }
        if (lifted) {
            col = cellIndex(r.x / tw);
            row = cellIndex(r.y / th);
        }

        // Two cells above the feet on the ground; the feet's cell and the one above in the air.
        const int32_t f = r.airborne != 0.0 ? 1 : 0;
        const int32_t ahead = r.moveX > 0 ? col + 1 : col - 1;
        const int32_t blocked = columnBlocked(ahead, row - 2 + f, row - 1 + f);

        if ((blocked == 0 && a <= TerrainSolid) || a >= TerrainSlopeDown) {
            const int32_t step = r.moveX;
            r.x += step;
            // A slope carries the object one pixel of height per pixel of width, judged by the
            // cells from before the step.
            if (step > 0) {
                if (terrainAt(col, row + 1) == TerrainSlopeDown) r.y += step;
                if (terrainAt(col, row) == TerrainSlopeUp) r.y -= step;
            } else {
                if (terrainAt(col, row) == TerrainSlopeDown) r.y += step;
                if (terrainAt(col, row + 1) == TerrainSlopeUp) r.y -= step;
            }
        }
        r.moveX = 0;
    }

    if (r.airborne == 0.0) {
        const int32_t below = terrainAt(col, row);
        if (below == TerrainEmpty) {
            r.airborne = 1.0;
            r.verticalSpeed = 0.0;
        } else if (below == TerrainSolid) {
            r.y = static_cast<double>(row) * th - 1;
        }
    }
}

void applyGravity(int32_t i) {
    if (!validRecord(i)) return;
    ObjectRecord& r = objects.records[i];
    const int32_t tw = tileSet.tileWidth;
    const int32_t th = tileSet.tileHeight;
    if (tw <= 0 || th <= 0) return;

    r.y -= r.verticalSpeed / 100;
    r.verticalSpeed -= gravity;

    int32_t col = cellIndex(truncToInt32(r.x) / tw);
    int32_t row = cellIndex(truncToInt32(r.y) / th);

    // Rising into a ceiling two rows up: undo this pass's rise, keeping only gravity's share.
    if (terrainAt(col, row - 2) == TerrainCeiling && r.verticalSpeed >= 0 &&
        r.kind < kKindFloatingFirst) {
        r.y += r.verticalSpeed / 100;
    }

    // A fall never covers more than one tile height per pass, so it cannot skip a floor.
    const double terminal = -100.0 * th;
    if (r.verticalSpeed < terminal) r.verticalSpeed = terminal;

    bool landed = false;
    if (r.verticalSpeed < 0) {
        const int32_t px = truncToInt32(r.x);
        col = cellIndex(px / tw);
        row = cellIndex(truncToInt32(r.y) / th);
        const int32_t c = terrainAt(col, row);
        if (c == TerrainSolid) {
            r.y = static_cast<double>(row) * th - 1;
            landed = true;
        } else if (c == TerrainSlopeDown || c == TerrainSlopeUp) {
            // Within a run of slope cells stacked in a column, the upper one holds the surface.
            if (terrainAt(col, row - 1) == c) row -= 1;
            // Both slopes take the horizontal position modulo the tile height.
            const int32_t within = px % th;
            const double surface =
                static_cast<double>(row) * th + (c == TerrainSlopeDown ? within : th - within);
            if (r.y - r.verticalSpeed / 100 >= surface) {
                r.y = surface - 1;
                landed = true;
            }
        }
    }

    if (landed) {
        r.airborne = 0.0;
        r.moveX = 0;
        if (i == objects.playerIndex) playerState.jumpCount = 0;
    }
}
