// Tile sets, tile maps (grid and Tiled forms) and projects, read back with the engine's own
// readers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "assets/images.h"
#include "assets/tiles.h"
#include "script/project.h"
#include "tools/content_fixture.h"
#include "world/objects.h"

namespace {

// Builds small trees of tile sets, maps, projects and scripts, then parses the files written and
// compares them with values worked out by hand. The fixture gives each test the same legend,
// pictures, tile set and grid map; a test adds or overwrites sources, builds, and reads the
// results from DATA. GoogleTest creates a new fixture object for each test, but within one test
// the sources stay until they are overwritten, and tests that build more than once rely on that.
// The later tests look at error reports: which source line they name, and that one fault is not
// repeated.
class StageBuild : public ::testing::Test {
  protected:
    void SetUp() override {
        f.writeLegend();
        // `clear` is a canvas without a fill colour, so its upper half stays unpainted and only
        // rows 8 to 15 are green. That lets one picture show both keyed-out and painted pixels.
        f.write(
            "art/t.pix",
            "legend legend.txt\ncanvas solid 16 16 r\ncanvas clear 16 16\nrect clear 0 8 16 8 g\n");
        // Picture paths are relative to this manifest's folder. `roof` leaves out `transparent`
        // and `flower` leaves out `terrain`, so both defaults are covered.
        f.write("tiles/t.tiles.json", R"({
          "file": "T.TIL", "image": "TSHEET.BMP", "columns": 2,
          "tiles": [
            {"name": "ground", "terrain": 1, "transparent": false, "picture": "../art/t.pix:solid"},
            {"name": "down", "terrain": 4, "transparent": true, "picture": "../art/t.pix:clear"},
            {"name": "up", "terrain": 5, "transparent": true, "picture": "../art/t.pix:clear"},
            {"name": "roof", "terrain": 10, "picture": "../art/t.pix:solid"},
            {"name": "flower", "transparent": true, "picture": "../art/t.pix:clear"}
          ]})");
        // The keys show both forms: `#` and the backslash name a tile, while `9 9` gives a cell
        // value directly. Layer 3 supplies only its first row. The two objects end up in the
        // records of a project that uses this map, which the project test checks.
        f.write("maps/m.grid",
                "# a 6 x 3 map\nfile M.MAP\nsize 6 3\ntileset ../tiles/t.tiles.json\n"
                "key # ground\nkey \\ down\nkey 9 9\n"
                "layer 2\n......\n.\\....\n######\nend\n"
                "layer 3\n.....9\nend\n"
                "object kind=1 x=24 y=31 spriteSet=0 action=27\n"
                "object kind=10 x=60.5 y=31 spriteSet=2 facing=1 rangeLeft=40 rangeRight=90 "
                "contactDamage=12\n");
    }
    ContentFixture f;
};

TEST_F(StageBuild, TileSetCarriesClassesTransparencyAndSheet) {
    auto r = f.build();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string bytes = f.output("DATA/T.TIL");
    EXPECT_EQ(bytes.size(), 40108u);
    auto set = std::make_unique<TileSet>();
    ASSERT_EQ(readTileSetFile(*set, bytes), 1);
    EXPECT_STREQ(set->imageName, "TSHEET.BMP");
    EXPECT_EQ(set->tileWidth, 16);
    // The sixth entry has no tile in the manifest and must read as 0 in both tables, as must the
    // fields that `roof` and `flower` leave out.
    const uint8_t terrain[] = {1, 4, 5, 10, 0, 0};
    const uint8_t transparent[] = {0, 1, 1, 0, 1, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(set->terrain[i], terrain[i]) << i;
        EXPECT_EQ(set->transparent[i], transparent[i]) << i;
    }
    // Two columns of 16-pixel tiles: tile 1 (half green) sits right of tile 0 (red).
    DecodedPicture sheet;
    // The set names its image TSHEET.BMP, but the picture is written as TSHEET.HDR.
    ASSERT_EQ(decodePicture(f.output("DATA/TSHEET.HDR"), 1, sheet), 1);
    EXPECT_EQ(sheet.header.width, 32);
    // Five tiles in two columns need three rows, and 3 * 16 is 48.
    EXPECT_EQ(sheet.header.height, 48);
    EXPECT_EQ(sheet.pixels[0], 0xF800);
    // Pixel 16 of row 0 is the top left corner of tile 1, which is unpainted and decodes to 0. Row
    // 12 of the same column lies in the green half.
    EXPECT_EQ(sheet.pixels[16], 0);
    EXPECT_EQ(sheet.pixels[12 * 32 + 16], 0x07E0);
}

