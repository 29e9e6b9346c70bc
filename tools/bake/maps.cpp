/*
 * Reads a map from either a Tiled .tmj file or a line-based text grid into one MapSource, and
 * encodes it as the binary map file. The Tiled path walks the JSON tree through a ManifestReader;
 * the grid path feeds each line to a handler picked by its first word, with a GridReader carrying
 * keys, tile names and size from line to line. Both mostly carry on after an error, so one run can
 * report several, and give their verdict at the end. Cells hold 0 for empty, otherwise a tile
 * number plus one. buildTileMap writes only the cells; objects are merely checked there.
 */
#include "bake/maps.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "bake/binary.h"
#include "bake/diagnostics.h"
#include "bake/sources.h"
#include "bake/tiles.h"

namespace {

constexpr int kMaxCells = 4000000;

bool sizeOk(const std::string& path, int line, int w, int h) {
    // The side limits are tested first, which keeps the product at 100,000,000 at most and within
    // a 32-bit long. 2000 x 2000 is just allowed, 2001 x 2000 is not.
    if (w < 1 || h < 1 || w > 10000 || h > 10000 || long(w) * h > kMaxCells) {
        diagnostics.error(path, line, "map size must be 1x1 and at most 4,000,000 cells");
        return false;
    }
    return true;
}

// Tiled properties: [{"name": ..., "type": ..., "value": ...}]
const JsonValue* property(const JsonValue& owner, const std::string& name) {
    const JsonValue* props = owner.find("properties");
    if (!props || !props->isArray()) return nullptr;
    for (const JsonValue& p : props->items) {
        const JsonValue* n = p.find("name");
        // The first property of that name decides. The result is nullptr as well when the entry
        // has no "value".
        if (n && n->isString() && n->text == name) return p.find("value");
    }
    return nullptr;
}

// Width, height and the "file" property; infinite maps are refused.  false after a report.
bool readTmjHeader(ManifestReader& m, const JsonValue& root, MapSource& out) {
    m.getInt(root, "width", out.width, 1, 10000);
    m.getInt(root, "height", out.height, 1, 10000);
    // `ok` is tested first, so sizeOk never sees a size that getInt has already reported.
    if (!m.ok || !sizeOk(m.path, root.line, out.width, out.height)) return false;
    const JsonValue* fileName = property(root, "file");
    if (!fileName || !fileName->isString() || !validDataName(fileName->text)) {
        m.error(
            root,
            "the map needs a string property \"file\" naming its output (at most 13 characters)");
        return false;
    }
    out.file = fileName->text;
    if (const JsonValue* infinite = root.find("infinite"); infinite && infinite->boolean) {
        m.error(*infinite, "infinite maps are not supported; give the map a fixed size");
        return false;
    }
    return true;
}

// The global id of the tile set's first tile (1 without a tile set).
int firstGidOf(ManifestReader& m, const JsonValue& root) {
    // Stays 1 when the map has no tile set.
    int firstGid = 1;
    if (const JsonValue* sets = root.find("tilesets"); sets && sets->isArray()) {
        if (sets->items.size() > 1) m.error(*sets, "a map uses exactly one tile set");
        if (!sets->items.empty()) m.getInt(sets->items[0], "firstgid", firstGid, 1, 1 << 30);
    }
    return firstGid;
}

// Global tile ids -> cell values (tile number + 1, 0 empty), up to the first bad cell.
void readLayerCells(ManifestReader& m, const JsonValue& data, int firstGid,
                    std::vector<uint16_t>& cells) {
    // `cells` has as many entries as `data`; readTileLayer checks that before it calls.
    for (size_t i = 0; i < cells.size(); ++i) {
        const JsonValue& c = data.items[i];
        double gid = c.number;
        // The range is checked on the double, before the conversion to 32 bits.
        if (!c.isNumber() || gid < 0 || gid >= 4294967296.0) {
            m.error(c, "bad cell value");
            return;
        }
        uint32_t g = uint32_t(gid);
        // Tiled keeps its flip and rotation flags in the top three bits of the id.
        if (g & 0xE0000000u) {
            m.error(c, "flipped or rotated tiles cannot be drawn by the engine (cell " +
                           std::to_string(i) + ")");
            return;
        }
        if (g == 0) continue;
        // With firstGid 101, id 105 is tile 4 of the set and becomes cell value 5. An id below
        // firstGid comes out under 1 and is refused.
        long v = long(g) - firstGid + 1;
        if (v < 1 || v > 20000) {
            m.error(c, "cell " + std::to_string(i) + " names no tile of the tile set");
            // Stops at the first bad cell, so a layer drawn with the wrong tile set gives one
            // message and not one per cell.
            return;
        }
        cells[i] = uint16_t(v);
    }
}

// Tile layers fill map layers 0 to 4 in order, or the one their "index" property names.
void readTileLayer(ManifestReader& m, const JsonValue& layer, int& nextIndex, int firstGid,
                   MapSource& out) {
    // The counter moves on for every tile layer, also for one that names its own index. If the
    // first layer has index 3, an unmarked second one still becomes layer 1.
    int index = nextIndex++;
    if (const JsonValue* idx = property(layer, "index")) m.toInt(*idx, index, 0, 4);
    if (index > 4) {
        m.error(layer, "more than five tile layers");
        return;
    }
    // A layer that was read is never empty, since the size is at least 1 x 1, so emptiness can
    // stand for "not given".
    if (!out.layers[size_t(index)].empty()) {
        m.error(layer, "tile layer " + std::to_string(index) + " is given twice");
        return;
    }
    // "csv" is Tiled's default encoding, which a layer may also name outright.
    const JsonValue* encoding = layer.find("encoding");
    if ((encoding && !(encoding->isString() && encoding->text == "csv")) || layer.find("chunks")) {
        m.error(layer,
                "save tile layers in Tiled's CSV (plain array) form, not compressed or chunked");
        return;
    }
    const JsonValue* data = m.member(layer, "data");
    if (!data) return;
    // Compared as size_t against the checked size; readLayerCells and encodeMap both rely on this
    // count.
    if (!data->isArray() || data->items.size() != size_t(out.width) * size_t(out.height)) {
        m.error(*data, "layer data must hold width x height cells");
        return;
    }
    std::vector<uint16_t> cells(data->items.size());
    readLayerCells(m, *data, firstGid, cells);
    out.layers[size_t(index)] = std::move(cells);
}

// An object's position, its class as the kind number, and its properties as record fields.
AuthoredObject tiledObject(ManifestReader& m, const JsonValue& o) {
    // Takes the path and line along, because the fields are checked later by encodeRecord, away
    // from the JSON.
    AuthoredObject a;
    a.file = m.path;
    a.line = o.line;
    const JsonValue* x = o.find("x");
    const JsonValue* y = o.find("y");
    if (x && x->isNumber()) a.fields.emplace_back("x", x->number);
    if (y && y->isNumber()) a.fields.emplace_back("y", y->number);
    // Tiled has used both names for an object's class, so either is accepted.
    for (const char* k : {"type", "class"}) {
        const JsonValue* t = o.find(k);
        if (t && t->isString() && !t->text.empty()) {
            char* end = nullptr;
            long kind = std::strtol(t->text.c_str(), &end, 10);
            // The whole text must be a number: "12" gives kind 12, "12a" is reported.
            if (*end != 0)
                m.error(*t, "an object's class is its kind number");
            else
                a.fields.emplace_back("kind", double(kind));
        }
    }
    if (const JsonValue* props = o.find("properties"); props && props->isArray()) {
        for (const JsonValue& p : props->items) {
            const JsonValue* n = p.find("name");
            const JsonValue* v = p.find("value");
            // Entries without a name or a value are passed over silently.
            if (!n || !n->isString() || !v) continue;
            double value = v->number;
            // A check box in Tiled becomes 1 or 0, as record fields are numbers.
            if (v->type == JsonValue::Bool)
                value = v->boolean ? 1 : 0;
            else if (!v->isNumber()) {
                m.error(p, "property '" + n->text + "' must be a number");
                continue;
            }
            a.fields.emplace_back(n->text, value);
        }
    }
    return a;
}

void readObjectLayer(ManifestReader& m, const JsonValue& layer, MapSource& out) {
    const JsonValue* objects = m.member(layer, "objects");
    if (!objects || !objects->isArray()) return;
    for (const JsonValue& o : objects->items) out.objects.push_back(tiledObject(m, o));
}

void readTiledLayer(ManifestReader& m, const JsonValue& layer, int& nextIndex, int firstGid,
                    MapSource& out) {
    std::string type;
    // When "type" is missing, the string stays empty and the last branch reports it as unknown
    // too.
    m.getString(layer, "type", type);
    if (type == "tilelayer") {
        readTileLayer(m, layer, nextIndex, firstGid, out);
    } else if (type == "objectgroup") {
        readObjectLayer(m, layer, out);
    } else if (type == "group") {
        // Layers inside a group would be dropped without a word: the engine has no groups.
        const JsonValue* inner = layer.find("layers");
        if (inner && inner->isArray() && !inner->items.empty())
            m.error(layer, "layer groups are not read; move their layers out of the group");
    } else if (type != "imagelayer") {
        // Image layers fall through without a message and leave no trace in the map.
        m.error(layer, "unknown layer type '" + type + "'");
    }
}

bool readTmj(const std::string& path, MapSource& out) {
    JsonValue root;
    if (!readJsonFile(path, root)) return false;
    ManifestReader m{path};
    // The header has to come first: the layers are measured against its width and height.
    if (!readTmjHeader(m, root, out)) return false;
    int firstGid = firstGidOf(m, root);
    const JsonValue* layers = m.member(root, "layers");
    if (!layers || !layers->isArray()) {
        if (layers) m.error(*layers, "\"layers\" is a list");
        return false;
    }
    // Counts tile layers only, so object and image layers between them do not shift the numbering.
    int nextIndex = 0;
    for (const JsonValue& layer : layers->items) readTiledLayer(m, layer, nextIndex, firstGid, out);
    return m.ok;
}

// The entire string must be a number; empty text and "12x" fail. strtod also takes "nan" and
// "inf", so callers that need a range must test it.
bool parseNumber(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end != s.c_str() && *end == 0;
}

// A grid source being read line by line.
struct GridReader {
    GridReader(const std::string& p, MapSource& o) : path(p), in(p), out(o) {}

