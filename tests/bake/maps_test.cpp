// Map sources: the plain-text grid and Tiled's JSON maps, read into layers of cell values and
// authored objects, and the map file they become.
#include "bake/maps.h"

#include <string>
#include <vector>

#include "bake/bake_fixture.h"

namespace {

using Cells = std::vector<uint16_t>;
using Fields = std::vector<std::pair<std::string, double>>;

// Puts map text on disk and reads it back through readMapSource. GoogleTest builds a new fixture
// for each test, so files, reports and recorded dependencies do not carry over from one test to
// the next, though they do between the cases of a loop inside one test.
class Maps : public BakeTest {
  protected:
    // Reads `text` as x.grid or x.tmj; false when the reader refused it.
    bool read(const std::string& name, const std::string& text, MapSource& map) {
        // The file is written while the arguments are evaluated, so it exists by the time the
        // reader opens the path.
        return readMapSource(write(name, text), map);
    }
};

// Layers may come in any order, and the width is that of the longest row. In layer 2 the row "#g."
// gives 1, 2, 0 and " 5" gives 0, 20000 and a filled-up 0, so a space is as empty as a dot. Inside
// a layer '#' is a cell rather than the start of a comment, and a blank line is a row of empty
// cells, which is why layer 0 is two rows high.
TEST_F(Maps, GridCellsComeFromKeysByValueOrTileName) {
    // Cell values count tiles from 1 because 0 is the empty cell: grass is second in the list, so
    // `g` stands for 2.
    write("t.tiles.json", R"({"file": "T.TIL", "tiles": [{"name": "dirt"}, {"name": "grass"}]})");
    MapSource map;
    ASSERT_TRUE(read("x.grid",
                     "# stage one\n"
                     "file M.MAP\n"
                     "tileset t.tiles.json\n"
                     "key # 1\n"
                     "key g grass\n"
                     "key 5 20000\n"
                     "layer 2\n"
                     "#g.\n"
                     " 5\n"
                     "end\n"
                     "layer 0\n"
                     "\n"
                     "..#\n"
                     "end\n"
                     "object kind=1 x=16 y=-2.5\n",
                     map))
        << reports();
    EXPECT_EQ(map.file, "M.MAP");
    EXPECT_EQ(map.width, 3);
    EXPECT_EQ(map.height, 2);
    EXPECT_EQ(map.layers[2], (Cells{1, 2, 0, 0, 20000, 0}));
    EXPECT_EQ(map.layers[0], (Cells{0, 0, 0, 0, 0, 1}));
    // A layer that the source does not give stays an empty vector instead of being filled with
    // zeros.
    EXPECT_TRUE(map.layers[1].empty());
    ASSERT_EQ(map.objects.size(), 1u);
    EXPECT_EQ(map.objects[0].fields, (Fields{{"kind", 1}, {"x", 16}, {"y", -2.5}}));
    EXPECT_EQ(map.objects[0].file, path("x.grid"));
    EXPECT_EQ(map.objects[0].line, 15);
    // The tile names decide cell values, so a change to that file has to rebuild the map as well.
    EXPECT_EQ(currentDependencies().count(path("t.tiles.json")), 1u);
    EXPECT_EQ(reports(), "");
}

TEST_F(Maps, AGridWithASizeMayLeaveOutTrailingCells) {
    MapSource map;
    ASSERT_TRUE(read("x.grid", "file M.MAP\nsize 4 3\nkey a 7\nlayer 1\na\n.a\nend\n", map))
        << reports();
    EXPECT_EQ(map.width, 4);
    EXPECT_EQ(map.height, 3);
    // The row "a" is filled up to 7, 0, 0, 0 and ".a" to 0, 7, 0, 0; the third row is absent and
    // becomes four zeros.
    EXPECT_EQ(map.layers[1], (Cells{7, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0}));
}

// The reports are compared as one text, so their wording, number and order are all fixed here, as
// well as the line each one names.
TEST_F(Maps, GridMistakesAreReportedAtTheirLine) {
    struct Case {
        std::string grid;
        const char* reports;
    };
    const std::string head = "file X.MAP\n";
    // The size has two limits: 2001 x 2000 is 4,002,000 cells and too many, while a row of 10001
    // is refused although it has few cells. A dot cannot be a key since it already means an empty
    // cell. `nan` needs its own case because it compares false with both ends of a range, so a
    // plain "too small or too large" test would let it through. Two bad fields on one object line
    // give two reports.
    const Case cases[] = {
        {"layer 2\n..\n.Q\nend\n",
         "x.grid:3: character 'Q' has no key\nx.grid:1: the grid needs a 'file NAME' line\n"},
        {head + "layer 5\n", "x.grid:2: layer 0 to 4\n"},
        // The second copy adds its rows to the first.
        {head + "layer 1\n.\nend\nlayer 1\n.\nend\n",
         "x.grid:5: layer 1 is given twice\nx.grid:5: every layer must be 1 x 1\n"},
        {head + "layer 1\n..\n", "x.grid:2: layer without an end line\n"},
        {head + "layer 0\n..\nend\nlayer 1\n.\nend\n", "x.grid:5: every layer must be 2 x 1\n"},
        {head + "size 1 1\nlayer 0\n..\nend\n",
         "x.grid:3: the layer is larger than the size 1 x 1\n"},
        {head + "layer 0\n.\nend\nsize 1 1\n", "x.grid:5: 'size' must come before the layers\n"},
        {head + "size 0 5\n",
         "x.grid:2: map size must be 1x1 and at most 4,000,000 cells\nx.grid:2: size WIDTH "
         "HEIGHT\n"},
        {head + "size 2001 2000\n",
         "x.grid:2: map size must be 1x1 and at most 4,000,000 cells\nx.grid:2: size WIDTH "
         "HEIGHT\n"},
        {head + "size 3\n", "x.grid:2: size WIDTH HEIGHT\n"},
        {head + "layer 0\n" + std::string(10001, '.') + "\nend\n",
         "x.grid:1: map size must be 1x1 and at most 4,000,000 cells\n"},
        {head + "key ab 1\nkey . 1\nkey a\nlayer 0\n.\nend\n",
         "x.grid:2: key CHARACTER TILE-NAME-OR-CELL-VALUE\n"
         "x.grid:3: key CHARACTER TILE-NAME-OR-CELL-VALUE\n"
         "x.grid:4: key CHARACTER TILE-NAME-OR-CELL-VALUE\n"},
        {head + "key a 20001\nkey b 1.5\nkey c -1\nkey d grass\nlayer 0\n.\nend\n",
         "x.grid:2: cell values are 0 to 20000\n"
         "x.grid:3: cell values are 0 to 20000\n"
         "x.grid:4: cell values are 0 to 20000\n"
         "x.grid:5: no tile named 'grass' (name the tile set first)\n"},
        {head + "key a nan\nlayer 0\n.\nend\n", "x.grid:2: cell values are 0 to 20000\n"},
        {head + "tileset none.tiles.json\nlayer 0\n.\nend\n",
         "none.tiles.json:1: cannot read file\n"
         "x.grid:2: cannot read tile names from none.tiles.json\n"},
        {head + "object kind x=1 y=z\nlayer 0\n.\nend\n",
         "x.grid:2: object fields are written name=number\n"
         "x.grid:2: object fields are written name=number\n"},
        {head + "frob\nlayer 0\n.\nend\n",
         "x.grid:2: unknown line 'frob' (file, tileset, key, layer, object)\n"},
        {head, "x.grid:1: the grid has no layer\n"},
        {"file\nfile ABCDEFGHIJ.MAP\nlayer 0\n.\nend\n",
         "x.grid:1: file NAME (at most 13 characters)\n"
         "x.grid:2: file NAME (at most 13 characters)\n"},
    };
    for (const Case& c : cases) {
        // The captured text and the error count outlast a case, so without this the reports of
        // earlier cases would be compared too.
        clearReports();
        // A new map for each case, so that layers read from one grid cannot count as duplicates in
        // the next.
        MapSource map;
        EXPECT_FALSE(read("x.grid", c.grid, map)) << c.grid;
        EXPECT_EQ(reports(), c.reports) << c.grid;
    }
}

// A Tiled map of `width` x `height` whose layer list (from line 4 on) is `layers`.
std::string tmj(const std::string& layers, int width = 3, int height = 2,
                const std::string& extra = "") {
    return "{\"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height) +
           extra +
           ",\n \"properties\": [{\"name\": \"file\", \"type\": \"string\", \"value\": "
           "\"X.MAP\"}],\n \"layers\": [\n" +
           layers + "]}\n";
}

// A cell is the gid minus firstgid plus 1, and 0 stays empty: with firstgid 10, gid 12 becomes 3
// and gid 20009 becomes 20000, the highest value allowed. The "index" property sends the second
// tile layer to slot 4 instead of slot 1. Image layers and groups without layers are passed over
// without a report.
TEST_F(Maps, TiledLayersCountTilesFromTheFirstGidAndObjectsCarryRecordFields) {
    MapSource map;
    ASSERT_TRUE(read("x.tmj",
                     tmj("  {\"type\": \"tilelayer\", \"data\": [0, 10, 11, 12, 0, 10]},\n"
                         "  {\"type\": \"tilelayer\", \"encoding\": \"csv\",\n"
                         "   \"properties\": [{\"name\": \"index\", \"value\": 4}],\n"
                         "   \"data\": [20009, 0, 0, 0, 0, 0]},\n"
                         "  {\"type\": \"imagelayer\"},\n"
                         "  {\"type\": \"group\", \"layers\": []},\n"
                         "  {\"type\": \"objectgroup\", \"objects\": [\n"
                         "    {\"x\": 32, \"y\": 48.5, \"type\": \"7\", \"properties\": [\n"
                         "      {\"name\": \"energy\", \"value\": 3},\n"
                         "      {\"name\": \"visible\", \"value\": false}]},\n"
                         "    {\"class\": \"12\"}]}\n",
                         3, 2, ", \"tilesets\": [{\"firstgid\": 10}]"),
                     map))
        << reports();
    EXPECT_EQ(map.file, "X.MAP");
    EXPECT_EQ(map.width, 3);
    EXPECT_EQ(map.height, 2);
    EXPECT_EQ(map.layers[0], (Cells{0, 1, 2, 3, 0, 1}));
    EXPECT_EQ(map.layers[4], (Cells{20000, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(map.layers[1].empty());
    ASSERT_EQ(map.objects.size(), 2u);
    // The position comes first, then the kind taken from the type string "7", then the custom
    // properties in file order, with false turned into 0.
    EXPECT_EQ(map.objects[0].fields,
              (Fields{{"x", 32}, {"y", 48.5}, {"kind", 7}, {"energy", 3}, {"visible", 0}}));
    EXPECT_EQ(map.objects[0].line, 11);
    // Members that an object lacks are left out of its fields, not added as zeros.
    EXPECT_EQ(map.objects[1].fields, (Fields{{"kind", 12}}));
    EXPECT_EQ(map.objects[1].line, 14);
    EXPECT_EQ(reports(), "");
}

TEST_F(Maps, TiledMistakesAreReportedAtTheirLine) {
    struct Case {
        std::string map;
        const char* reports;
    };
    // Six gids, enough for the 3 x 2 map that tmj() makes by default. Without a tile set in the
    // map they count from 1, so 1 is a valid tile.
    const std::string cells = "\"data\": [1, 1, 1, 1, 1, 1]";
    // 3000 x 3000 keeps each side within 10000 but comes to 9,000,000 cells. 4294967296 is 2^32,
    // one more than a 32-bit gid can hold. 3221225473 is 0xC0000001, tile 1 with Tiled's two top
    // flip bits set. With firstgid 4, gid 3 lies just below the tile set, and 20001 lies one past
    // the highest cell value. Cells are numbered from 0 in the messages, and a bad cell is
    // reported at its own line, not at that of its layer.
    const Case cases[] = {
        {"{\"height\": 1,\n \"layers\": []}", "x.tmj:1: missing \"width\"\n"},
        {tmj("", 0, 1), "x.tmj:1: value 0 is outside 1..10000\n"},
        {tmj("", 3000, 3000), "x.tmj:1: map size must be 1x1 and at most 4,000,000 cells\n"},
        {"{\"width\": 1, \"height\": 1,\n \"layers\": []}",
         "x.tmj:1: the map needs a string property \"file\" naming its output (at most 13 "
         "characters)\n"},
        {tmj("", 3, 2, ",\n \"infinite\": true"),
         "x.tmj:2: infinite maps are not supported; give the map a fixed size\n"},
        {tmj("", 3, 2, ",\n \"tilesets\": [{\"firstgid\": 1}, {\"firstgid\": 9}]"),
         "x.tmj:2: a map uses exactly one tile set\n"},
        {tmj("", 3, 2, ",\n \"tilesets\": [{\"firstgid\": 0}]"),
         "x.tmj:2: value 0 is outside 1..1073741824\n"},
        {"{\"width\": 1, \"height\": 1,\n \"properties\": [{\"name\": \"file\", \"value\": "
         "\"X.MAP\"}]}",
         "x.tmj:1: missing \"layers\"\n"},
        {"{\"width\": 1, \"height\": 1,\n \"properties\": [{\"name\": \"file\", \"value\": "
         "\"X.MAP\"}],\n \"layers\": {}}",
         "x.tmj:3: \"layers\" is a list\n"},
        {tmj([&] {
             std::string six;
             for (int i = 0; i < 6; ++i)
                 six += std::string(i ? "," : "") + "\n  {\"type\": \"tilelayer\", " + cells + "}";
             return six;
         }()),
         "x.tmj:10: more than five tile layers\n"},
        {tmj("  {\"type\": \"tilelayer\", " + cells +
             "},\n  {\"type\": \"tilelayer\", \"properties\": [{\"name\": \"index\", \"value\": "
             "0}], " +
             cells + "}"),
         "x.tmj:5: tile layer 0 is given twice\n"},
        {tmj("  {\"type\": \"tilelayer\", \"encoding\": \"base64\", \"data\": \"AQAAAA==\"},\n"
             "  {\"type\": \"tilelayer\", \"chunks\": []}"),
         "x.tmj:4: save tile layers in Tiled's CSV (plain array) form, not compressed or "
         "chunked\n"
         "x.tmj:5: save tile layers in Tiled's CSV (plain array) form, not compressed or "
         "chunked\n"},
        {tmj("  {\"type\": \"tilelayer\",\n   \"data\": [1, 1]}"),
         "x.tmj:5: layer data must hold width x height cells\n"},
        {tmj("  {\"type\": \"tilelayer\"}"), "x.tmj:4: missing \"data\"\n"},
        {tmj("  {\"type\": \"tilelayer\", \"data\": [1,\n -1, 1, 1, 1, 1]},\n"
             "  {\"type\": \"tilelayer\", \"data\": [1, 1, 1, 1, \"x\", 1]},\n"
             "  {\"type\": \"tilelayer\", \"data\": [1, 1, 1, 1, 1, 4294967296]}"),
         "x.tmj:5: bad cell value\nx.tmj:6: bad cell value\nx.tmj:7: bad cell value\n"},
        {tmj("  {\"type\": \"tilelayer\", \"data\": [1, 1, 1,\n 3221225473, 1, 1]}"),
         "x.tmj:5: flipped or rotated tiles cannot be drawn by the engine (cell 3)\n"},
        {tmj("  {\"type\": \"tilelayer\", \"data\": [0, 3, 1, 1, 1, 1]}", 3, 2,
             ", \"tilesets\": [{\"firstgid\": 4}]"),
         "x.tmj:4: cell 1 names no tile of the tile set\n"},
        {tmj("  {\"type\": \"tilelayer\", \"data\": [1, 1, 1, 1, 1, 20001]}"),
         "x.tmj:4: cell 5 names no tile of the tile set\n"},
        {tmj("  {\"type\": \"objectgroup\", \"objects\": [\n"
             "    {\"type\": \"boss\"},\n"
             "    {\"properties\": [{\"name\": \"energy\",\n \"value\": \"lots\"}]}]}"),
         "x.tmj:5: an object's class is its kind number\n"
         "x.tmj:6: property 'energy' must be a number\n"},
        {tmj("  {\"type\": \"group\", \"layers\": [{\"type\": \"tilelayer\"}]},\n"
             "  {\"type\": \"spline\"},\n  {}"),
         "x.tmj:4: layer groups are not read; move their layers out of the group\n"
         "x.tmj:5: unknown layer type 'spline'\n"
         "x.tmj:6: missing \"type\"\n"
         "x.tmj:6: unknown layer type ''\n"},
        {"{\"width\": 1,", "x.tmj:1: expected a member name\n"},
    };
    for (const Case& c : cases) {
        clearReports();
        MapSource map;
        // The file name stays the same, so each case replaces the x.tmj of the one before.
        EXPECT_FALSE(read("x.tmj", c.map, map)) << c.map;
        EXPECT_EQ(reports(), c.reports) << c.map;
    }
}

TEST_F(Maps, TheMapFileHoldsTheSizeThenFiveLayersOfCells) {
    Outputs outputs;
    // 258 is 0x0102, whose two bytes differ, so a swapped byte order would show in the output.
    ASSERT_TRUE(buildTileMap(write("m.grid", "file M.MAP\nkey a 258\nlayer 3\n.a\nend\n"), outputs))
        << reports();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].path, "DATA/M.MAP");
    // Width 2 and height 1 are 32-bit little-endian numbers. Layers 0 to 2 are not in the source
    // but still take 4 zero bytes each, layer 3 holds 0 and then 258 as 02 01, and layer 4 is
    // zeros again, 28 bytes in total. The lengths are passed explicitly because a literal would
    // otherwise end at its first zero byte.
    std::string expected = std::string("\x02\0\0\0\x01\0\0\0", 8) + std::string(3 * 4, '\0') +
                           std::string("\0\0\x02\x01", 4) + std::string(4, '\0');
    EXPECT_EQ(outputs[0].bytes, expected);
}

// Field names and the presence of a kind are checked when the map is built. Reading alone does not
// ask for a kind: the Tiled case with the "lots" property has an object without one and gets no
// report about it.
TEST_F(Maps, ObjectsAreCheckedEvenWhenNoProjectUsesTheMap) {
    Outputs outputs;
    EXPECT_FALSE(buildTileMap(
        write("m.grid", "file M.MAP\nlayer 0\n.\nend\nobject kind=10 speed=3\nobject x=2\n"),
        outputs));
    // A refused map adds no output, not even its cells, which are fine here.
    EXPECT_TRUE(outputs.empty());
    // The first bad object does not end the check, so both are reported in one run, each at its
    // own line.
    EXPECT_EQ(reports(),
              "m.grid:5: 'speed' is not an object record field\n"
              "m.grid:6: an object needs a 'kind'\n");
}

}  // namespace