// The engine gives every class a meaning (the ones it names, and "like empty, but a step is
// always taken" for the rest), so the build stores whatever byte the author gives.
TEST_F(StageBuild, TileSetTakesEveryTerrainClassAByteHolds) {
    f.write("tiles/c.tiles.json", R"({"file": "C.TIL", "image": "CSHEET.BMP",
      "tiles": [{"terrain": 6, "picture": "../art/t.pix:clear"},
                {"terrain": 11, "picture": "../art/t.pix:clear"},
                {"terrain": 255, "picture": "../art/t.pix:clear"}]})");
    auto r = f.build();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto set = std::make_unique<TileSet>();
    ASSERT_EQ(readTileSetFile(*set, f.output("DATA/C.TIL")), 1);
    EXPECT_EQ(set->terrain[0], 6);
    EXPECT_EQ(set->terrain[1], 11);
    // 255 is the largest value a byte holds, so it returns unchanged only if nothing on the way
    // clamps it or reads it as signed.
    EXPECT_EQ(set->terrain[2], 255);
}

TEST_F(StageBuild, TileSetFromOneSheet) {
    // 40 pixels hold two whole 16-pixel tiles and 8 spare columns. The green rectangle covers
    // exactly the second tile.
    f.write("art/sheet.pix", "legend legend.txt\ncanvas s 40 16 r\nrect s 16 0 16 16 g\n");
    f.write("tiles/s.tiles.json",
            R"({"file": "S.TIL", "image": "SSHEET.BMP", "sheet": "../art/sheet.pix:s",
      "tiles": [{"terrain": 2}, {"terrain": 3, "transparent": true}]})");
    auto r = f.build();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto set = std::make_unique<TileSet>();
    ASSERT_EQ(readTileSetFile(*set, f.output("DATA/S.TIL")), 1);
    EXPECT_EQ(set->terrain[0], 2);
    EXPECT_EQ(set->terrain[1], 3);
    EXPECT_EQ(set->transparent[1], 1);
    DecodedPicture sheet;
    ASSERT_EQ(decodePicture(f.output("DATA/SSHEET.HDR"), 1, sheet), 1);
    EXPECT_EQ(sheet.header.width, 40);  // the sheet as drawn, partial column and all
    EXPECT_EQ(sheet.pixels[16], 0x07E0);
    // A sheet that holds fewer tiles than described is refused.
    f.write("tiles/s.tiles.json",
            R"({"file": "S.TIL", "image": "SSHEET.BMP", "sheet": "../art/sheet.pix:s",
      "tiles": [{}, {}, {}]})");
    // Only the manifest changed since the build that succeeded; it now describes three tiles for a
    // sheet with room for two.
    r = f.build();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("the sheet holds 2 tiles but 3 are described"), std::string::npos)
        << r.err;
}

TEST_F(StageBuild, GridMapCellsCountTilesFromOne) {
    ASSERT_EQ(f.build().exitCode, 0);
    std::string bytes = f.output("DATA/M.MAP");
    // That is 188 bytes: 8 fixed ones and 10 for each of the 18 cells, although the grid text
    // fills only two layers.
    ASSERT_EQ(bytes.size(), 8u + 10u * 6u * 3u);
    TileMap map;
    ASSERT_EQ(readTileMapFile(map, bytes), 1);
    EXPECT_EQ(map.width, 6);
    EXPECT_EQ(map.height, 3);
    // Cells are stored row by row, so column x of row y is at y * 6 + x. Value 0 means no tile,
    // which is why tile numbers are shifted up by one.
    EXPECT_EQ(map.layers[2][1 * 6 + 1], 2);  // "down" is tile 1, cell value 2
    for (int x = 0; x < 6; ++x) EXPECT_EQ(map.layers[2][2 * 6 + x], 1);
    // The tile set describes only five tiles, so a value given by number may lie beyond them.
    EXPECT_EQ(map.layers[3][5], 9);  // a key may give the cell value itself
    // A layer that the grid file does not mention is written as all zeros.
    for (uint16_t c : map.layers[0]) EXPECT_EQ(c, 0);
}

