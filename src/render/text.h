// Numbers and the heads-up display, drawn with the sprites of "TEXT.SPR" in slot 99.
#pragma once

#include <cstdint>

constexpr int kTextSpriteSlot = 99;

// Step used for the special-stock icons; cycles 0, 1, 2, once per drawHud, never reset.
extern int32_t hudAnimStep;

// Formats into a 256-byte buffer (longer text is cut) and draws each character at or above
// '0' as step (c - '0') of `action`, moving the pen by that frame's width; returns the length
// of the text in the buffer.
int drawSpriteText(int x, int y, int action, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// The lives, the special-attack stock, the energy bar (two pixels per whole point of the
// player's energy) and the score.
void drawHud(int32_t lives, int32_t specialStock, int32_t score, double energy);
