// Numbers and the heads-up display, all drawn with the sprites of "TEXT.SPR".
#include "render/text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "assets/sprites.h"
#include "render/sprites.h"

int32_t hudAnimStep = 0;

namespace {

constexpr int kLifeAction = 6;
constexpr int kSpecialAction = 8;
constexpr int kEnergyAction = 7;
constexpr int kScoreCaptionAction = 2;
constexpr int kScoreDigitsAction = 3;

}  // namespace

int drawSpriteText(int x, int y, int action, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return 0;
    const SpriteSet& set = spriteSets[kTextSpriteSlot];
    const size_t length = std::strlen(text);
    int pen = x;
    for (size_t i = 0; i < length; ++i) {
        // Everything below '0' (space, minus, bytes of 0x80 and up) is skipped without moving.
        const int code = static_cast<signed char>(text[i]) - '0';
        if (code < 0) continue;
        drawSprite(pen, y, kTextSpriteSlot, action, code);
        const SpriteStep* st = spriteStep(set, action, code);
        if (st && st->frame >= 0 && st->frame < set.frameCount) pen += set.frameWidths[st->frame];
    }
    return static_cast<int>(length);
}

void drawHud(int32_t lives, int32_t specialStock, int32_t score, double energy) {
    for (int32_t i = 0; i < lives; ++i)
        drawSprite(350 + 40 * i, 10, kTextSpriteSlot, kLifeAction, 0);
    for (int32_t i = 0; i < specialStock; ++i)
        drawSprite(30 + 35 * i, 460, kTextSpriteSlot, kSpecialAction, hudAnimStep);
    if (++hudAnimStep == 3) hudAnimStep = 0;

    drawSprite(400, 440, kTextSpriteSlot, kEnergyAction, 0);
    // The fill is the frame of step 1 cut to 2 pixels per whole point of energy.
    SpriteSet& set = spriteSets[kTextSpriteSlot];
    if (const SpriteStep* fill = spriteStep(set, kEnergyAction, 1);
        fill && fill->frame >= 0 && fill->frame < set.frameCount) {
        // Energy comes from a record a project file may fill with any double.
        const double e = energy != energy ? 0.0 : std::clamp(energy, -1e6, 1e6);
        ScreenRect& r = set.frameRects[fill->frame];
        const int64_t right = int64_t{r.left} + 2 * static_cast<int64_t>(e);
        r.right = static_cast<int32_t>(std::clamp<int64_t>(right, INT32_MIN, INT32_MAX));
    }
    drawSprite(400, 440, kTextSpriteSlot, kEnergyAction, 1);

    drawSprite(70, 10, kTextSpriteSlot, kScoreCaptionAction, 0);
    drawSpriteText(140, 10, kScoreDigitsAction, "%d", score);
}