    // A reference to the caller's string, which must outlive the reader.
    const std::string& path;
    LineReader in;
    MapSource& out;
    std::map<char, int> keys;  // character -> cell value
    std::map<std::string, int> tileNames;
    std::array<std::vector<std::string>, 5> rows;
    // Kept apart from the cells because a layer counts as given from its opening line, before its
    // rows are read.
    std::array<bool, 5> given{};
    bool fixedSize = false;

    void fail(const std::string& message) { in.fail(message); }
};

// The rest of a line after its first word.  false when the grid cannot be read further.
using GridLine = bool (*)(GridReader&, std::istringstream& rest);

bool readFileLine(GridReader& g, std::istringstream& ls) {
    ls >> g.out.file;
    if (!validDataName(g.out.file)) g.fail("file NAME (at most 13 characters)");
    // Returns true even for a bad name, so that the following lines are still checked.
    return true;
}

// size W H: layers may then leave out trailing empty cells and rows.  The layers already read
// were laid out for another size, so it must come first.
bool readSizeLine(GridReader& g, std::istringstream& ls) {
    if (std::find(g.given.begin(), g.given.end(), true) != g.given.end()) {
        g.fail("'size' must come before the layers");
        return false;
    }
    if (!(ls >> g.out.width >> g.out.height) ||
        !sizeOk(g.path, g.in.line, g.out.width, g.out.height)) {
        g.fail("size WIDTH HEIGHT");
        return false;
    }
    g.fixedSize = true;
    return true;
}

bool readTilesetLine(GridReader& g, std::istringstream& ls) {
    std::string ts, ignored;
    ls >> ts;
    // The tile set's path is taken relative to the grid file. The names collected here are what
    // readKeyLine looks up, so this line must precede keys that use names.
    if (!readTileNames(relativeTo(g.path, ts), ignored, g.tileNames))
        g.fail("cannot read tile names from " + ts);
    return true;
}

bool readKeyLine(GridReader& g, std::istringstream& ls) {
    std::string ch, tile;
    ls >> ch >> tile;
    double v;
    // '.' cannot be redefined, as layerCells reads it as empty.
    if (ch.size() != 1 || ch == "." || tile.empty()) {
        g.fail("key CHARACTER TILE-NAME-OR-CELL-VALUE");
    } else if (parseNumber(tile, v)) {
        if (!(v >= 0 && v <= 20000) || v != int(v))  // NaN too, before it meets int()
            g.fail("cell values are 0 to 20000");
        else
            g.keys[ch[0]] = int(v);
    } else if (g.tileNames.count(tile)) {
        g.keys[ch[0]] = g.tileNames[tile];
    } else {
        g.fail("no tile named '" + tile + "' (name the tile set first)");
    }
    return true;
}

// The size a layer of `w` x `h` characters takes: the map's fixed size, or that of the first
// layer, which every other one must then match.
void fitLayer(GridReader& g, int start, int& w, int& h) {
    MapSource& out = g.out;
    // With size 20 x 10, a layer of 12 x 4 characters passes and leaves here with w 20 and h 4;
    // layerCells leaves the other cells at 0.
    if (g.fixedSize) {
        if (w > out.width || h > out.height)
            g.in.failAt(start, "the layer is larger than the size " + std::to_string(out.width) +
                                   " x " + std::to_string(out.height));
        w = out.width;
        // h never exceeds the number of rows read, which layerCells needs to index them.
        h = std::min(h, out.height);
    } else if (out.width == 0) {
        // Width 0 means that no size is known yet. A layer without any characters keeps it at 0,
        // so the next layer sets the size instead.
        out.width = w;
        out.height = h;
    } else if (w != out.width || h != out.height) {
        g.in.failAt(start, "every layer must be " + std::to_string(out.width) + " x " +
                               std::to_string(out.height));
    }
}

std::vector<uint16_t> layerCells(GridReader& g, const std::vector<std::string>& rows, int start,
                                 int h) {
    const MapSource& out = g.out;
    // Starts as all zeros, so short rows and absent rows need no filling.
    std::vector<uint16_t> cells(size_t(out.width) * size_t(out.height));
    // Also bounded by the map's height, because fitLayer only reports a layer that does not fit
    // and reading goes on.
    for (int y = 0; y < h && y < out.height; ++y) {
        const std::string& r = rows[size_t(y)];
        for (int x = 0; x < int(r.size()) && x < out.width; ++x) {
            char c = r[size_t(x)];
            if (c == '.' || c == ' ') continue;
            auto it = g.keys.find(c);
            if (it == g.keys.end()) {
                g.in.failAt(start + 1 + y, std::string("character '") + c + "' has no key");
                continue;
            }
            // Row by row: at width 20, x = 3 and y = 2 is cell 43.
            cells[size_t(y) * size_t(out.width) + size_t(x)] = uint16_t(it->second);
        }
    }
    return cells;
}

// layer N, then rows of key characters, then end
bool readLayerLine(GridReader& g, std::istringstream& ls) {
    // Stays -1 when nothing follows the word "layer", which the range test then catches.
    int index = -1;
    ls >> index;
    if (index < 0 || index > 4) {
        g.fail("layer 0 to 4");
        return false;
    }
    // A repeated layer is reported but still read up to its "end"; otherwise its rows would be
    // taken for grid lines.
    if (g.given[size_t(index)]) g.fail("layer " + std::to_string(index) + " is given twice");
    g.given[size_t(index)] = true;
    // Remembered before the rows move the reader on, so that errors can point back to the start of
    // the layer.
    int start = g.in.line;
    std::vector<std::string>& rows = g.rows[size_t(index)];
    bool closed = false;
    std::string line;
    while (g.in.next(line)) {
        // Must match exactly; "end" with a space before or after it is taken as a row.
        if (line == "end") {
            closed = true;
            break;
        }
        rows.push_back(line);
    }
    if (!closed) {
        g.in.failAt(start, "layer without an end line");
        return false;
    }
    int h = int(rows.size());
    int w = 0;
    // The longest row sets the width, so trailing empty cells may be left out of the others.
    for (auto& r : rows) w = std::max(w, int(r.size()));
    fitLayer(g, start, w, h);
    g.out.layers[size_t(index)] = layerCells(g, rows, start, h);
    return true;
}

bool readObjectLine(GridReader& g, std::istringstream& ls) {
    AuthoredObject a;
    a.file = g.path;
    a.line = g.in.line;
    std::string pair;
    while (ls >> pair) {
        size_t eq = pair.find('=');
        double v;
        if (eq == std::string::npos || !parseNumber(pair.substr(eq + 1), v)) {
            g.fail("object fields are written name=number");
            // Skips only this pair, so further bad pairs on the line are reported as well.
            continue;
        }
        // "x=16" gives the field x with value 16. The pair is split at the first '=', and no space
        // may stand around it.
        a.fields.emplace_back(pair.substr(0, eq), v);
    }
    g.out.objects.push_back(std::move(a));
    return true;
}

// Maps the first word of a line to its handler; a new kind of line needs an entry here.
const std::pair<const char*, GridLine> kGridLines[] = {
    {"file", readFileLine}, {"size", readSizeLine},   {"tileset", readTilesetLine},
    {"key", readKeyLine},   {"layer", readLayerLine}, {"object", readObjectLine},
};

// One line; false when the grid cannot be read further.
bool readGridLine(GridReader& g, const std::string& line) {
    std::istringstream ls(line);
    std::string op;
    // Blank lines give no word and are skipped like comments. The extraction is tested first, so
    // op[0] is only read when there is a word.
    if (!(ls >> op) || op[0] == '#') return true;
    for (const auto& [name, read] : kGridLines)
        if (op == name) return read(g, ls);
    g.fail("unknown line '" + op + "' (file, tileset, key, layer, object)");
    // An unknown word does not stop the reading.
    return true;
}

bool readGrid(const std::string& path, MapSource& out) {
    GridReader g(path, out);
    if (!g.in.open()) return false;
    std::string line;
    while (g.in.next(line))
        if (!readGridLine(g, line)) return false;
    if (out.file.empty()) g.in.failAt(1, "the grid needs a 'file NAME' line");
    // A size taken from the first layer has not been through sizeOk before, so it is checked here.
    // sizeOk reports by itself, and the reader's flag is cleared by hand.
    if (out.width == 0)
        g.in.failAt(1, "the grid has no layer");
    else if (!sizeOk(path, 1, out.width, out.height))
        g.in.ok = false;
    return g.in.ok;
}

}  // namespace

