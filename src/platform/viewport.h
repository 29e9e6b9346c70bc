// Where a frame goes in a window of another size: the largest whole multiple that fits,
// centred with black bars; a window smaller than the frame gets the largest size that keeps
// the aspect ratio.
#pragma once

namespace platform {

struct ViewportRect {
    int x = 0, y = 0, width = 0, height = 0;
};

ViewportRect fitFrame(int windowWidth, int windowHeight, int frameWidth, int frameHeight);

}  // namespace platform
