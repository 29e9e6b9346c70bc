// One full game frame: four layers of 16 x 16 tiles over a scrolled camera (half the tiles
// keyed), 200 sprites mixing image and run-length frames (half of them mirrored) and the
// heads-up display.  The same scene is drawn by our drawing code, by SDL_BlitSurface on RGB565
// surfaces with a colour key (with and without RLE acceleration), and compared with a memcpy
// of the same number of pixel bytes.  The ratios are printed at the end of the run.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "assets/sprites.h"
#include "assets/tiles.h"
#include "render/display.h"
#include "render/layers.h"
#include "render/sprites.h"
#include "render/text.h"
#include "world/camera.h"
#include "world/progress.h"

namespace {

constexpr int kScreenW = 640, kScreenH = 480;
constexpr int kTile = 16;
constexpr int kSheetTiles = 20;  // 320 x 320 sheet: 400 tiles
constexpr int kMapW = 200, kMapH = 100;
constexpr int kSprites = 200;
constexpr int kFrameW = 32, kFrameH = 48;
constexpr int kFrames = 8;
constexpr int kImageSlot = 0, kRunLengthSlot = 1;
// Neither value is a multiple of 16: x is 77 tiles plus 2 pixels and y is 23 tiles plus 9, so the
// tiles at the screen edges are partly cut off.
constexpr int kCameraX = 1234, kCameraY = 377;

// The fixed seed gives the same scene in each run. Sheet, sprites, placements, map cells and text
// pixels all draw from this one sequence, so an added or reordered call changes everything built
// after it.
uint32_t rng = 12345;
uint32_t nextRandom() {
    // The product wraps modulo 2^32, where the low bits repeat after very short periods. The shift
    // drops the lowest eight, because callers take small remainders of the result.
    rng = rng * 1664525u + 1013904223u;
    return rng >> 8;
}

struct SpriteDraw {
    int slot, frame, x, y, mirrored;
};

// Everything both drawers share: the pixels and the placements.
struct Scene {
    std::vector<uint16_t> sheet;    // 320 x 320
    std::vector<uint16_t> sprites;  // kFrames frames side by side, kFrameW x kFrameH each
    std::vector<SpriteDraw> draws;
    // HUD rectangles as (x, y, frame rect) copies, recorded from our own HUD for SDL.
    int64_t pixelsWritten = 0;
};

Scene scene;

uint16_t randomColour() {
    // The mask sets the lowest bit of red (0x0800), green (0x0020) and blue (0x0001), so a colour
    // is never 0, which is the colour key.
    return static_cast<uint16_t>(nextRandom() | 0x0821);
}

void buildPixels() {
    scene.sheet.resize(320 * 320);
    for (int ty = 0; ty < kSheetTiles; ++ty)
        for (int tx = 0; tx < kSheetTiles; ++tx)
            for (int y = 0; y < kTile; ++y)
                for (int x = 0; x < kTile; ++x) {
                    // Keyed tiles (the odd ones) are about one third black, in blobs.
                    bool hole = ((tx + ty) & 1) && ((x / 4 + y / 4 + tx) % 3 == 0);
                    scene.sheet[(ty * kTile + y) * 320 + tx * kTile + x] =
                        hole ? 0 : randomColour();
                }
    scene.sprites.resize(kFrames * kFrameW * kFrameH);
    for (int f = 0; f < kFrames; ++f)
        for (int y = 0; y < kFrameH; ++y)
            for (int x = 0; x < kFrameW; ++x) {
                // An oval figure: black around it.
                int dx = 2 * x - kFrameW + 1, dy = 2 * y - kFrameH + 1;
                // The ellipse equation multiplied through by both squared sizes, to stay in
                // integers. Doubled coordinates put the centre between pixels: dx runs over the
                // odd numbers from -31 to 31. The largest sum is about 4.5 million, well within an
                // int.
                bool inside = dx * dx * kFrameH * kFrameH + dy * dy * kFrameW * kFrameW <=
                              kFrameW * kFrameW * kFrameH * kFrameH;
                scene.sprites[y * kFrames * kFrameW + f * kFrameW + x] =
                    inside ? randomColour() : 0;
            }
    for (int i = 0; i < kSprites; ++i) {
        SpriteDraw d;
        // Slot alternates with i and mirroring with each pair, so four sprites in a row cover
        // image plain, run-length plain, image mirrored and run-length mirrored, 50 of each in
        // total.
        d.slot = i % 2 ? kRunLengthSlot : kImageSlot;
        d.frame = static_cast<int>(nextRandom() % kFrames);
        // x falls in -16 to 655 and y in -24 to 503, so some sprites are clipped at an edge and a
        // few lie wholly past the right or bottom one.
        d.x = static_cast<int>(nextRandom() % (kScreenW + kFrameW)) - kFrameW / 2;
        d.y = static_cast<int>(nextRandom() % (kScreenH + kFrameH)) - kFrameH / 2;
        d.mirrored = (i / 2) % 2;
        scene.draws.push_back(d);
    }
}

// ---- our engine ----------------------------------------------------------------------------

std::string runLengthFrame(int f) {
    // The frame is its height, then for each row a segment count and the segments: bytes to skip,
    // bytes of pixels, the pixels. The top row of the oval covers x 13 to 18, so it becomes count
    // 1, skip 26, length 12 and six colours.
    std::string out;
    // Low byte first, whatever the byte order of the host.
    auto put16 = [&](uint16_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    };
    put16(kFrameH);
    for (int y = 0; y < kFrameH; ++y) {
        const uint16_t* row = scene.sprites.data() + y * kFrames * kFrameW + f * kFrameW;
        std::vector<std::pair<int, int>> segments;  // start, length in pixels
        for (int x = 0; x < kFrameW;) {
            if (!row[x]) {
                ++x;
                continue;
            }
            int start = x;
            while (x < kFrameW && row[x]) ++x;
            segments.push_back({start, x - start});
        }
        // One byte is enough: segments are separated by at least one black pixel, so a row of 32
        // has at most 16.
        out.push_back(static_cast<char>(segments.size()));
        int end = 0;
        for (auto [start, length] : segments) {
            // The skip is measured from the end of the previous segment, not from the start of the
            // row, and both numbers are in bytes, hence the doubling.
            put16(static_cast<uint16_t>(2 * (start - end)));
            put16(static_cast<uint16_t>(2 * length));
            for (int k = 0; k < length; ++k) put16(row[start + k]);
            end = start + length;
        }
    }
    return out;
}

void setUpEngine() {
    display.is565 = 1;
    display.backBuffer = createImageSurface(kScreenW, kScreenH);
    resetView();

    tileSet.image = createImageSurface(320, 320);
    // One copy for the whole sheet, which relies on the surface's rows being packed without
    // padding.
    std::memcpy(tileSet.image->pixels.data(), scene.sheet.data(), scene.sheet.size() * 2);
    setSourceColourKey(tileSet.image, 0);
    tileSet.tilesPerRow = kSheetTiles;
    // Has to agree with the parity used in buildPixels, since only tiles marked here are drawn
    // with the key. Tile 20 (column 0, row 1) is odd and has holes; tile 21 (column 1, row 1) is
    // even and solid.
    for (int t = 0; t < kSheetTiles * kSheetTiles; ++t)
        tileSet.transparent[t] = ((t % kSheetTiles + t / kSheetTiles) & 1) ? 1 : 0;
    orderTiles();  // as loading a tile set does
    tileMap.width = kMapW;
    tileMap.height = kMapH;
    for (auto& layer : tileMap.layers) {
        // Cells hold the tile number plus one, 1 to 400. The value 0 would mean an empty cell, so
        // none is generated and every layer is full, as countFramePixels assumes.
        layer.resize(kMapW * kMapH);
        for (uint16_t& cell : layer)
            cell = static_cast<uint16_t>(nextRandom() % (kSheetTiles * kSheetTiles) + 1);
    }
    tileMap.pixelWidth = kMapW * kTile;
    tileMap.pixelHeight = kMapH * kTile;
    updateScrollLimits();

    SpriteSet& image = spriteSets[kImageSlot];
    image.loaded = 1;
    image.setKind = kSetKindImage;
    image.image = createImageSurface(kFrames * kFrameW, kFrameH);
    std::memcpy(image.image->pixels.data(), scene.sprites.data(), scene.sprites.size() * 2);
    setSourceColourKey(image.image, 0);
    image.frameCount = kFrames;
    for (int f = 0; f < kFrames; ++f) {
        // Right and bottom are exclusive: frame 1 spans x 32 to 64.
        image.frameRects[f] = {f * kFrameW, 0, (f + 1) * kFrameW, kFrameH};
        image.frameWidths[f] = kFrameW;
        image.frameHeights[f] = kFrameH;
    }

    SpriteSet& rle = spriteSets[kRunLengthSlot];
    rle.loaded = 1;
    rle.setKind = kSetKindRunLength;
    rle.frameCount = kFrames;
    for (int f = 0; f < kFrames; ++f) {
        std::string data = runLengthFrame(f);
        // Taken before the insert, so it is the position where this frame's data begins.
        rle.frameOffsets[f] = static_cast<int32_t>(rle.frameData.size());
        rle.frameData.insert(rle.frameData.end(), data.begin(), data.end());
        rle.frameWidths[f] = kFrameW;
        rle.frameHeights[f] = kFrameH;
    }
    rle.dataSize = static_cast<int32_t>(rle.frameData.size());

    // TEXT.SPR: digits 0-9 (8 x 12), a life icon, the bar frame and fill, three special icons.
    SpriteSet& text = spriteSets[kTextSpriteSlot];
    text.loaded = 1;
    text.setKind = kSetKindImage;
    text.image = createImageSurface(256, 16);
    for (uint16_t& p : text.image->pixels) p = randomColour();
    setSourceColourKey(text.image, 0);
    for (int f = 0; f < 10; ++f) text.frameRects[f] = {f * 8, 0, f * 8 + 8, 12};
    text.frameRects[10] = {80, 0, 96, 16};   // life
    text.frameRects[11] = {96, 0, 100, 8};   // bar frame (narrow; the fill does the work)
    // The fill shares its rows with the lower parts of the icons. The pixels are random, so only
    // the sizes matter here.
    text.frameRects[12] = {0, 12, 200, 16};  // fill
    for (int f = 13; f < 16; ++f)
        text.frameRects[f] = {100 + 16 * (f - 13), 0, 116 + 16 * (f - 13), 16};
    text.frameCount = 16;
    for (int f = 0; f < 16; ++f) {
        text.frameWidths[f] = text.frameRects[f].right - text.frameRects[f].left;
        text.frameHeights[f] = text.frameRects[f].bottom - text.frameRects[f].top;
    }
    // Each step shows the frame of its own number without an offset, so step and frame numbers can
    // be used interchangeably below.
    for (int n = 0; n < 10; ++n) text.steps[n] = {n, 0, 0};
    text.steps[10] = {10, 0, 0};
    text.steps[11] = {11, 0, 0};
    text.steps[12] = {12, 0, 0};
    for (int s = 13; s < 16; ++s) text.steps[s] = {s, 0, 0};
    text.stepCount = 16;
    text.actionCount = 9;
    // An action is a step count and a first step: action 3 is the ten digits from step 0, action 7
    // the bar frame and fill from step 11, action 8 the three special icons from step 13.
    text.actions[2] = {1, 10};
    text.actions[3] = {10, 0};
    text.actions[6] = {1, 10};
    text.actions[7] = {2, 11};
    text.actions[8] = {3, 13};
    // countFramePixels has three lives, three specials and seven digits written into its sum;
    // change these values and that sum together.
    progress.lives = 3;
    progress.specialStock = 3;
    progress.score = 1234567;
}

void drawEngineFrame() {
    camera.x = kCameraX;
    camera.y = kCameraY;
    // Layer 3 goes over the sprites and the HUD over everything. drawSdlFrame has to keep the same
    // order and contents for the comparison to hold.
    for (int layer = 0; layer < 3; ++layer) drawLayer(layer, camera);
    for (const SpriteDraw& d : scene.draws) drawFrame(d.slot, d.x, d.y, d.frame, d.mirrored);
    drawLayer(3, camera);
    drawHud(progress.lives, progress.specialStock, progress.score, 80.0);
}

// ---- the same scene through SDL ------------------------------------------------------------

struct SdlScene {
    SDL_Surface* back = nullptr;
    // Without a key, SDL can copy solid tiles with no test per pixel, so its side also profits
    // from the tileSet.transparent flags.
    SDL_Surface* sheetOpaque = nullptr;
    SDL_Surface* sheetKeyed = nullptr;
    SDL_Surface* sprites = nullptr;
    SDL_Surface* spritesMirrored = nullptr;  // SDL has no mirrored blit: a mirrored copy
    SDL_Surface* text = nullptr;
};

SDL_Surface* surfaceOf(const uint16_t* pixels, int w, int h, bool keyed, bool rle) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 16, SDL_PIXELFORMAT_RGB565);
    // Copied row by row because SDL may pad rows, making the pitch larger than 2 * w. The caller
    // owns the returned surface.
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, pixels + y * w, 2 * w);
    if (keyed) SDL_SetColorKey(s, SDL_TRUE, 0);
    // Comes after the pixels are written, since a surface with RLE acceleration has to be locked
    // before its pixels are accessed directly.
    if (rle) SDL_SetSurfaceRLE(s, 1);
    return s;
}

