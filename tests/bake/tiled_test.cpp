// Tiled maps as Tiled saves them: base64 tile layers in each compression give the same cells as
// the CSV form, and what the engine cannot show is refused at its line.
#include <gtest/gtest.h>
#include <zlib.h>
#include <zstd.h>

#include <string>
#include <vector>

#include "bake/bake_fixture.h"
#include "bake/maps.h"

namespace {

// Six gids fill the 3 x 2 map that map() writes. A gid of 0 is an empty cell and any other becomes
// gid - 9, so the cells expected are 0, 1, 2, 3, 0, 20. The last, 29, is the highest gid the set
// holds (10 + 20 - 1).
const std::vector<uint32_t> kGids = {0, 10, 11, 12, 0, 29};  // firstgid 10, 20 tiles

// Packs each three bytes into 24 bits and writes them as four digits of six bits, highest first. A
// short last group is filled up with '=', so the length is a multiple of four; empty input gives
// an empty string.
std::string base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The step through uint8_t matters where char is signed: a byte such as 0x8B would
        // otherwise widen to a negative number and set bits above its own eight.
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) v |= uint8_t(bytes[i + 2]);
        // With one byte left, digits 0 and 1 are written and then "=="; with two left, three
        // digits and one "=".
        const size_t left = std::min<size_t>(3, bytes.size() - i);  // k digits carry k-1 bytes
        for (size_t k = 0; k < 4; ++k) out += k <= left ? digits[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// Lays the gids out as the data of a base64 layer before compression: four bytes each, lowest
// first, whatever the byte order of the machine. Gid 10 becomes 0A 00 00 00, and the six of kGids
// make 24 bytes.
std::string packed(const std::vector<uint32_t>& gids) {
    std::string raw;
    for (uint32_t g : gids)
        for (int s = 0; s < 32; s += 8) raw += char((g >> s) & 0xFF);
    return raw;
}

// Compresses in one call. zlib picks the wrapper by the window bits: MAX_WBITS alone writes a zlib
// header, and 16 added to it a gzip one.
std::string deflated(const std::string& raw, bool gzip) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, gzip ? 16 + MAX_WBITS : MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream, as the bound depends on its settings. With that
    // much room a single deflate with Z_FINISH can write everything, so no loop is needed.
    std::string out(deflateBound(&z, uLong(raw.size())) + 32, '\0');
    // zlib's input pointer is not const by default, hence the cast; deflate only reads through it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = uInt(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // avail_out now counts the bytes left unused, so this cuts the buffer back to what was
    // written. Zeros left at the end would become part of the layer's data.
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    return out;
}

// Sizes the buffer for the worst case first, then trims it to the length ZSTD_compress returns.
std::string zstd(const std::string& raw) {
    std::string out(ZSTD_compressBound(raw.size()), '\0');
    out.resize(ZSTD_compress(out.data(), out.size(), raw.data(), raw.size(), 3));
    return out;
}

std::string map(const std::string& layer, const std::string& extra = "") {
    return "{\"width\": 3, \"height\": 2" + extra +
           ",\n \"tilesets\": [{\"firstgid\": 10, \"tilecount\": 20}],"
           "\n \"properties\": [{\"name\": \"file\", \"value\": \"X.MAP\"}],\n \"layers\": [\n" +
           layer + "]}\n";
}

std::string base64Layer(const std::string& compression, const std::string& data) {
    return "  {\"type\": \"tilelayer\", \"encoding\": \"base64\", \"compression\": \"" +
           compression + "\",\n   \"data\": \"" + data + "\"}\n";
}

class Tiled : public BakeTest {};

}  // namespace

