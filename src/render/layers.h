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

// The world pixel shown at the top-left corner of the view.  The world owns the one camera
// and moves it; the layer drawer keeps it inside the map and records where it drew from.
struct Camera {
    int32_t x = 0;
    int32_t y = 0;
    int32_t previousX = 0;
    int32_t previousY = 0;
};

// Whole tiles 16 or 32 pixels wide are copied sixteen pixels at a time on processors with
// AVX2 (the default there) and eight at a time otherwise.  Asks for the wide copies or turns
// them off; returns whether they are in use.
bool useWideTileCopies(bool wanted);

void resetView();
void setClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
// Recomputes maxScrollX / maxScrollY from the tile map's pixel size.
void updateScrollLimits();
// Draws `layer` of the tile map with the camera first clamped to the scroll limits (the
// clamp stays); afterwards the camera's previous position is the one drawn.
void drawLayer(int layer, Camera& camera);
