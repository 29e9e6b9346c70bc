// plombira-tool's image, sprite, tileset and map inspectors, run as a stage author runs them.
#include <gtest/gtest.h>
#include <png.h>

#include "assets/asset_fixtures.h"
#include "support/support.h"

using fixtures::put16;
using fixtures::put32;
using testsupport::run;
using testsupport::toolBinary;

namespace {

using testsupport::readRgb;

// Decodes one row of three pixels in both 16-bit formats, then checks the exit codes: 1 for a file
// that cannot be read, 2 for a wrong command line.
TEST(ImageTool, InfoAndDecodeShowWhatTheFileHolds) {
    testsupport::TempDir dir;
    // Width 3, BytesPerLine 4, one row: red plane 0x80 0xFF 0x00 (+pad), green 0x04 0xFF 0x00,
    // blue 0x08 0xFF 0x00.
    std::string raw = std::string("\x80\xFF\x00\x11", 4) + std::string("\x04\xFF\x00\x11", 4) +
                      std::string("\x08\xFF\x00\x11", 4);
    testsupport::writeFile(dir.file("p.hdr"), fixtures::hdrFile(3, 1, 4, fixtures::pcxEncode(raw)));
    auto info = run({toolBinary(), "image", "info", dir.file("p.hdr"), "--json"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(info.out, "{\"width\":3,\"height\":1,\"bytesPerLine\":4,\"stride\":4}\n");

    // Red 0x80 keeps its top five bits, 16, and widens to 16 << 3 | 16 >> 2 = 0x84. Green 0x04 is
    // 1 in six bits and comes back as 0x04, but is 0 in five, so only green tells the two formats
    // apart.
    struct Case {
        const char* format;
        std::vector<uint8_t> first;  // RGB of pixel 0 after widening by bit replication
    } cases[] = {{"565", {0x84, 0x04, 0x08}}, {"555", {0x84, 0x00, 0x08}}};
    for (const Case& c : cases) {
        const std::string out = dir.file(std::string("p") + c.format + ".png");
        auto r = run(
            {toolBinary(), "image", "decode", dir.file("p.hdr"), out, "--pixel-format", c.format});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        int w = 0, h = 0;
        std::vector<uint8_t> rgb = readRgb(out, w, h);
        // Three pixels of three channels. The 0x11 that pads each plane's row to four bytes must
        // not turn into a fourth pixel.
        ASSERT_EQ(rgb.size(), 9u) << c.format;
        EXPECT_EQ(std::vector<uint8_t>(rgb.begin(), rgb.begin() + 3), c.first) << c.format;
        EXPECT_EQ(std::vector<uint8_t>(rgb.begin() + 3, rgb.begin() + 6),
                  (std::vector<uint8_t>{255, 255, 255}));
        EXPECT_EQ(std::vector<uint8_t>(rgb.begin() + 6, rgb.end()),
                  (std::vector<uint8_t>{0, 0, 0}));
    }

    auto shortFile = dir.file("short.hdr");
    testsupport::writeFile(shortFile, std::string(100, '\0'));
    auto bad = run({toolBinary(), "image", "info", shortFile, "--json"});
    EXPECT_EQ(bad.exitCode, 1);
    // rfind with position 0 can match only at the start, so this asks that the message begin with
    // the file's path.
    EXPECT_EQ(bad.err.rfind(shortFile + ": ", 0), 0u) << bad.err;
    EXPECT_EQ(
        run({toolBinary(), "image", "decode", dir.file("missing.hdr"), dir.file("x.png")}).exitCode,
        1);
    // The picture is good, but 444 is not a known format, so this is a usage error and not a file
    // error.
    EXPECT_EQ(run({toolBinary(), "image", "decode", dir.file("p.hdr"), dir.file("x.png"),
                   "--pixel-format", "444"})
                  .exitCode,
              2);
}

// A raw picture is described by its own header: its size, and how many pixels the file holds
// (the rest show black).
TEST(ImageTool, InfoDescribesARawPicture) {
    testsupport::TempDir dir;
    std::string raw;
    put32(raw, 3);
    put32(raw, 2);
    // Four of the 3 x 2 = 6 pixels are written. The short file is still described, with
    // pixelsInFile giving what is really there.
    for (int i = 0; i < 4; ++i) put16(raw, uint16_t(0xF800));
    testsupport::writeFile(dir.file("p.img"), raw);
    auto info = run({toolBinary(), "image", "info", dir.file("p.img"), "--json"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(info.out, "{\"width\":3,\"height\":2,\"pixelsInFile\":4}\n");

    // Eight zero bytes are a complete header with width 0 and height 0, so the refusal is about
    // the size and not about a short file.
    testsupport::writeFile(dir.file("bad.img"), std::string(8, '\0'));
    auto bad = run({toolBinary(), "image", "info", dir.file("bad.img"), "--json"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("needs a positive width and height"), std::string::npos) << bad.err;
}

// The decoder takes up to 8192 x 8192 pixels, but no surface of the game is more than 16384
// pixels a side: such a picture never shows, so the inspectors refuse it too.
TEST(ImageTool, PicturesOverTheSurfaceSideAreRefused) {
    testsupport::TempDir dir;
    // These files are headers without a single pixel. Missing pixels are allowed, so the limit can
    // be tested at its exact edge, 16384 against 16385, without large files.
    std::string wideRaw;
    put32(wideRaw, 16385);
    put32(wideRaw, 1);
    std::string tallRaw;
    put32(tallRaw, 1);
    put32(tallRaw, 16385);
    std::string edgeRaw;
    put32(edgeRaw, 16384);
    put32(edgeRaw, 1);
    const struct {
        const char* name;
        std::string bytes;
        int exitCode;
    } cases[] = {
        {"wide.img", wideRaw, 1},
        {"tall.img", tallRaw, 1},
        {"edge.img", edgeRaw, 0},
        {"wide.hdr", fixtures::hdrFile(20000, 1, 20000, ""), 1},
        {"edge.hdr", fixtures::hdrFile(16384, 1, 16384, ""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir.file(c.name);
        testsupport::writeFile(file, c.bytes);
        // info and decode must agree on each file. args[2] is the command's name, used to label a
        // failure.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{toolBinary(), "image", "info", file, "--json"},
              std::vector<std::string>{toolBinary(), "image", "decode", file, dir.file("o.png")}}) {
            auto r = run(args);
            EXPECT_EQ(r.exitCode, c.exitCode) << args[2] << ": " << r.err;
            if (c.exitCode) {
                EXPECT_NE(r.err.find("wider or taller than 16384 pixels"), std::string::npos)
                    << r.err;
            }
        }
    }
}

// The three files differ in the case of their names, HERO.SPR, hero.ani and Hero.Cbm, and must
// still be found as one set from the .SPR path.
TEST(SpriteTool, ShowsFramesActionsStepsAndMasksFromTheThreeFiles) {
    testsupport::TempDir dir;
    std::string data = fixtures::rleFrame({{{0, {1}}}});
    // The second frame's stored offset, 99, is shown as -1 in the output, so the tool prints a
    // checked offset and not the raw number.
    testsupport::writeFile(
        dir.file("HERO.SPR"),
        fixtures::sprFile(1, "hero", {{{0, 0, 4, 2}, 4, 2}, {{4, 0, 6, 2}, 2, 2}}, data, {0, 99}));
    testsupport::writeFile(dir.file("hero.ani"),
                           fixtures::aniFile({{1, -3, 4}, {0, 5, 6}}, {{2, 0}}));
    // One mask of 2 x 1 cells, a byte for each cell. The second frame has no mask in the file and
    // must show as [0,0].
    std::string cbm;
    put32(cbm, 2);
    put32(cbm, 1);
    cbm += "\1\1";
    testsupport::writeFile(dir.file("Hero.Cbm"), cbm);
    auto r = run({toolBinary(), "sprite", "info", dir.file("HERO.SPR"), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"kind\":1,\"imageName\":\"hero\",\"frameCount\":2,\"frames\":["
              "{\"rect\":[0,0,4,2],\"width\":4,\"height\":2,\"offset\":0,\"mask\":[2,1]},"
              "{\"rect\":[4,0,6,2],\"width\":2,\"height\":2,\"offset\":-1,\"mask\":[0,0]}],"
              "\"actions\":[{\"length\":2,\"first\":0}],"
              "\"steps\":[{\"frame\":1,\"dx\":-3,\"dy\":4},{\"frame\":0,\"dx\":5,\"dy\":6}]}\n");
    EXPECT_EQ(run({toolBinary(), "sprite", "info", dir.file("NONE.SPR"), "--json"}).exitCode, 1);
    // The same good file without --json is a usage error.
    EXPECT_EQ(run({toolBinary(), "sprite", "info", dir.file("HERO.SPR")}).exitCode, 2);
}

TEST(TilesetAndMapTools, ShowTileTablesAndLayerFill) {
    testsupport::TempDir dir;
    std::string set = "sheet.bmp";
    // The image name fills a field of 100 bytes, with the tile size right after it. The name says
    // sheet.bmp, yet the sheet is found as SHEET.HDR: the extension is replaced and case is
    // ignored.
    set.resize(100, '\0');
    put32(set, 16);
    put32(set, 8);
    std::string terrain(20000, '\0'), transparent(20000, '\0');
    terrain[1] = 2;
    // The 40 pixel sheet holds 40 / 16 = 2 whole tiles, with 8 pixels over. Tile 2 is therefore
    // past the sheet, and this mark must not show in the output.
    transparent[2] = 1;
    testsupport::writeFile(dir.file("T.TIL"), set + terrain + transparent);
    testsupport::writeFile(dir.file("SHEET.HDR"), fixtures::hdrFile(40, 8, 40, ""));  // 2 x 1 tiles
    auto r = run({toolBinary(), "tileset", "info", dir.file("T.TIL"), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"imageName\":\"sheet.bmp\",\"tileWidth\":16,\"tileHeight\":8,\"sheetFound\":true,"
              "\"sheetWidth\":40,\"sheetHeight\":8,\"tilesPerRow\":2,\"tileCount\":2,\"tiles\":["
              "{\"tile\":0,\"terrain\":0,\"transparent\":0},{\"tile\":1,\"terrain\":2,"
              "\"transparent\":0}]}\n");

    std::string map;
    put32(map, 3);
    put32(map, 1);
    // Five layers of three 2-byte cells after an 8-byte header make 38 bytes expected, against 8 +
    // 18 = 26 here. 20001 is not counted: a cell holds its tile plus one, so it names tile 20000,
    // past the 20000 table entries. Cells 3 and 4 do count although the sheet has only two tiles.
    for (uint16_t cell : {1, 0, 20001, 0, 0, 0, 2, 3, 4})
        put16(map, cell);  // layers 0-2; 3, 4 short
    testsupport::writeFile(dir.file("M.MAP"), map);
    r = run(
        {toolBinary(), "map", "info", dir.file("M.MAP"), "--tileset", dir.file("T.TIL"), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "{\"width\":3,\"height\":1,\"tileWidth\":16,\"tileHeight\":8,\"pixelWidth\":48,"
              "\"pixelHeight\":8,\"fileBytes\":26,\"expectedBytes\":38,\"layers\":["
              "{\"nonEmptyCells\":1},{\"nonEmptyCells\":0},{\"nonEmptyCells\":3},"
              "{\"nonEmptyCells\":0},{\"nonEmptyCells\":0}]}\n");

    // Only the name field is kept, and a tile width of 0 follows it.
    std::string zero = set.substr(0, 100);
    put32(zero, 0);
    put32(zero, 16);
    testsupport::writeFile(dir.file("Z.TIL"), zero);
    EXPECT_EQ(run({toolBinary(), "tileset", "info", dir.file("Z.TIL"), "--json"}).exitCode, 1);
    std::string lying;
    // A negative width must be refused with a message, not used to work out a size.
    put32(lying, -3);
    put32(lying, 1);
    testsupport::writeFile(dir.file("L.MAP"), lying);
    auto bad = run({toolBinary(), "map", "info", dir.file("L.MAP"), "--json"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err.rfind(dir.file("L.MAP") + ": ", 0), 0u) << bad.err;
}

}  // namespace