TEST_F(StageBuild, TiledMapUsesFirstGidAndObjectProperties) {
    // `ground` is the second layer in the file, but its `index` property sends it to layer 2. The
    // object's `type` holds its kind as text.
    f.write("maps/tiled.tmj", R"({
      "width": 3, "height": 2, "tilewidth": 16, "tileheight": 16, "infinite": false,
      "properties": [{"name": "file", "type": "string", "value": "TILED.MAP"}],
      "tilesets": [{"firstgid": 5, "source": "t.tsj"}],
      "layers": [
        {"type": "tilelayer", "name": "far", "width": 3, "height": 2, "data": [0, 0, 0, 0, 0, 0]},
        {"type": "tilelayer", "name": "ground", "width": 3, "height": 2,
         "properties": [{"name": "index", "type": "int", "value": 2}], "encoding": "csv",
         "data": [0, 6, 0, 5, 5, 9]},
        {"type": "objectgroup", "name": "things", "objects": [
          {"id": 1, "type": "300", "x": 40, "y": 20,
           "properties": [{"name": "spriteSet", "type": "int", "value": 2},
                          {"name": "action", "type": "int", "value": 5},
                          {"name": "step", "type": "int", "value": 11}]}]}
      ]})");
    // The map's objects are stored in the project file, so a project is needed to read them back.
    f.write("p.project.json",
            R"({"file": "P.PRJ", "tileset": "tiles/t.tiles.json", "map": "maps/tiled.tmj",
                                  "sprites": [], "terrainLayer": 2, "script": "p.script"})");
    f.write("p.script", "초당프레임(60)\n");
    auto r = f.build();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    TileMap map;
    ASSERT_EQ(readTileMapFile(map, f.output("DATA/TILED.MAP")), 1);
    // With firstgid 5 a cell is the gid minus 5 plus 1: 6 becomes 2, 5 becomes 1 and 9 becomes 5.
    // Gid 0 stays 0, the empty cell.
    EXPECT_EQ(map.layers[2], (std::vector<uint16_t>{0, 2, 0, 1, 1, 5}));
    std::string prj = f.output("DATA/P.PRJ");
    ProjectFileContents c;
    ASSERT_TRUE(parseProjectFile(prj, c)) << c.problem;
    EXPECT_EQ(c.tileMapName, "TILED.MAP");
    ASSERT_EQ(c.objectCount, 1);
    ObjectRecord rec;
    // Copied out because the offset into the string need not be aligned for an ObjectRecord. The
    // file holds records in the struct's own memory layout.
    std::memcpy(&rec, prj.data() + c.recordsOffset, sizeof rec);
    EXPECT_EQ(rec.kind, 300);
    EXPECT_EQ(rec.x, 40.0);
    EXPECT_EQ(rec.step, 11);
    // The map sets only `step`; the frame is expected to start at the same number.
    EXPECT_EQ(rec.frame, 11);
}