SdlScene makeSdlScene(bool rle) {
    SdlScene s;
    s.back = SDL_CreateRGBSurfaceWithFormat(0, kScreenW, kScreenH, 16, SDL_PIXELFORMAT_RGB565);
    s.sheetOpaque = surfaceOf(scene.sheet.data(), 320, 320, false, false);
    s.sheetKeyed = surfaceOf(scene.sheet.data(), 320, 320, true, rle);
    s.sprites = surfaceOf(scene.sprites.data(), kFrames * kFrameW, kFrameH, true, rle);
    std::vector<uint16_t> mirrored(scene.sprites.size());
    // Each frame is flipped within its own 32 columns, so column 0 takes column 31 of the same
    // frame. Frame numbers and source rectangles then serve both sheets.
    for (int y = 0; y < kFrameH; ++y)
        for (int f = 0; f < kFrames; ++f)
            for (int x = 0; x < kFrameW; ++x)
                mirrored[y * kFrames * kFrameW + f * kFrameW + x] =
                    scene.sprites[y * kFrames * kFrameW + f * kFrameW + kFrameW - 1 - x];
    s.spritesMirrored = surfaceOf(mirrored.data(), kFrames * kFrameW, kFrameH, true, rle);
    // Reads the text pixels made by setUpEngine, so that must have run. The 256 x 16 size has to
    // match the surface created there.
    s.text = surfaceOf(spriteSets[kTextSpriteSlot].image->pixels.data(), 256, 16, true, rle);
    return s;
}

