// The camera follows the player with a dead zone while the player is under keyboard control.
#include "world/camera.h"

#include <cstdint>

#include "render/layers.h"
#include "world/control.h"
#include "world/objects.h"

Camera camera;

namespace {

// trunc(position) - offset.  Positions come from project files and may hold any double:
// out-of-range values and NaN must not reach the int conversion or overflow the subtraction.
int32_t edgeCamera(double position, int32_t offset) {
    double t = position != position ? 0.0 : position;
    t = t < -4e9 ? -4e9 : (t > 4e9 ? 4e9 : t);
    const int64_t v = static_cast<int64_t>(t) - offset;
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

}  // namespace

void resetCamera() {
    camera = Camera{};
}

void followPoint(Camera& cam, double px, double py, int manualMode, const DeadZone& zone,
                 int32_t maxScrollX, int32_t maxScrollY) {
    cam.previousX = cam.x;
    if (!manualMode) return;
    // Each edge clamps only on its own side; the layer drawing clamps both before drawing.
    if (px - cam.x < zone.left) {
        cam.x = edgeCamera(px, zone.left);
        if (cam.x < 0) cam.x = 0;
    }
    if (px - cam.x > zone.right) {
        cam.x = edgeCamera(px, zone.right);
        if (cam.x > maxScrollX) cam.x = maxScrollX;
    }
    if (py - cam.y < zone.top) {
        cam.y = edgeCamera(py, zone.top);
        if (cam.y < 0) cam.y = 0;
    }
    if (py - cam.y > zone.bottom) {
        cam.y = edgeCamera(py, zone.bottom);
        if (cam.y > maxScrollY) cam.y = maxScrollY;
    }
}

void updateCamera() {
    const int32_t i = objects.playerIndex;
    const bool havePlayer = i >= 0 && i < kObjectCapacity;
    const double px = havePlayer ? objects.records[i].x : 0.0;
    const double py = havePlayer ? objects.records[i].y : 0.0;
    const int32_t* a = scriptControl.scrollArea;
    followPoint(camera, px, py, havePlayer ? scriptControl.manualMode : 0,
                DeadZone{a[0], a[1], a[2], a[3]}, view.maxScrollX, view.maxScrollY);
}