// The CSV form is read first and checked against known cells, so that the encoded forms are
// compared with something proved rather than with each other.
TEST_F(Tiled, Base64LayersInEachCompressionGiveTheCsvCells) {
    MapSource csv;
    ASSERT_TRUE(readMapSource(
        write("csv.tmj", map("  {\"type\": \"tilelayer\", \"data\": [0, 10, 11, 12, 0, 29]}\n")),
        csv))
        << reports();
    ASSERT_EQ(csv.layers[0], (std::vector<uint16_t>{0, 1, 2, 3, 0, 20}));
    const std::string raw = packed(kGids);
    // An empty compression name means the base64 text holds the packed gids as they are.
    const std::pair<const char*, std::string> cases[] = {{"", raw},
                                                         {"zlib", deflated(raw, false)},
                                                         {"gzip", deflated(raw, true)},
                                                         {"zstd", zstd(raw)}};
    for (const auto& [compression, bytes] : cases) {
        SCOPED_TRACE(compression);
        MapSource got;
        // An EXPECT rather than an ASSERT, so one failing compression does not hide the result of
        // those after it.
        EXPECT_TRUE(
            readMapSource(write("b.tmj", map(base64Layer(compression, base64(bytes)))), got))
            << reports();
        EXPECT_EQ(got.layers[0], csv.layers[0]);
    }
}