TEST_F(StageBuild, ProjectHoldsNamesRecordsAndTheConvertedScript) {
    f.write("art/s.pix", "legend legend.txt\ngrid a\nr\nend\n");
    f.write(
        "sprites/a.sprite.json",
        R"({"file": "A.SPR", "kind": 1, "frames": {"a": "../art/s.pix:a"}, "actions": {"0": ["a"]}})");
    // The sprite list mixes a manifest path, stored under the file name that the manifest gives,
    // with a plain .SPR name, stored as it is.
    f.write("p.project.json",
            R"({"file": "P.PRJ", "tileset": "tiles/t.tiles.json", "map": "maps/m.grid",
                                  "sprites": ["sprites/a.sprite.json", "TEXT.SPR"], "terrainLayer": 2,
                                  "script": "p.script", "palette": "MEADOW.PLT",
                                  "objects": [{"kind": 250, "x": 80, "y": 31, "spriteSet": 1}]})");
    // Saved with a byte-order mark and CR LF line ends, as some editors do.
    f.write("p.script",
            "\xEF\xBB\xBF# the opening\r\n초당프레임(60)\r\n\r\n  # indented note\r\n말하기(\"A "
            "B\", C)\r\n수동모드\r\n");
    auto r = f.build();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string prj = f.output("DATA/P.PRJ");
    ProjectFileContents c;
    ASSERT_TRUE(parseProjectFile(prj, c)) << c.problem;
    EXPECT_TRUE(c.complete);
    EXPECT_EQ(c.tileSetName, "T.TIL");
    EXPECT_EQ(c.tileMapName, "M.MAP");
    EXPECT_EQ(c.spriteSetNames, (std::vector<std::string>{"A.SPR", "TEXT.SPR"}));
    EXPECT_EQ(c.terrainLayer, 2);
    EXPECT_EQ(c.paletteName, "MEADOW.PLT");
    // Code page 949 with CR LF; authors' notes and blank lines are not stored.
    std::string script = prj.substr(c.scriptOffset, size_t(c.scriptLength));
    // Six source lines become three. The byte-order mark goes along with the note it precedes, and
    // the space inside the quoted argument is kept.
    EXPECT_EQ(script,
              "\xC3\xCA\xB4\xE7\xC7\xC1\xB7\xB9\xC0\xD3(60)\r\n"
              "\xB8\xBB\xC7\xCF\xB1\xE2(\"A B\", C)\r\n"
              "\xBC\xF6\xB5\xBF\xB8\xF0\xB5\xE5\r\n");
    // The map's objects first, then the manifest's; unset fields are those of a spawn.
    ASSERT_EQ(c.objectCount, 3);
    ObjectRecord rec[3];
    // Reads three records in one go, which is why the count is asserted first.
    std::memcpy(rec, prj.data() + c.recordsOffset, sizeof rec);
    EXPECT_EQ(rec[0].kind, 1);
    EXPECT_EQ(rec[0].action, 27);
    EXPECT_EQ(rec[1].kind, 10);
    EXPECT_EQ(rec[1].x, 60.5);
    EXPECT_EQ(rec[1].facing, 1);
    EXPECT_EQ(rec[1].rangeRight, 90);
    EXPECT_EQ(rec[1].contactDamage, 12.0);
    // Neither energy nor visible is given in the map, so these are the defaults of a spawn.
    EXPECT_EQ(rec[1].energy, 100.0);
    EXPECT_EQ(rec[1].visible, 1);
    EXPECT_EQ(rec[1].reserved200, 40);
    EXPECT_EQ(rec[2].kind, 250);
    EXPECT_EQ(rec[2].spriteSet, 1);
}

TEST_F(StageBuild, ScriptErrorsPointAtTheSourceLine) {
    f.write("p.project.json",
            R"({"file": "P.PRJ", "tileset": "tiles/t.tiles.json", "map": "maps/m.grid",
                                  "sprites": [], "terrainLayer": 2, "script": "p.script"})");
    struct Case {
        const char* script;
        const char* where;  // the source line, counting the notes and blank lines left out
        const char* message;
    };
    // In the first case the faulty line is the second one stored but the fourth in the source; in
    // the second case it is the third stored and the fifth in the source. A report that counted
    // stored lines would fail both.
    const Case cases[] = {
        {"초당프레임(60)\n# a note\n\n가기 nowhere\n", "p.script:4: ", "형식에 맞지 않습니다"},
        {"초당프레임(60)\n\n# a note\n수동모드\n걷기(1)\n", "p.script:5: ", "문법에 맞지 않는"},
        // Nothing calls this project, so an undeclared variable cannot be a caller's: the
        // report says how to declare it.
        {"초당프레임(60)\n덧셈(gems, 1)\n종료\n",
         "p.script:2: ", "no project of the content calls this one"},
    };
    for (const Case& c : cases) {
        f.write("p.script", c.script);
        auto r = f.build();
        EXPECT_EQ(r.exitCode, 1) << c.script;
        EXPECT_NE(r.err.find(c.where), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // A project whose script is refused must not leave a P.PRJ behind.
        EXPECT_EQ(f.output("DATA/P.PRJ"), "");
    }
    // The last faulty script with only the declaration of gems added: it now builds, so the
    // declaration was all that it lacked.
    f.write("p.script", "초당프레임(60)\n변수 gems\n덧셈(gems, 1)\n종료\n");
    EXPECT_EQ(f.build().exitCode, 0);
}

}  // namespace

