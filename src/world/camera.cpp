// The camera follows the player with a dead zone while the player is under keyboard control.
#include "world/camera.h"

#include "render/layers.h"
#include "script/interpreter.h"
#include "world/objects.h"

Camera camera;

void resetCamera() { camera = Camera{}; }

void followPoint(Camera& cam, double px, double py, int manualMode, const DeadZone& zone,
                 int32_t maxScrollX, int32_t maxScrollY) {
    cam.previousX = cam.x;
    if (!manualMode) return;
    // Each edge clamps only on its own side; the layer drawing clamps both before drawing.
    if (px - cam.x < zone.left) {
        cam.x = static_cast<int32_t>(px) - zone.left;
        if (cam.x < 0) cam.x = 0;
    }
    if (px - cam.x > zone.right) {
        cam.x = static_cast<int32_t>(px) - zone.right;
        if (cam.x > maxScrollX) cam.x = maxScrollX;
    }
    if (py - cam.y < zone.top) {
        cam.y = static_cast<int32_t>(py) - zone.top;
        if (cam.y < 0) cam.y = 0;
    }
    if (py - cam.y > zone.bottom) {
        cam.y = static_cast<int32_t>(py) - zone.bottom;
        if (cam.y > maxScrollY) cam.y = maxScrollY;
    }
}

void updateCamera() {
    const int32_t i = objects.playerIndex;
    const bool havePlayer = i >= 0 && i < kObjectCapacity;
    const double px = havePlayer ? objects.records[i].x : 0.0;
    const double py = havePlayer ? objects.records[i].y : 0.0;
    const int32_t* a = scriptState.scrollArea;
    followPoint(camera, px, py, havePlayer ? scriptState.manualMode : 0,
                DeadZone{a[0], a[1], a[2], a[3]}, view.maxScrollX, view.maxScrollY);
}
