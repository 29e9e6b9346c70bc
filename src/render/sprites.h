// Drawing one frame of a sprite set onto the back buffer, clipped to the view.
#pragma once

#include <cstddef>
#include <cstdint>

// Draws step `step` of action `action` of the set in `slot` at its offset from (x, y), never
// mirrored.  Steps or actions beyond the loaded tables draw nothing (result 0).
int drawSprite(int x, int y, int slot, int action, int step);
// 0 when the frame lies wholly outside the clip rectangle (or does not exist), else 1.
int drawFrame(int slot, int x, int y, int frame, int mirrored);
// Writes a run-length frame into the locked back buffer (display.lockedPixels/lockedPitch),
// opaque, clipped to the clip rectangle and the back buffer.  Never reads past `size` bytes.
void drawRunLengthFrame(int x, int y, const uint8_t* frame, size_t size, int width, int mirrored);
