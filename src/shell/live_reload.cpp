/*
 * Rebuilds the game data when the watched sources change and paints a failed build's messages over
 * the frame. One global record carries it all: startLiveReload fills it, liveReloadNow runs the
 * build and stores its time and its error, and the overlay reads that error. The caller polls
 * liveReloadDue, restarts the stage when that returns true, then calls liveReloadDone, which
 * counts from the start of the build.
 */
#include "shell/live_reload.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/watch.h"
#include "render/display.h"

namespace {

using Clock = std::chrono::steady_clock;

struct LiveReload {
    bool active = false;
    std::string contentDir;
    ContentBuild build = nullptr;
    std::string error;
    Clock::time_point changed;
    double buildMs = 0;
};

LiveReload gReload;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A 3 x 5 pixel font for ASCII 32-95 (lower case is drawn as upper case): the game's own text
// sprites are digits only, and a build error has to be readable whatever the data holds.
// Rows from the top, three bits each, the left pixel highest.
constexpr uint16_t kGlyphs[64] = {
    0x0000, 0x2482, 0x5A00, 0x7282, 0x7282, 0x7282, 0x7282, 0x2400, 0x2922, 0x224A, 0x7282,
    0x05D0, 0x0014, 0x01C0, 0x0002, 0x12A4, 0x7B6F, 0x2C97, 0x73E7, 0x73CF, 0x5BC9, 0x79CF,
    0x79EF, 0x7249, 0x7BEF, 0x7BCF, 0x0410, 0x7282, 0x1511, 0x0E38, 0x4454, 0x7282, 0x7282,
    0x2BED, 0x6BAE, 0x3923, 0x6B6E, 0x79A7, 0x79A4, 0x396B, 0x5BED, 0x7497, 0x126A, 0x5BAD,
    0x4927, 0x5FED, 0x6B6D, 0x2B6A, 0x6BA4, 0x2B73, 0x6BAD, 0x388E, 0x7492, 0x5B6F, 0x5B6A,
    0x5BFD, 0x5AAD, 0x5A92, 0x72A7, 0x7282, 0x7282, 0x7282, 0x7282, 0x0007};
constexpr int kTextScale = 2;
constexpr int kBarTop = 436;

// The right and bottom edges are exclusive, and the box is clipped to the surface, so a long
// message line is cut at the edge instead of writing past the row.
void fillBox(Surface& s, int left, int top, int right, int bottom, uint16_t pixel) {
    for (int y = std::max(top, 0); y < std::min(bottom, s.height); ++y) {
        uint16_t* row = s.row(y);
        for (int x = std::max(left, 0); x < std::min(right, s.width); ++x) row[x] = pixel;
    }
}

void drawText(Surface& s, int x, int y, const std::string& text, uint16_t pixel) {
    for (unsigned char c : text) {
        if (c >= 0x80 && c < 0xC0) continue;  // one mark for a whole UTF-8 character
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
        // Control characters and the lead byte of a UTF-8 character (0xC0 and up) lie outside the
        // table and show as a question mark.
        const uint16_t glyph = (c >= 32 && c < 96) ? kGlyphs[c - 32] : kGlyphs['?' - 32];
        for (int row = 0; row < 5; ++row) {
            for (int col = 0; col < 3; ++col) {
                // Bit 14 is the top left pixel, bit 0 the bottom right: row 1, column 2 tests bit
                // 14 - 3 - 2 = 9.
                if (!(glyph & (1 << (14 - row * 3 - col)))) continue;
                const int px = x + col * kTextScale, py = y + row * kTextScale;
                fillBox(s, px, py, px + kTextScale, py + kTextScale, pixel);
            }
        }
        x += 4 * kTextScale;
    }
}

}  // namespace

bool startLiveReload(const std::string& contentDir, ContentBuild build) {
    std::string error;
    if (!platform::watchTree(contentDir, error)) {
        std::fprintf(stderr, "plombira: %s\n", error.c_str());
        return false;
    }
    // A new record, so no error or build time from an earlier watch shows; a failed start returns
    // above and leaves the old record alone.
    gReload = LiveReload{};
    gReload.active = true;
    gReload.contentDir = contentDir;
    gReload.build = build;
    return true;
}

bool liveReloadActive() {
    return gReload.active;
}

bool liveReloadNow() {
    if (!gReload.active) return false;
    gReload.changed = Clock::now();
    std::string messages;
    const bool ok = gReload.build(gReload.contentDir, platform::options().dataRoot, messages);
    gReload.buildMs = millisecondsSince(gReload.changed);
    if (!ok) {
        gReload.error = messages;
        std::fprintf(stderr,
                     "%splombira: the build failed; the preview goes on with the last good data\n",
                     messages.c_str());
        return false;
    }
    gReload.error.clear();
    return true;
}

bool liveReloadDue() {
    if (!gReload.active || !platform::treeChanged()) return false;
    return liveReloadNow();
}

void liveReloadDone() {
    const double total = millisecondsSince(gReload.changed);
    std::fprintf(stderr, "plombira: reloaded in %.0f ms (build %.0f ms, restart %.0f ms)\n", total,
                 gReload.buildMs, total - gReload.buildMs);
}

// The frames go on with the build's first lines over their foot, so the author sees that the
// preview runs on the previous data and why; every line is on the terminal too.
void drawLiveReloadOverlay() {
    if (gReload.error.empty() || !validSurface(display.backBuffer)) return;
    Surface& back = *display.backBuffer;
    fillBox(back, 0, kBarTop, back.width, back.height, packColour(128, 0, 0));
    size_t start = 0;
    for (int line = 0; line < 3 && start < gReload.error.size(); ++line) {
        size_t end = gReload.error.find('\n', start);
        if (end == std::string::npos) end = gReload.error.size();
        // With the bar at row 436 the three lines start at rows 440, 454 and 468; a glyph is 5 * 2
        // = 10 rows high, so the last one still fits a 480-row frame.
        drawText(back, 6, kBarTop + 4 + line * 14, gReload.error.substr(start, end - start),
                 packColour(255, 255, 255));
        // Steps over the newline; after a last line without one, start passes the end of the text
        // and the loop stops.
        start = end + 1;
    }
}

const std::string& liveReloadError() {
    return gReload.error;
}

void stopLiveReload() {
    platform::stopWatching();
    gReload = LiveReload{};
}