void freeSdlScene(SdlScene& s) {
    for (SDL_Surface* p :
         {s.back, s.sheetOpaque, s.sheetKeyed, s.sprites, s.spritesMirrored, s.text})
        SDL_FreeSurface(p);
}

void sdlLayer(const SdlScene& s, int layer, int camX, int camY) {
    const std::vector<uint16_t>& cells = tileMap.layers[layer];
    int firstColumn = camX / kTile, firstRow = camY / kTile;
    // For the fixed camera this gives -2 and -9, the part of the first tile that lies off screen.
    int x0 = -(camX % kTile), y0 = -(camY % kTile);
    // One tile more than fits in each direction: 40 columns starting at -2 would end at 638 and
    // leave two pixels bare. SDL clips what sticks out.
    for (int r = 0; r <= kScreenH / kTile; ++r)
        for (int c = 0; c <= kScreenW / kTile; ++c) {
            int tx = firstColumn + c, ty = firstRow + r;
            if (tx >= kMapW || ty >= kMapH) continue;
            uint16_t v = cells[ty * kMapW + tx];
            if (!v) continue;
            int t = v - 1;
            SDL_Rect src{(t % kSheetTiles) * kTile, (t / kSheetTiles) * kTile, kTile, kTile};
            // SDL takes only the position from this rectangle, and writes the clipped result back
            // into it, so each blit gets a fresh one.
            SDL_Rect dst{x0 + c * kTile, y0 + r * kTile, 0, 0};
            SDL_BlitSurface(tileSet.transparent[t] ? s.sheetKeyed : s.sheetOpaque, &src, s.back,
                            &dst);
        }
}

