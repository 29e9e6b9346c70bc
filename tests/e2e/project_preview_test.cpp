// The stage preview: a project built here, opened directly with --project and run headless.
// Its script pans the camera, walks an object and calls a second project that comes back; the
// screenshot and the state dump show where everything ended.
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "assets/asset_fixtures.h"
#include "support/project_builder.h"
#include "support/support.h"

namespace testsupport {
namespace {

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};
constexpr Rgb kRed{0xF8, 0, 0}, kBlue{0, 0, 0xF8}, kGreen{0, 0xFC, 0}, kYellow{0xF8, 0xFC, 0};

std::string le16(uint16_t v) {
    return std::string{char(v), char(v >> 8)};
}
std::string le32(int32_t v) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

// A ".HDR" picture whose pixel (x, y) is colourAt(x, y).
template <typename ColourAt>
std::string picture(int width, int height, ColourAt colourAt) {
    std::string planes;
    for (int y = 0; y < height; ++y)
        for (int plane = 0; plane < 3; ++plane)
            for (int x = 0; x < width; ++x) {
                const Rgb c = colourAt(x, y);
                planes += char(plane == 0 ? c.r : plane == 1 ? c.g : c.b);
            }
    return fixtures::hdrFile(width, height, width, fixtures::pcxEncode(planes));
}

// Tile set: 16 x 16 tiles from TILES.BMP (tile 0 red, tile 1 blue), no terrain, all opaque.
std::string tileSetFile() {
    std::string name = "TILES.BMP";
    name.resize(100, '\0');
    return name + le32(16) + le32(16) + std::string(40000, '\0');
}

// A 100 x 30 map whose layer 0 has 160-pixel stripes, red then blue, over its upper half;
// the lower half is empty so the back picture shows through.
std::string mapFile() {
    const int w = 100, h = 30;
    std::string out = le32(w) + le32(h);
    for (int layer = 0; layer < 5; ++layer)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                out += le16(layer == 0 && y < 15 ? uint16_t(1 + (x / 10) % 2) : 0);
    return out;
}

// The screenshot widens 5- and 6-bit channels by bit replication.
Rgb widened(Rgb c) {
    auto five = [](uint8_t v) { return uint8_t((v >> 3) << 3 | (v >> 5)); };
    auto six = [](uint8_t v) { return uint8_t((v >> 2) << 2 | (v >> 6)); };
    return {five(c.r), six(c.g), five(c.b)};
}

class ProjectPreview : public ::testing::Test {
  protected:
    void SetUp() override {
        writeFile(dir_.file("data/DATA/TILES.HDR"),
                  picture(32, 16, [](int x, int) { return x < 16 ? kRed : kBlue; }));
        writeFile(dir_.file("data/DATA/BACK.HDR"),
                  picture(640, 480, [](int, int) { return kGreen; }));
        writeFile(dir_.file("data/DATA/STRIPES.TIL"), tileSetFile());
        writeFile(dir_.file("data/DATA/STRIPES.MAP"), mapFile());
        // One sprite set: a 16 x 16 yellow square, drawn with its top-left at the anchor.
        writeFile(dir_.file("data/DATA/BOX.HDR"),
                  picture(16, 16, [](int, int) { return kYellow; }));
        writeFile(dir_.file("data/DATA/BOX.SPR"),
                  fixtures::sprFile(0, "BOX.BMP", {{ScreenRect{0, 0, 16, 16}, 16, 16}}));
        writeFile(dir_.file("data/DATA/BOX.ANI"), fixtures::aniFile({{0, 0, 0}}, {{1, 0}}));
    }
    RunResult preview(const std::string& project, int passes, bool verbose = false) {
        std::vector<std::string> args = {
            gameBinary(),   "--headless",           "--data",       dir_.file("data"),
            "--config-dir", dir_.file("cfg"),       "--project",    project,
            "--passes",     std::to_string(passes), "--screenshot", dir_.file("out.png"),
            "--state-json", dir_.file("state.json")};
        if (verbose) args.push_back("--verbose");
        return run(args);
    }
    TempDir dir_;
};

TEST_F(ProjectPreview, AScriptedSceneWithACallShowsWhereTheCameraAndObjectsEnded) {
    ProjectBuilder main;
    main.tileSet = "STRIPES.TIL";
    main.tileMap = "STRIPES.MAP";
    main.spriteSets = {"BOX.SPR"};
    main.terrainLayer = 0;
    main.records = {placedRecord(399, 0, 320, 200), placedRecord(399, 0, 100, 200)};
    main.script = scriptText(
        "초당프레임(60)\n"
        "변수 a, n\n"
        "후면배경(BACK.BMP)\n"
        "자동모드\n"
        "가로스크롤(80, 20, TRUE)\n"
        "@walk\n"
        "가로이동(1, 200, 10)\n"
        "덧셈(n, 1)\n"
        "비교하기(n, <, 10)\n"
        "가기 walk\n"
        "비교끝\n"
        "프로젝트(SUB.PRJ)\n"
        "덧셈(a, 1)\n"
        "@idle\n"
        "가기 idle\n");
    writeFile(dir_.file("data/DATA/MAIN.PRJ"), main.bytes());

    ProjectBuilder sub;
    sub.records = {placedRecord(399, 0, 50, 50)};
    sub.script =
        scriptText("카메라(200, 0)\n오브젝트(0, -1, -1, 5, -1, -1, -1, X)\n덧셈(a, 40)\n종료\n");
    writeFile(dir_.file("data/DATA/SUB.PRJ"), sub.bytes());

    RunResult r = preview("MAIN.PRJ", 60);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const std::string state = readFile(dir_.file("state.json"));
    const char* parts[] = {
        "{\"passes\":60,",
        "\"backMode\":3,\"variables\":[{\"name\":\"a\",\"value\":41},{\"name\":\"n\",\"value\":10}",
        ("\"camera\":{\"x\":80,\"y\":0},\"projectDepth\":0,\"currentProject\":\"MAIN.PRJ\","
         "\"objectCount\":2,\"playerIndex\":0,\"objects\":[{\"kind\":399,\"x\":320,\"y\":200,"),
        "{\"kind\":399,\"x\":200,\"y\":200,",
    };
    for (const char* part : parts)
        EXPECT_NE(state.find(part), std::string::npos) << part << "\n" << state;

    int w = 0, h = 0;
    std::vector<uint8_t> rgb = readRgb(dir_.file("out.png"), w, h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    auto at = [&](int x, int y) {
        const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
        return Rgb{p[0], p[1], p[2]};
    };
    // With the camera at 80 the red-blue edge of the first stripe stands at screen x 80 (at 0
    // it would be at 160, at the called project's 200 at 120); the lower half is the back
    // picture, which the return loaded again; the walked box stands at world 200, screen 120,
    // and no longer at its start, screen 20.
    const struct {
        int x, y;
        Rgb colour;
    } probes[] = {{0, 10, kRed},     {70, 100, kRed},    {90, 100, kBlue},    {230, 100, kBlue},
                  {250, 100, kRed},  {300, 400, kGreen}, {120, 200, kYellow}, {135, 215, kYellow},
                  {119, 200, kBlue}, {136, 200, kBlue},  {28, 208, kRed}};
    for (const auto& p : probes) {
        SCOPED_TRACE(::testing::Message() << p.x << "," << p.y);
        EXPECT_EQ(at(p.x, p.y), widened(p.colour));
    }
}

TEST_F(ProjectPreview, AMissingProjectRunsAnEmptyStageAndVerboseSaysWhy) {
    RunResult r = preview("NOSUCH.PRJ", 5, true);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("project DATA//NOSUCH.PRJ cannot be opened; the stage is empty"),
              std::string::npos)
        << r.err;
    EXPECT_NE(readFile(dir_.file("state.json"))
                  .find("\"currentProject\":\"NOSUCH.PRJ\","
                        "\"objectCount\":0,"),
              std::string::npos);
}

}  // namespace
}  // namespace testsupport
