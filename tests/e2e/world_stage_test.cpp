// A small stage played by the real game, headless: the player walks over low ground, up a
// slope, across a plateau and over a slope down, to a wall; a jump takes it onto the ledge on
// top of the wall, where it walks to the far wall.  Positions come from the state dump and
// the drawing from the screenshot.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/project_builder.h"
#include "support/support.h"

using testsupport::run;

namespace {

constexpr int kTile = 16;
constexpr int kMapWidth = 60;
constexpr int kMapHeight = 30;

// Cell values of the terrain layer: tile n - 1 of the tile set.
constexpr uint16_t kSolid = 1, kSlopeDown = 2, kSlopeUp = 3;

void putInt(std::string& out, int32_t v) {
    char b[4];
    std::memcpy(b, &v, 4);
    out.append(b, 4);
}
void putShort(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

std::string tileSetFile() {
    std::string out(100, '\0');
    std::memcpy(out.data(), "NONE.BMP", 8);  // no sheet: the terrain is all that matters
    putInt(out, kTile);
    putInt(out, kTile);
    std::string terrain(20000, '\0');
    terrain[kSolid - 1] = 1;
    terrain[kSlopeDown - 1] = 4;
    terrain[kSlopeUp - 1] = 5;
    return out + terrain + std::string(20000, '\0');
}

// Low ground (top pixel row 416) with a slope up onto a plateau (top 400) and a slope back
// down; then a wall three tiles high whose top (368) runs on as a ledge to a far wall.  A slope
// is two cells deep, the surface cell and the one below it: walking onto it from the ground
// below, the feet stand in the lower cell.
std::string mapFile() {
    std::vector<uint16_t> cells(kMapWidth * kMapHeight, 0);
    auto set = [&](int column, int row, uint16_t v) { cells[row * kMapWidth + column] = v; };
    for (int c = 0; c < kMapWidth; ++c) set(c, 26, kSolid);
    set(10, 25, kSlopeUp);
    set(10, 26, kSlopeUp);
    for (int c = 11; c <= 19; ++c) set(c, 25, kSolid);
    set(20, 25, kSlopeDown);
    set(20, 26, kSlopeDown);
    set(20, 27, kSolid);
    for (int c = 30; c <= 40; ++c) {
        for (int r = 23; r <= 25; ++r) set(c, r, kSolid);
    }
    for (int r = 19; r <= 22; ++r) set(41, r, kSolid);

    std::string out;
    putInt(out, kMapWidth);
    putInt(out, kMapHeight);
    for (int layer = 0; layer < 5; ++layer) {
        for (uint16_t cell : cells) putShort(out, layer == 2 ? cell : 0);
    }
    return out;
}

// The player's set: one 16 x 32 red run-length frame anchored at its bottom centre, shown by
// every action (33 actions of 4 steps), with an opaque mask.
constexpr uint16_t kRed = 0xF800;
void spriteFiles(const testsupport::TempDir& dir) {
    std::string frame;
    putShort(frame, 32);
    for (int row = 0; row < 32; ++row) {
        frame += static_cast<char>(1);
        putShort(frame, 0);
        putShort(frame, 32);
        for (int x = 0; x < 16; ++x) putShort(frame, kRed);
    }
    std::string spr;
    putInt(spr, 1);
    std::string name(14, '\0');
    std::memcpy(name.data(), "HERO.IMG", 8);
    spr += name;
    putInt(spr, 1);
    for (int32_t v : {0, 0, 16, 32}) putInt(spr, v);
    putInt(spr, 16);
    putInt(spr, 32);
    putInt(spr, static_cast<int32_t>(frame.size()));
    putInt(spr, 0);
    testsupport::writeFile(dir.file("DATA/HERO.SPR"), spr + frame);

    constexpr int kActions = 33, kSteps = 4;
    std::string ani;
    putInt(ani, kActions * kSteps);
    putInt(ani, 0);
    putInt(ani, 0);
    for (int s = 0; s < kActions * kSteps; ++s) {
        for (int32_t v : {0, -8, -31}) putInt(ani, v);
    }
    putInt(ani, kActions);
    for (int a = 0; a < kActions; ++a) {
        putInt(ani, kSteps);
        putInt(ani, a * kSteps);
    }
    testsupport::writeFile(dir.file("DATA/HERO.ANI"), ani);

    std::string cbm;
    putInt(cbm, 4);
    putInt(cbm, 8);
    cbm += std::string(32, '\x01');
    testsupport::writeFile(dir.file("DATA/HERO.CBM"), cbm);
}

constexpr double kStartX = 40, kStartY = 415;

void writeStage(const testsupport::TempDir& dir) {
    testsupport::writeFile(dir.file("DATA/WORLD.TIL"), tileSetFile());
    testsupport::writeFile(dir.file("DATA/WORLD.MAP"), mapFile());
    spriteFiles(dir);
    testsupport::ProjectBuilder project;
    project.tileSet = "WORLD.TIL";
    project.tileMap = "WORLD.MAP";
    project.spriteSets = {"HERO.SPR"};
    project.records = {testsupport::placedRecord(1, 0, kStartX, kStartY)};
    project.script = testsupport::scriptText("초당프레임(60)\n@loop\n가기loop\n");
    testsupport::writeFile(dir.file("DATA/WORLD.PRJ"), project.bytes());
    // Right is held from the start; one jump is pressed once the player stands at the wall.
    testsupport::writeFile(dir.file("keys.txt"),
                           "0 RIGHT down\n2800 CONTROL down\n2900 CONTROL up\n");
}

struct Position {
    double x = -1, y = -1, airborne = -1;
};

double numberAfter(const std::string& text, size_t from, const std::string& key) {
    size_t at = text.find("\"" + key + "\":", from);
    if (at == std::string::npos) return -1;
    return std::strtod(text.c_str() + at + key.size() + 3, nullptr);
}

// The player's position after `passes` passes, from the state dump.
Position playTo(const testsupport::TempDir& dir, int passes, const std::string& screenshot = "") {
    std::vector<std::string> argv = {testsupport::gameBinary(),
                                     "--headless",
                                     "--data",
                                     dir.path(),
                                     "--project",
                                     "WORLD.PRJ",
                                     "--input",
                                     dir.file("keys.txt"),
                                     "--passes",
                                     std::to_string(passes),
                                     "--state-json",
                                     dir.file("state.json")};
    if (!screenshot.empty()) {
        argv.push_back("--screenshot");
        argv.push_back(screenshot);
    }
    testsupport::RunResult result = run(argv);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::string state = testsupport::readFile(dir.file("state.json"));
    size_t objects = state.find("\"objects\":[");
    EXPECT_NE(objects, std::string::npos) << state;
    if (objects == std::string::npos) return {};
    return {numberAfter(state, objects, "x"), numberAfter(state, objects, "y"),
            numberAfter(state, objects, "airborne")};
}

TEST(WorldStage, PlayerWalksOverSlopesAndJumpsOntoTheLedge) {
    testsupport::TempDir dir;
    writeStage(dir);

    // Low ground: 4 pixels a pass, standing on row 26.
    Position p = playTo(dir, 20);
    EXPECT_EQ(p.x, kStartX + 4 * 20);
    EXPECT_EQ(p.y, kStartY);
    EXPECT_EQ(p.airborne, 0);

    // The slope up, column 10 (surface row 400 + 16 - x mod 16): climbed one pixel per pixel
    // of width, from the ground at x = 160 to the plateau at x = 176, where the player stands
    // on row 25.  The slope down, column 20 (surface 400 + x mod 16), likewise from 320 to 336.
    // Then the wall stops it at the first x in column 29.
    struct Checkpoint {
        int passes;
        double x, y;
    } checkpoints[] = {
        {30, 160, 415}, {31, 164, 411}, {33, 172, 403},  {34, 176, 399},
        {35, 180, 399}, {70, 320, 399}, {71, 324, 403},  {73, 332, 411},
        {74, 336, 415}, {75, 340, 415}, {130, 464, 415},
    };
    for (const Checkpoint& c : checkpoints) {
        Position p = playTo(dir, c.passes);
        EXPECT_EQ(p.x, c.x) << "after " << c.passes << " passes";
        EXPECT_EQ(p.y, c.y) << "after " << c.passes << " passes";
        EXPECT_EQ(p.airborne, 0) << "after " << c.passes << " passes";
    }

    // After the jump: up the wall, onto the ledge (top row 368) and along it to the far wall,
    // which blocks from column 40 on.
    const std::string shot = dir.file("end.png");
    p = playTo(dir, 400, shot);
    EXPECT_EQ(p.x, 640);
    EXPECT_EQ(p.y, 367);
    EXPECT_EQ(p.airborne, 0);

    // Drawn where it stands: the camera keeps it 440 pixels from the view's left edge, so its
    // frame covers columns 432..447 and rows 336..367 of the screen.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, shot.c_str()));
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    auto red = [&](int x, int y) {
        const uint8_t* px = &rgb[(static_cast<size_t>(y) * image.width + x) * 3];
        return px[0] == 255 && px[1] == 0 && px[2] == 0;
    };
    EXPECT_TRUE(red(432, 336));
    EXPECT_TRUE(red(447, 367));
    EXPECT_FALSE(red(440, 300));  // above it, where it never stood
}

}  // namespace