void sdlHud(const SdlScene& s) {
    const SpriteSet& text = spriteSets[kTextSpriteSlot];
    // A negative width means the whole frame; the bar fill passes its own width to be cut short.
    auto blit = [&](int frame, int x, int y, int width) {
        const ScreenRect& r = text.frameRects[frame];
        SDL_Rect src{r.left, r.top, width < 0 ? r.right - r.left : width, r.bottom - r.top};
        SDL_Rect dst{x, y, 0, 0};
        SDL_BlitSurface(s.text, &src, s.back, &dst);
    };
    for (int i = 0; i < progress.lives; ++i) blit(10, 350 + 40 * i, 10, -1);
    for (int i = 0; i < progress.specialStock; ++i) blit(13, 30 + 35 * i, 460, -1);
    blit(11, 400, 440, -1);
    // 160 is 80 percent of the fill's 200 pixels, matching the 80.0 that drawEngineFrame passes to
    // drawHud.
    blit(12, 400, 440, 160);
    blit(10, 70, 10, -1);
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%d", progress.score);
    // Digit characters map straight to frames 0 to 9, which requires a score that is not negative;
    // a minus sign has no frame.
    for (int i = 0, x = 140; i < n; ++i, x += 8) blit(digits[i] - '0', x, 10, -1);
}