// Each case puts the offending member or cell on a line of its own, so the expected number shows
// that the report points there and not at the start of the layer or map.
TEST_F(Tiled, WhatTheEngineCannotShowIsRefusedAtItsLine) {
    // The case with too few cells drops the first four bytes of this, which leaves 20 bytes, or
    // five cells, where 3 x 2 needs 24.
    const std::string raw = packed(kGids);
    // Cells and tiles are both counted from 0 in the reports. Gid 30 is tile 30 - 10 = 20 where
    // the last is 19, and it is the sixth entry, so cell 5. The flipped case sets the top bit of
    // gid 10, which Tiled uses as a flip flag, in cell 4.
    struct Case {
        const char* name;
        std::string text;
        const char* report;
    } cases[] = {
        {"isometric", map("", ",\n \"orientation\": \"isometric\""),
         "x.tmj:2: only orthogonal maps can be shown (this one is isometric)\n"},
        {"hexagonal", map("", ",\n \"orientation\": \"hexagonal\""),
         "x.tmj:2: only orthogonal maps can be shown (this one is hexagonal)\n"},
        {"layer offset",
         map("  {\"type\": \"tilelayer\",\n   \"offsetx\": 8, \"data\": [0, 0, 0, 0, 0, 0]}\n"),
         "x.tmj:6: layer offsets cannot be shown; move the layer's tiles instead\n"},
        {"gid past the tile set",
         map("  {\"type\": \"tilelayer\",\n   \"data\": [0, 0, 0, 0, 0,\n 30]}\n"),
         "x.tmj:7: cell 5 names tile 20, past the tile set's last (19)\n"},
        {"flipped in base64",
         map(base64Layer("zlib", base64(deflated(packed({0, 0, 0, 0, 0x8000000Au, 0}), false)))),
         "x.tmj:6: flipped or rotated tiles cannot be drawn by the engine (cell 4)\n"},
        {"too few cells", map(base64Layer("zstd", base64(zstd(raw.substr(4))))),
         "x.tmj:6: layer data is not zstd data of width x height cells\n"},
        {"not base64", map(base64Layer("gzip", "AB!C")), "x.tmj:6: layer data is not base64\n"},
        {"hidden layer",
         map("  {\"type\": \"tilelayer\",\n   \"visible\": false, \"data\": [0, 0, 0, 0, 0, 0]}\n"),
         "x.tmj:6: hidden layers would show in the game; delete the layer or show it\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reports pile up over a test, and the whole text is compared below, so a leftover from
        // the case before would fail this one. The comparison also shows that a case gives a
        // single report.
        clearReports();
        MapSource got;
        EXPECT_FALSE(readMapSource(write("x.tmj", c.text), got));
        EXPECT_EQ(reports(), c.report);
    }
}

TEST_F(Tiled, AnExternalTileSetBoundsTheCells) {
    // Tiled saves a tile set in a file of its own unless it is embedded; the map then names it
    // without a tile count.
    write("t.tsx",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tileset version=\"1.10\" name=\"t\" "
          "tilewidth=\"16\" tileheight=\"16\" tilecount=\"20\" columns=\"5\">\n</tileset>\n");
    write("t.tsj", R"({"name": "t", "tilecount": 20, "tilewidth": 16, "type": "tileset"})");
    // Well-formed XML with the wrong root, so it is refused for what it holds and not for its
    // syntax.
    write("broken.tsx", "<?xml version=\"1.0\"?>\n<map/>\n");
    // Builds the map with an embedded set, then swaps its tile count for a source. firstgid 10
    // stays in the map, so the count of 20 can come only from the named file. `lastGid` goes into
    // cell 5.
    auto external = [](const std::string& source, uint32_t lastGid) {
        std::string text = map("  {\"type\": \"tilelayer\", \"data\": [0, 10, 11, 12, 0, " +
                               std::to_string(lastGid) + "]}\n");
        const std::string embedded = "\"tilecount\": 20";
        return text.replace(text.find(embedded), embedded.size(), "\"source\": \"" + source + "\"");
    };
    for (const char* source : {"t.tsx", "t.tsj"}) {
        SCOPED_TRACE(source);
        clearReports();
        MapSource got;
        // Gid 29 is tile 19, the last of 20, and 30 is one past it. Both the XML and the JSON form
        // of the set must draw the line at the same place.
        EXPECT_TRUE(readMapSource(write("x.tmj", external(source, 29)), got)) << reports();
        EXPECT_FALSE(readMapSource(write("x.tmj", external(source, 30)), got));
        EXPECT_EQ(reports(), "x.tmj:5: cell 5 names tile 20, past the tile set's last (19)\n");
    }
    // A tile set kept elsewhere leaves the engine's own limit; a broken one is reported.
    clearReports();
    MapSource got;
    // No file of this name is written here. Gid 30, refused above, now passes, and the comparison
    // at the end shows that the absent set left no report.
    EXPECT_TRUE(readMapSource(write("x.tmj", external("elsewhere.tsx", 30)), got)) << reports();
    EXPECT_FALSE(readMapSource(write("x.tmj", external("broken.tsx", 29)), got));
    EXPECT_EQ(reports(), "broken.tsx: not a Tiled tile set (no <tileset> element)\n");
}

// The template gives the kind, an energy of 3 and a step of 11; the instance adds its place and
// sets energy to 5.
TEST_F(Tiled, TemplateInstancesTakeTheTemplatesClassAndProperties) {
    write("walker.tj", R"({"type": "template", "object": {"type": "300", "properties": [
        {"name": "energy", "type": "int", "value": 3},
        {"name": "step", "type": "int", "value": 11}]}})");
    write("walker.tx",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<template>\n <object type=\"300\">\n"
          "  <properties>\n   <property name=\"energy\" type=\"int\" value=\"3\"/>\n"
          "   <property name=\"step\" type=\"int\" value=\"11\"/>\n  </properties>\n"
          " </object>\n</template>\n");
    // A class that is not a number needs the map's types, and this map names none. Standing in a
    // folder below the map, the file also shows that its report carries the template's own path.
    write("sub/broken.tj", "{\"object\": {\"type\": \"walker\"}}");
    write("broken.tx", "<?xml version=\"1.0\"?>\n<map/>\n");
    // One result serves both names, so the check for a single object also shows that a read does
    // not add to what an earlier one left.
    MapSource got;
    for (const char* name : {"walker.tj", "walker.tx"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(readMapSource(
            write("x.tmj", map("  {\"type\": \"objectgroup\", \"objects\": [\n"
                               "    {\"template\": \"" +
                               std::string(name) +
                               "\", \"x\": 32, \"y\": 16,\n"
                               "     \"properties\": [{\"name\": \"energy\", \"value\": 5}]}]}\n")),
            got))
            << reports();
        ASSERT_EQ(got.objects.size(), 1u);
        using Fields = std::vector<std::pair<std::string, double>>;
        // Fields are compared in order. The template's come first, then the instance's own; energy
        // appears once, with the instance's 5, in the instance's place instead of the template's.
        EXPECT_EQ(got.objects[0].fields,
                  (Fields{{"kind", 300}, {"step", 11}, {"x", 32}, {"y", 16}, {"energy", 5}}));
    }

    const std::pair<const char*, const char*> refusals[] = {
        {"sub/broken.tj",
         "sub/broken.tj:1: an object's class is its kind number, or a class of the map's types\n"},
        {"broken.tx", "broken.tx: not a Tiled template (no <template> with an <object>)\n"},
    };
    for (const auto& [name, report] : refusals) {
        SCOPED_TRACE(name);
        clearReports();
        EXPECT_FALSE(
            readMapSource(write("x.tmj", map("  {\"type\": \"objectgroup\", \"objects\": [\n"
                                             "    {\"template\": \"" +
                                             std::string(name) + "\"}]}\n")),
                          got));
        EXPECT_EQ(reports(), report);
    }
}