bool readMapSource(const std::string& path, MapSource& out) {
    // Starts from an empty map, so nothing from an earlier read remains.
    out = MapSource();
    // Every other extension is read as a text grid.
    if (endsWith(path, ".tmj")) return readTmj(path, out);
    return readGrid(path, out);
}

std::string encodeMap(const MapSource& map) {
    std::string out;
    appendI32(out, map.width);
    appendI32(out, map.height);
    // A layer that is not empty must hold exactly this many cells, as both readers arrange.
    size_t cells = size_t(map.width) * size_t(map.height);
    // A layer that was not given is written as zeros, so the position of each layer in the file
    // depends only on the map's size. For a 3 x 2 map every layer takes 6 cells.
    for (const auto& layer : map.layers)
        for (size_t i = 0; i < cells; ++i) appendU16(out, layer.empty() ? 0 : layer[i]);
    return out;
}

bool buildTileMap(const std::string& path, Outputs& outputs) {
    MapSource map;
    if (!readMapSource(path, map)) return false;
    // The objects go into the projects that use the map; check them here too, so a map no
    // project uses yet still reports them.
    bool ok = true;
    std::string scratch;
    // encodeRecord stands left of `&&` so that it runs for every object, also after one has
    // failed. Its bytes in `scratch` are not used.
    for (const AuthoredObject& o : map.objects) ok = encodeRecord(o, scratch) && ok;
    if (!ok) return false;
    // Added only after all checks, so a map that fails leaves `outputs` as it was.
    outputs.push_back({"DATA/" + map.file, encodeMap(map)});
    return true;
}