void drawSdlFrame(const SdlScene& s) {
    // sdlLayer does no clamping of its own, so the camera is held to the scroll limits here.
    int camX = std::min(kCameraX, view.maxScrollX), camY = std::min(kCameraY, view.maxScrollY);
    for (int layer = 0; layer < 3; ++layer) sdlLayer(s, layer, camX, camY);
    for (const SpriteDraw& d : scene.draws) {
        SDL_Rect src{d.frame * kFrameW, 0, kFrameW, kFrameH};
        SDL_Rect dst{d.x, d.y, 0, 0};
        SDL_BlitSurface(d.mirrored ? s.spritesMirrored : s.sprites, &src, s.back, &dst);
    }
    sdlLayer(s, 3, camX, camY);
    sdlHud(s);
}

// Pixels one frame writes (or considers): the four layers cover the view, plus sprites and HUD.
int64_t countFramePixels() {
    int64_t n = 4 * int64_t{kScreenW} * kScreenH;
    for (const SpriteDraw& d : scene.draws) {
        // Only the visible part counts: a sprite at x = -16 adds 16 columns. One at x = 650 gives
        // x1 below x0, and the test below keeps its negative width out of the sum.
        int x0 = std::max(d.x, 0), x1 = std::min(d.x + kFrameW, kScreenW);
        int y0 = std::max(d.y, 0), y1 = std::min(d.y + kFrameH, kScreenH);
        if (x1 > x0 && y1 > y0) n += int64_t{x1 - x0} * (y1 - y0);
    }
    // In order: life icons, special icons, bar frame, the 160-pixel fill, the single life icon
    // beside the score, and seven digits, 3136 pixels together.
    n += 3 * 16 * 16 + 3 * 16 * 16 + 4 * 8 + 160 * 4 + 16 * 16 + 7 * 8 * 12;
    return n;
}