namespace {

// The map with a string property "types" naming `types` beside its "file".
std::string withTypes(std::string text, const std::string& types) {
    text.insert(text.find("{\"name\": \"file\""),
                "{\"name\": \"types\", \"value\": \"" + types + "\"}, ");
    return text;
}

}  // namespace

TEST_F(Tiled, ObjectClassesOfATypesFileGiveTheirMembersAsDefaults) {
    // A Tiled project and an object-types file saying the same.
    write("game.tiled-project",
          R"({"propertyTypes": [{"type": "class", "name": "walker", "members": [
        {"name": "kind", "type": "int", "value": 300}, {"name": "energy", "type": "int",
         "value": 3}, {"name": "note", "type": "string", "value": "left out"}]},
        {"type": "class", "name": "nokind", "members": []}]})");
    write("objecttypes.json", R"([{"name": "walker", "properties": [
        {"name": "kind", "type": "int", "value": 300}, {"name": "energy", "type": "int",
         "value": 3}]}])");
    // The class may stand under "type" or "class". The first object takes the default energy of 3,
    // the second overrides it with 9 and, having no position, gets no x or y fields.
    const std::string objects =
        "  {\"type\": \"objectgroup\", \"objects\": [\n"
        "    {\"type\": \"walker\", \"x\": 8, \"y\": 4},\n"
        "    {\"class\": \"walker\", \"properties\": [{\"name\": "
        "\"energy\", \"value\": 9}]}]}\n";
    using Fields = std::vector<std::pair<std::string, double>>;
    for (const char* types : {"game.tiled-project", "objecttypes.json"}) {
        SCOPED_TRACE(types);
        MapSource got;
        ASSERT_TRUE(readMapSource(write("x.tmj", withTypes(map(objects), types)), got))
            << reports();
        ASSERT_EQ(got.objects.size(), 2u);
        EXPECT_EQ(got.objects[0].fields,
                  (Fields{{"kind", 300}, {"energy", 3}, {"x", 8}, {"y", 4}}));
        EXPECT_EQ(got.objects[1].fields, (Fields{{"kind", 300}, {"energy", 9}}));
    }

    clearReports();
    const std::string unknown =
        map("  {\"type\": \"objectgroup\", \"objects\": [\n"
            "    {\"type\": \"nokind\"}, {\"type\": \"stranger\"}]}\n");
    MapSource got;
    EXPECT_FALSE(readMapSource(write("x.tmj", withTypes(unknown, "game.tiled-project")), got));
    EXPECT_EQ(reports(),
              "x.tmj:6: class 'nokind' has no number member 'kind'\n"
              "x.tmj:6: an object's class is its kind number, or a class of the map's types\n");
}

