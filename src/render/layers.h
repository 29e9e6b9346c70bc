// The view (the clip rectangle every drawing module respects, and the scroll limits that keep
// the camera inside the map) and the drawing of one tile-map layer through it.
#pragma once

#include <cstdint>

struct View {
    int32_t clipLeft = 0;
    int32_t clipTop = 0;
    int32_t clipRight = 639;   // inclusive
    int32_t clipBottom = 479;  // inclusive
    int32_t viewWidth = 640;
    int32_t viewHeight = 480;
    int32_t maxScrollX = 1600 - 640;
    int32_t maxScrollY = 1600 - 480;
    int32_t firstColumn = 0;
    int32_t firstRow = 0;
};

extern View view;

void resetView();
void setClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
// Recomputes maxScrollX / maxScrollY from the tile map's pixel size.
void updateScrollLimits();
void drawLayer(int layer);