// A project that others call is compiled as the game compiles it, after its callers, so it may
// use their variables (a scene called from a scene gets the whole chain's); what none of them
// declares is reported, naming the caller.  The callers' scripts are inputs of the scene: a
// caller that stops declaring a variable fails the scene on the next build.
TEST_F(StageBuild, ACalledSceneIsCheckedWithItsCallersVariables) {
    // Writes a manifest whose script is `name`.script and whose output is `file`. The scripts are
    // written separately, so that they can change while the manifests stay the same.
    auto project = [&](const std::string& name, const std::string& file) {
        f.write(name + ".project.json", R"({"file": ")" + file +
                                            R"(", "tileset": "tiles/t.tiles.json",
                    "map": "maps/m.grid", "sprites": [], "terrainLayer": 2, "script": ")" +
                                            name + R"(.script"})");
    };
    project("c", "C.PRJ");
    project("s", "SCENE.PRJ");
    project("d", "DEEP.PRJ");
    // The call is indented and spells the name in lower case, yet it must still find SCENE.PRJ.
    f.write("c.script", "초당프레임(60)\n변수 gems\n  프로젝트(scene.prj)\n");
    f.write("s.script", "# the caller's gems\n덧셈(gems, 1)\n프로젝트(DEEP.PRJ)\n종료\n");
    // DEEP.PRJ uses gems, which is declared two calls up, in c.script; its direct caller only uses
    // it.
    f.write("d.script", "대입(gems, 0)\n종료\n");
    auto r = f.build();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(f.output("DATA/SCENE.PRJ"), "");
    EXPECT_NE(f.output("DATA/DEEP.PRJ"), "");

    f.write("s.script",
            "# the caller's gems\n덧셈(gems, 1)\n덧셈(keys, 1)\n프로젝트(DEEP.PRJ)\n종료\n");
    r = f.build();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("s.script:3: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("(with the variables of C.PRJ, which calls this project)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("s.script:2: "), std::string::npos) << r.err;

    f.write("s.script", "덧셈(gems, 1)\n프로젝트(DEEP.PRJ)\n종료\n");
    // A good build has to come first, so that afterwards c.script is the only source that differs.
    // The scene must then be checked again although its own files are untouched.
    ASSERT_EQ(f.build().exitCode, 0);
    f.write("c.script", "초당프레임(60)\n프로젝트(SCENE.PRJ)\n");
    r = f.build();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("s.script:1: "), std::string::npos) << r.err;
}

TEST_F(StageBuild, AFaultyMapUsedByAProjectIsReportedOnce) {
    f.write("maps/bad.tmj",
            R"({"width": 1, "height": 1, "orientation": "isometric",
      "properties": [{"name": "file", "type": "string", "value": "BAD.MAP"}], "layers": []})");
    f.write("p.project.json",
            R"({"file": "P.PRJ", "tileset": "tiles/t.tiles.json", "map": "maps/bad.tmj",
                                  "sprites": [], "terrainLayer": 2, "script": "p.script"})");
    f.write("p.script", "초당프레임(60)\n");
    auto r = f.build();
    EXPECT_EQ(r.exitCode, 1);
    const std::string fault = "maps/bad.tmj:1: only orthogonal maps can be shown";
    const size_t first = r.err.find(fault);
    // Must stop on failure: npos + 1 wraps round to 0, and the search for a second report would
    // then start from the beginning.
    ASSERT_NE(first, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(fault, first + 1), std::string::npos) << r.err;
    // The project gets a short report of its own that points to the map instead of repeating the
    // map's fault.
    EXPECT_NE(r.err.find("p.project.json:1: the map maps/bad.tmj has faults"), std::string::npos)
        << r.err;
}
