/*
 * Draws text cards straight into a 16-bit frame, using a small built-in font. updateOverlay
 * installs drawOverlay as the display's frameOverlay hook while either driver flag is set and
 * clears it otherwise; drawOverlay reads the flags again to pick the card. Each card darkens its
 * box first and then draws text over it, and both steps clip to the frame, so a card larger than
 * the frame loses its edges but writes nothing outside.
 */
#include "shell/overlay.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "render/display.h"
#include "shell/driver_state.h"

namespace {

// A 5 x 7 font, one byte per row, bit 4 the leftmost pixel: the cards need nothing the game's
// own sprite fonts carry (they only hold digits).
struct Glyph {
    char c;
    uint8_t rows[7];
};

// Letters are held in upper case only, because glyphRows converts before it searches. A character
// without an entry here is drawn as a gap.
const Glyph kGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
    {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
    {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}},
    {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},
    {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
};

const uint8_t* glyphRows(char c) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char may hold.
    const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& g : kGlyphs) {
        if (g.c == wanted) return g.rows;
    }
    return nullptr;  // a space, or a character the cards never use
}

constexpr int kAdvance = 6;  // glyph columns plus one blank, before scaling

// The last character's blank column is taken off so that centred text sits evenly: "PAUSED" at
// scale 5 is 6 x 6 x 5 - 5 = 175 pixels.
int textWidth(const std::string& text, int scale) {
    return static_cast<int>(text.size()) * kAdvance * scale - scale;
}

// (x, y) is the top left corner of the first character. Each set font pixel becomes a block of
// scale x scale frame pixels, and each row and column is checked against the frame before it is
// written.
void drawText(Surface& frame, int x, int y, const std::string& text, int scale, uint16_t colour) {
    for (char c : text) {
        if (const uint8_t* rows = glyphRows(c)) {
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    // Column 0 tests bit 0x10 and column 4 tests bit 0x01.
                    if (!(rows[row] & (0x10 >> col))) continue;
                    for (int dy = 0; dy < scale; ++dy) {
                        const int py = y + row * scale + dy;
                        if (py < 0 || py >= frame.height) continue;
                        uint16_t* line = frame.row(py);
                        for (int dx = 0; dx < scale; ++dx) {
                            const int px = x + col * scale + dx;
                            if (px >= 0 && px < frame.width) line[px] = colour;
                        }
                    }
                }
            }
        }
        // The step is taken for characters without a glyph too, which keeps spaces as wide as
        // letters and the columns of the controls card aligned.
        x += kAdvance * scale;
    }
}

// Halves every channel inside the box, so the card reads over any scene.
void darken(Surface& frame, int left, int top, int right, int bottom) {
    // Shifting the whole pixel moves each channel's lowest bit into the top of the channel below;
    // the mask clears those bits. In 565, white 0xFFFF shifts to 0x7FFF and is masked to 0x7BEF,
    // which is red 15, green 31, blue 15.
    const uint16_t keep = display.is565 ? 0x7BEF : 0x3DEF;
    for (int y = std::max(top, 0); y < std::min(bottom, frame.height); ++y) {
        uint16_t* line = frame.row(y);
        for (int x = std::max(left, 0); x < std::min(right, frame.width); ++x) {
            line[x] = static_cast<uint16_t>((line[x] >> 1) & keep);
        }
    }
}

// Text already at or beyond the width is returned uncut, so a long name pushes the next column
// right instead of losing letters.
std::string padded(std::string text, size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// The card is sized from its lines and centred. Text is 14 pixels high on an 18 pixel pitch, with
// 12 pixels of margin at each side. The pause line's 37 characters take 37 x 12 - 2 = 442 pixels,
// so the card is at least 466 wide.
void drawControlsCard(Surface& frame) {
    const std::vector<std::string> lines = controlsCardLines();
    constexpr int kScale = 2, kLine = 18;
    size_t widest = 0;
    for (const std::string& line : lines) widest = std::max(widest, line.size());
    // textWidth looks only at the length, so a string of blanks stands in for the longest line.
    const int w = textWidth(std::string(widest, ' '), kScale) + 24;
    const int h = static_cast<int>(lines.size()) * kLine + 18;
    const int left = (frame.width - w) / 2, top = (frame.height - h) / 2;
    darken(frame, left, top, left + w, top + h);
    const uint16_t white = packColour(255, 255, 255), gold = packColour(251, 242, 54);
    for (size_t i = 0; i < lines.size(); ++i) {
        drawText(frame, left + 12, top + 10 + static_cast<int>(i) * kLine, lines[i], kScale,
                 i == 0 ? gold : white);
    }
}

// The band is 80 pixels high over the full width. In a frame 480 high it covers rows 200 to 279,
// with the title on 208 to 242 and the hint on 256 to 269.
void drawPausedCard(Surface& frame) {
    const std::string title = "PAUSED";
    const std::string hint = "P OR GUIDE: GO ON   ESC: LEAVE THE STAGE";
    const int top = frame.height / 2 - 40;
    darken(frame, 0, top, frame.width, top + 80);
    drawText(frame, (frame.width - textWidth(title, 5)) / 2, top + 8, title, 5,
             packColour(255, 255, 255));
    drawText(frame, (frame.width - textWidth(hint, 2)) / 2, top + 56, hint, 2,
             packColour(203, 219, 252));
}

}  // namespace

// Bindings are read on each call, so a rebound key shows the next time the card is drawn. Mixed
// case is fine, as drawing converts to upper case.
std::vector<std::string> controlsCardLines() {
    std::vector<std::string> lines = {"CONTROLS             F1 CLOSES", ""};
    for (int a = 0; a < platform::ActionCount; ++a) {
        std::string name = platform::actionName(a);
        lines.push_back(padded(name, 9) + padded(platform::keyName(platform::boundKey(a)), 11) +
                        platform::padButtonName(platform::boundButton(a)));
    }
    lines.push_back(padded("pause", 9) + padded("P", 11) + "GUIDE, HOLD START");
    lines.push_back("");
    lines.push_back("F11 FULLSCREEN   F12 SCREENSHOT");
    return lines;
}

// Has to run after either flag changes, since the hook is set nowhere else in this code; a null
// hook means no card.
void updateOverlay() {
    frameOverlay = driverState.paused || driverState.showControls ? drawOverlay : nullptr;
}

void drawOverlay(Surface& frame) {
    // One card at a time: the controls cover the pause card while they are up.
    if (driverState.showControls) {
        drawControlsCard(frame);
    } else if (driverState.paused) {
        drawPausedCard(frame);
    }
}