namespace {

std::string tmx(const std::string& mapAttributes, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<map version=\"1.10\" orientation=\"orthogonal\" width=\"3\" height=\"2\"" +
           mapAttributes +
           ">\n"
           " <properties>\n"
           "  <property name=\"file\" value=\"X.MAP\"/>\n"
           " </properties>\n"
           " <tileset firstgid=\"10\" source=\"t.tsx\" tilecount=\"20\"/>\n" +
           body + "</map>\n";
}

}  // namespace

TEST_F(Tiled, XmlMapsReadLikeTheirJsonForm) {
    const std::string raw = packed(kGids);
    // The same cells as CSV text, as base64 and as one element a cell. The base64 has line breaks
    // and spaces around it that must not count as data, and a tile without a gid is an empty cell.
    const std::string layers[] = {
        " <layer id=\"1\" name=\"a\" width=\"3\" height=\"2\">\n"
        "  <data encoding=\"csv\">\n0,10,11,\n12,0,29\n</data>\n </layer>\n",
        " <layer id=\"1\" name=\"a\" width=\"3\" height=\"2\">\n"
        "  <data encoding=\"base64\" compression=\"zlib\">\n   " +
            base64(deflated(raw, false)) + "\n  </data>\n </layer>\n",
        " <layer id=\"1\" name=\"a\" width=\"3\" height=\"2\">\n  <data>\n"
        "   <tile/><tile gid=\"10\"/><tile gid=\"11\"/><tile gid=\"12\"/><tile/><tile "
        "gid=\"29\"/>\n  </data>\n </layer>\n",
    };
    for (const std::string& layer : layers) {
        SCOPED_TRACE(layer);
        MapSource got;
        const std::string objects =
            " <objectgroup id=\"2\" name=\"o\">\n"
            "  <object id=\"3\" type=\"300\" x=\"32\" y=\"16\">\n"
            "   <properties><property name=\"energy\" type=\"int\" value=\"4\"/></properties>\n"
            "  </object>\n </objectgroup>\n";
        ASSERT_TRUE(readMapSource(write("x.tmx", tmx("", layer + objects)), got)) << reports();
        EXPECT_EQ(got.file, "X.MAP");
        EXPECT_EQ(got.layers[0], (std::vector<uint16_t>{0, 1, 2, 3, 0, 20}));
        ASSERT_EQ(got.objects.size(), 1u);
        using Fields = std::vector<std::pair<std::string, double>>;
        // Position comes before the kind here, although the type attribute is written ahead of x
        // and y.
        EXPECT_EQ(got.objects[0].fields,
                  (Fields{{"x", 32}, {"y", 16}, {"kind", 300}, {"energy", 4}}));
    }
    const std::pair<std::string, const char*> refusals[] = {
        {tmx("",
             " <layer id=\"1\" width=\"3\" height=\"2\">\n  <data encoding=\"csv\">\n"
             "0,10,11,\n12,0,30\n</data>\n </layer>\n"),
         "x.tmx:10: cell 5 names tile 20, past the tile set's last (19)\n"},
        {tmx("",
             " <layer id=\"1\" width=\"3\" height=\"2\" offsetx=\"4\">\n"
             "  <data encoding=\"csv\">0,0,0,0,0,0</data>\n </layer>\n"),
         "x.tmx:7: layer offsets cannot be shown; move the layer's tiles instead\n"},
        {tmx("",
             " <layer id=\"1\" width=\"3\" height=\"2\" visible=\"0\">\n"
             "  <data encoding=\"csv\">0,0,0,0,0,0</data>\n </layer>\n"),
         "x.tmx:7: hidden layers would show in the game; delete the layer or show it\n"},
        {"<map width=\"3\"\n height=\"2\"><layer>\n</map>\n", "x.tmx:2: not XML: "},
    };
    for (const auto& [text, report] : refusals) {
        clearReports();
        MapSource got;
        EXPECT_FALSE(readMapSource(write("x.tmx", text), got));
        // Only as much as the expected text is compared, because the words after "not XML: " are
        // left open.
        EXPECT_EQ(reports().substr(0, std::string(report).size()), report) << reports();
    }
}