void setUp() {
    // The benchmark library can call a benchmark function several times and each benchmark calls
    // this. A second pass would append another 200 sprites and more run-length data to the tables.
    static bool done = false;
    if (done) return;
    done = true;
    buildPixels();
    setUpEngine();
    // Needs the placements from buildPixels. Every benchmark reports its throughput from this one
    // number, so the bytes per second are comparable.
    scene.pixelsWritten = countFramePixels();
}

void BM_EngineFrame(benchmark::State& state) {
    setUp();
    for (auto _ : state) {
        drawEngineFrame();
        benchmark::DoNotOptimize(display.backBuffer->pixels.data());
        // Makes the compiler treat memory as read and changed here, so it cannot drop or merge the
        // drawing of successive frames.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * scene.pixelsWritten * 2);
}

void sdlFrame(benchmark::State& state, bool rle) {
    setUp();
    // Built outside the timed loop, so creating and mirroring the surfaces does not count towards
    // the frame time.
    SdlScene s = makeSdlScene(rle);
    for (auto _ : state) {
        drawSdlFrame(s);
        benchmark::DoNotOptimize(s.back->pixels);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * scene.pixelsWritten * 2);
    freeSdlScene(s);
}
void BM_SdlFrameColourKey(benchmark::State& state) {
    sdlFrame(state, false);
}
void BM_SdlFrameColourKeyRle(benchmark::State& state) {
    sdlFrame(state, true);
}

// The bound: the same number of pixel bytes moved by memcpy, a back buffer at a time.
void BM_MemcpyBound(benchmark::State& state) {
    setUp();
    const size_t frameBytes = size_t{kScreenW} * kScreenH * 2;
    // Filling both buffers touches their pages before timing begins.
    std::vector<uint8_t> from(frameBytes, 1), to(frameBytes);
    const size_t total = static_cast<size_t>(scene.pixelsWritten) * 2;
    for (auto _ : state) {
        // A back buffer is 614400 bytes. The four layers make four full copies, and the last,
        // shorter one carries the sprite and HUD bytes.
        for (size_t done = 0; done < total; done += frameBytes)
            std::memcpy(to.data(), from.data(), std::min(frameBytes, total - done));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(total));
}

// main looks these up by name, so renaming a benchmark, or adding an option that extends its
// reported name, drops it from the ratios.
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlFrameColourKey)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlFrameColourKeyRle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyBound)->Unit(benchmark::kMicrosecond);

// Keeps the time per iteration of each benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Keeps only plain runs, not aggregates such as means, and skips failed or empty ones, which
    // also avoids dividing by zero. With repetitions the last run wins. The base call still prints
    // the usual table.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred && run.iterations > 0)
                times[run.benchmark_name()] = run.real_accumulated_time / run.iterations;
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    const char* ours = "BM_EngineFrame";
    // A command-line filter may leave our benchmark out, and then no ratio can be formed.
    if (!t.count(ours)) return 0;
    std::printf("\nframe: %lld pixel bytes\n", static_cast<long long>(scene.pixelsWritten * 2));
    double sdlBest = 0;
    // Null until a variant is found, so the first one present is accepted whatever its time, and
    // the starting 0 is never taken for a best.
    const char* sdlName = nullptr;
    for (const char* name : {"BM_SdlFrameColourKey", "BM_SdlFrameColourKeyRle"})
        if (t.count(name) && (!sdlName || t[name] < sdlBest)) {
            sdlBest = t[name];
            sdlName = name;
        }
    // Above 1 means our frame is faster: SDL at 500 and ours at 200 print 2.50x.
    if (sdlName)
        std::printf("SDL's faster variant (%s) / our frame: %.2fx (goal: at least 2)\n", sdlName,
                    sdlBest / t[ours]);
    // Here lower is better, the reverse of the ratio above. The check comes first because indexing
    // the map with a missing name would insert a zero and divide by it.
    if (t.count("BM_MemcpyBound"))
        std::printf("our frame / memcpy bound: %.2fx (goal: at most 3)\n",
                    t[ours] / t["BM_MemcpyBound"]);
    return 0;
}
