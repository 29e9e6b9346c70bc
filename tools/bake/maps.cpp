#include "bake/maps.h"

#include <zlib.h>
#include <zstd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "bake/binary.h"
#include "bake/diagnostics.h"
#include "bake/sources.h"
#include "bake/tiles.h"
#include "bake/tmx.h"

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
    if (!m.ok || !sizeOk(m.path, root.line, out.width, out.height)) return false;
    const JsonValue* fileName = property(root, "file");
    if (!fileName || !fileName->isString() || !validDataName(fileName->text)) {
        m.error(
            root,
            "the map needs a string property \"file\" naming its output (at most 13 characters)");
        return false;
    }
    out.file = fileName->text;
    // The engine draws square tiles in rows and columns; any other layout would come out
    // scrambled, not merely unusual.
    if (const JsonValue* o = root.find("orientation");
        o && !(o->isString() && o->text == "orthogonal")) {
        m.error(*o, "only orthogonal maps can be shown (this one is " +
                        (o->isString() ? o->text : std::string("of no known orientation")) + ")");
        return false;
    }
    if (const JsonValue* infinite = root.find("infinite"); infinite && infinite->boolean) {
        m.error(*infinite, "infinite maps are not supported; give the map a fixed size");
        return false;
    }
    return true;
}

// The tile count of an external tile set, Tiled's default: its own file (.tsx, or .tsj in
// JSON) names it. A tile set file that is missing, or not in the content folder, is not read,
// and the map's cells are then checked against the engine's limit only.
void readExternalTileCount(ManifestReader& m, const JsonValue& source, int& tileCount) {
    if (!source.isString() || source.text.empty() || source.text[0] == '/') return;
    const std::string dir = directoryOf(m.path);
    const std::string path = dir.empty() ? source.text : dir + "/" + source.text;
    if (!contentRoot().empty() && !isInside(contentRoot(), path)) return;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        addDependency(path);  // saving it there later rebuilds the map
        return;
    }
    JsonValue set;
    if (!(endsWith(path, ".tsx") ? readTsxFile(path, set) : readJsonFile(path, set))) {
        m.ok = false;
        return;
    }
    ManifestReader sm{path};
    if (const JsonValue* n = set.find("tilecount")) sm.toInt(*n, tileCount, 0, 20000);
    if (!sm.ok) m.ok = false;
}

// The global id of the tile set's first tile (1 without a tile set), and its number of tiles
// when the map or its tile set's own file says (20000, the engine's most, otherwise).
int firstGidOf(ManifestReader& m, const JsonValue& root, int& tileCount) {
    int firstGid = 1;
    tileCount = 20000;
    if (const JsonValue* sets = root.find("tilesets"); sets && sets->isArray()) {
        if (sets->items.size() > 1) m.error(*sets, "a map uses exactly one tile set");
        if (!sets->items.empty()) {
            const JsonValue& set = sets->items[0];
            m.getInt(set, "firstgid", firstGid, 1, 1 << 30);
            if (const JsonValue* n = set.find("tilecount"))
                m.toInt(*n, tileCount, 0, 20000);
            else if (const JsonValue* source = set.find("source"))
                readExternalTileCount(m, *source, tileCount);
        }
    }
    return firstGid;
}

// Why a global tile id cannot be a cell; empty when `value` got its cell value.
std::string cellFault(uint32_t g, size_t i, int firstGid, int tileCount, uint16_t& value) {
    if (g & 0xE0000000u)
        return "flipped or rotated tiles cannot be drawn by the engine (cell " + std::to_string(i) +
               ")";
    value = 0;
    if (g == 0) return "";
    long v = long(g) - firstGid + 1;
    if (v < 1 || v > 20000) return "cell " + std::to_string(i) + " names no tile of the tile set";
    if (v > tileCount)
        return "cell " + std::to_string(i) + " names tile " + std::to_string(v - 1) +
               ", past the tile set's last (" + std::to_string(tileCount - 1) + ")";
    value = uint16_t(v);
    return "";
}

std::string decodeBase64(const std::string& text, bool& ok) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    ok = true;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=' || c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;  // Tiled's XML wraps the text in white space
        else {
            ok = false;
            return out;
        }
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((acc >> bits) & 0xFF);
        }
    }
    return out;
}

// Exactly `size` bytes inflated from a zlib (or, with `gzip`, a gzip) stream; false when the
// stream is broken or holds another amount.
bool inflateExactly(const std::string& in, size_t size, bool gzip, std::string& out) {
    out.assign(size + 1, '\0');
    z_stream z{};
    if (inflateInit2(&z, gzip ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK) return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    const size_t got = out.size() - z.avail_out;
    inflateEnd(&z);
    out.resize(got);
    return rc == Z_STREAM_END && got == size;
}

bool unzstdExactly(const std::string& in, size_t size, std::string& out) {
    out.assign(size + 1, '\0');
    const size_t got = ZSTD_decompress(out.data(), out.size(), in.data(), in.size());
    if (ZSTD_isError(got) || got != size) return false;
    out.resize(got);
    return true;
}

// A base64 layer's cells, uncompressed or compressed with zlib, gzip or zstd as Tiled writes
// them: 32-bit little-endian global ids, row by row.
bool readBase64Cells(ManifestReader& m, const JsonValue& data, const std::string& compression,
                     int firstGid, int tileCount, std::vector<uint16_t>& cells) {
    bool ok = false;
    const std::string packed = decodeBase64(data.text, ok);
    if (!ok) {
        m.error(data, "layer data is not base64");
        return false;
    }
    const size_t size = cells.size() * 4;
    std::string raw;
    if (compression.empty()) {
        ok = packed.size() == size;
        raw = packed;
    } else if (compression == "zlib" || compression == "gzip") {
        ok = inflateExactly(packed, size, compression == "gzip", raw);
    } else {
        ok = unzstdExactly(packed, size, raw);
    }
    if (!ok) {
        m.error(data, compression.empty()
                          ? "layer data is not width x height cells"
                          : "layer data is not " + compression + " data of width x height cells");
        return false;
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        const auto* b = reinterpret_cast<const unsigned char*>(raw.data()) + 4 * i;
        const uint32_t g =
            uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        const std::string fault = cellFault(g, i, firstGid, tileCount, cells[i]);
        if (!fault.empty()) {
            m.error(data, fault);
            return false;
        }
    }
    return true;
}

// Global tile ids -> cell values (tile number + 1, 0 empty), up to the first bad cell.
void readLayerCells(ManifestReader& m, const JsonValue& data, int firstGid, int tileCount,
                    std::vector<uint16_t>& cells) {
    for (size_t i = 0; i < cells.size(); ++i) {
        const JsonValue& c = data.items[i];
        double gid = c.number;
        if (!c.isNumber() || gid < 0 || gid >= 4294967296.0) {
            m.error(c, "bad cell value");
            return;
        }
        const std::string fault = cellFault(uint32_t(gid), i, firstGid, tileCount, cells[i]);
        if (!fault.empty()) {
            m.error(c, fault);
            return;
        }
    }
}

// Tile layers fill map layers 0 to 4 in order, or the one their "index" property names.
void readTileLayer(ManifestReader& m, const JsonValue& layer, int& nextIndex, int firstGid,
                   int tileCount, MapSource& out) {
    int index = nextIndex++;
    if (const JsonValue* idx = property(layer, "index")) m.toInt(*idx, index, 0, 4);
    if (index > 4) {
        m.error(layer, "more than five tile layers");
        return;
    }
    if (!out.layers[size_t(index)].empty()) {
        m.error(layer, "tile layer " + std::to_string(index) + " is given twice");
        return;
    }
    // The engine draws every layer on the map's grid; a shifted layer would show in the wrong
    // place.
    for (const char* offset : {"offsetx", "offsety"}) {
        const JsonValue* o = layer.find(offset);
        if (o && o->isNumber() && o->number != 0) {
            m.error(*o, "layer offsets cannot be shown; move the layer's tiles instead");
            return;
        }
    }
    // "csv" is Tiled's default encoding, which a layer may also name outright; base64 is read
    // plain or compressed the way Tiled compresses it.
    const JsonValue* encoding = layer.find("encoding");
    const JsonValue* compression = layer.find("compression");
    const std::string packing = compression && compression->isString() ? compression->text : "";
    if (encoding && encoding->isString() && encoding->text == "base64" && !layer.find("chunks") &&
        (packing.empty() || packing == "zlib" || packing == "gzip" || packing == "zstd")) {
        const JsonValue* data = m.member(layer, "data");
        if (!data) return;
        if (!data->isString()) {
            m.error(*data, "base64 layer data is a string");
            return;
        }
        std::vector<uint16_t> cells(size_t(out.width) * size_t(out.height));
        if (readBase64Cells(m, *data, packing, firstGid, tileCount, cells))
            out.layers[size_t(index)] = std::move(cells);
        return;
    }
    if ((encoding && !(encoding->isString() && encoding->text == "csv")) || layer.find("chunks")) {
        m.error(layer,
                "save tile layers as CSV or base64 (plain, zlib, gzip or zstd), not chunked");
        return;
    }
    const JsonValue* data = m.member(layer, "data");
    if (!data) return;
    if (!data->isArray() || data->items.size() != size_t(out.width) * size_t(out.height)) {
        m.error(*data, "layer data must hold width x height cells");
        return;
    }
    std::vector<uint16_t> cells(data->items.size());
    readLayerCells(m, *data, firstGid, tileCount, cells);
    out.layers[size_t(index)] = std::move(cells);
}

// An object's position, its class as the kind number, and its properties as record fields.
// The position, class and properties an object gives, in that order.
// The object classes of a Tiled project or object-types file: each class's number members, in
// order.  A member named "kind" gives the objects of that class their kind.
using ClassTypes = std::map<std::string, std::vector<std::pair<std::string, double>>>;

// A member or property value as a record field: numbers and booleans only.
bool fieldValue(const JsonValue& v, double& out) {
    if (v.type == JsonValue::Bool) {
        out = v.boolean ? 1 : 0;
        return true;
    }
    out = v.number;
    return v.isNumber();
}

// The map's string property "types" names a Tiled project (.tiled-project, its
// "propertyTypes") or an object-types file (a list of {"name", "properties"}).  Members that
// are not numbers are left out: they cannot be fields of a record.
bool readClassTypes(ManifestReader& m, const JsonValue& root, ClassTypes& types) {
    const JsonValue* named = property(root, "types");
    if (!named) return true;
    std::string path;
    JsonValue file;
    if (!named->isString() || named->text.empty()) {
        m.error(*named, "the property \"types\" names a Tiled project or object-types file");
        return false;
    }
    if (!relativeTo(m.path, named->line, named->text, path) || !readJsonFile(path, file))
        return false;
    const JsonValue* list = file.isArray() ? &file : file.find("propertyTypes");
    if (!list || !list->isArray()) {
        diagnostics.error(path, file.line, "no object classes (\"propertyTypes\" or a list)");
        return false;
    }
    for (const JsonValue& c : list->items) {
        const JsonValue* name = c.find("name");
        const JsonValue* type = c.find("type");
        if (!name || !name->isString() || (type && type->isString() && type->text != "class"))
            continue;
        const JsonValue* members = c.find(file.isArray() ? "properties" : "members");
        auto& fields = types[name->text];
        if (!members || !members->isArray()) continue;
        for (const JsonValue& mbr : members->items) {
            const JsonValue* n = mbr.find("name");
            const JsonValue* v = mbr.find("value");
            double value = 0;
            if (n && n->isString() && v && fieldValue(*v, value))
                fields.emplace_back(n->text, value);
        }
    }
    return true;
}

void addObjectFields(ManifestReader& m, const JsonValue& o, AuthoredObject& a,
                     const ClassTypes& types) {
    auto set = [&a](const std::string& name, double value) { a.fields.emplace_back(name, value); };
    std::vector<std::pair<std::string, double>> classDefaults;
    const JsonValue* x = o.find("x");
    const JsonValue* y = o.find("y");
    if (x && x->isNumber()) set("x", x->number);
    if (y && y->isNumber()) set("y", y->number);
    for (const char* k : {"type", "class"}) {
        const JsonValue* t = o.find(k);
        if (t && t->isString() && !t->text.empty()) {
            char* end = nullptr;
            long kind = std::strtol(t->text.c_str(), &end, 10);
            const auto type = types.find(t->text);
            if (*end == 0) {
                set("kind", double(kind));
            } else if (type == types.end()) {
                m.error(*t, "an object's class is its kind number, or a class of the map's types");
            } else {
                bool hasKind = false;
                for (const auto& [name, value] : type->second) {
                    classDefaults.emplace_back(name, value);
                    hasKind = hasKind || name == "kind";
                }
                if (!hasKind) m.error(*t, "class '" + t->text + "' has no number member 'kind'");
            }
        }
    }
    if (const JsonValue* props = o.find("properties"); props && props->isArray()) {
        for (const JsonValue& p : props->items) {
            const JsonValue* n = p.find("name");
            const JsonValue* v = p.find("value");
            if (!n || !n->isString() || !v) continue;
            double value = 0;
            if (!fieldValue(*v, value)) {
                m.error(p, "property '" + n->text + "' must be a number");
                continue;
            }
            set(n->text, value);
        }
    }
    // The class's members are defaults: what the object sets itself wins, as in Tiled.
    std::vector<std::pair<std::string, double>> fields;
    for (const auto& field : classDefaults) {
        bool overridden = false;
        for (const auto& own : a.fields) overridden = overridden || own.first == field.first;
        if (!overridden) fields.push_back(field);
    }
    fields.insert(fields.end(), a.fields.begin(), a.fields.end());
    a.fields = std::move(fields);
}

// A template instance takes its template's object first and then what the instance changes,
// as Tiled shows it; faults in the template are reported in the template.
void addTemplateFields(ManifestReader& m, const JsonValue& o, AuthoredObject& a,
                       const ClassTypes& types) {
    const JsonValue* t = o.find("template");
    if (!t) return;
    if (!t->isString() || t->text.empty()) {
        m.error(*t, "\"template\" names a template file");
        return;
    }
    std::string path;
    JsonValue root;
    if (!relativeTo(m.path, t->line, t->text, path) ||
        !(endsWith(path, ".tx") ? readTxFile(path, root) : readJsonFile(path, root))) {
        m.ok = false;
        return;
    }
    ManifestReader tm{path};
    const JsonValue* object = tm.member(root, "object");
    if (object && object->isObject()) addObjectFields(tm, *object, a, types);
    if (!tm.ok) m.ok = false;
}

AuthoredObject tiledObject(ManifestReader& m, const JsonValue& o, const ClassTypes& types) {
    AuthoredObject a;
    a.file = m.path;
    a.line = o.line;
    addObjectFields(m, o, a, types);
    AuthoredObject fromTemplate;
    addTemplateFields(m, o, fromTemplate, types);
    // What the instance sets wins; the template fills in the rest ahead of it.
    std::vector<std::pair<std::string, double>> fields;
    for (const auto& field : fromTemplate.fields) {
        bool overridden = false;
        for (const auto& own : a.fields) overridden = overridden || own.first == field.first;
        if (!overridden) fields.push_back(field);
    }
    fields.insert(fields.end(), a.fields.begin(), a.fields.end());
    a.fields = std::move(fields);
    return a;
}

void readObjectLayer(ManifestReader& m, const JsonValue& layer, const ClassTypes& types,
                     MapSource& out) {
    const JsonValue* objects = m.member(layer, "objects");
    if (!objects || !objects->isArray()) return;
    for (const JsonValue& o : objects->items) out.objects.push_back(tiledObject(m, o, types));
}

void readTiledLayer(ManifestReader& m, const JsonValue& layer, int& nextIndex, int firstGid,
                    int tileCount, const ClassTypes& types, MapSource& out) {
    std::string type;
    m.getString(layer, "type", type);
    // The engine shows every layer it is given: a layer hidden in the editor would show.
    const JsonValue* visible = layer.find("visible");
    if (visible && ((visible->type == JsonValue::Bool && !visible->boolean) ||
                    (visible->isNumber() && visible->number == 0))) {
        m.error(*visible, "hidden layers would show in the game; delete the layer or show it");
        return;
    }
    if (type == "tilelayer") {
        readTileLayer(m, layer, nextIndex, firstGid, tileCount, out);
    } else if (type == "objectgroup") {
        readObjectLayer(m, layer, types, out);
    } else if (type == "group") {
        // Layers inside a group would be dropped without a word: the engine has no groups.
        const JsonValue* inner = layer.find("layers");
        if (inner && inner->isArray() && !inner->items.empty())
            m.error(layer, "layer groups are not read; move their layers out of the group");
    } else if (type != "imagelayer") {
        m.error(layer, "unknown layer type '" + type + "'");
    }
}

bool readTmj(const std::string& path, MapSource& out) {
    JsonValue root;
    if (!(endsWith(path, ".tmx") ? readTmxFile(path, root) : readJsonFile(path, root)))
        return false;
    ManifestReader m{path};
    if (!readTmjHeader(m, root, out)) return false;
    int tileCount = 0;
    int firstGid = firstGidOf(m, root, tileCount);
    const JsonValue* layers = m.member(root, "layers");
    if (!layers || !layers->isArray()) {
        if (layers) m.error(*layers, "\"layers\" is a list");
        return false;
    }
    ClassTypes types;
    if (!readClassTypes(m, root, types)) return false;
    int nextIndex = 0;
    for (const JsonValue& layer : layers->items)
        readTiledLayer(m, layer, nextIndex, firstGid, tileCount, types, out);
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
    std::string file;
    if (!relativeTo(g.path, g.in.line, ts, file))
        g.in.ok = false;
    else if (!readTileNames(file, ignored, g.tileNames))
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
    out = MapSource();
    if (endsWith(path, ".tmj") || endsWith(path, ".tmx")) return readTmj(path, out);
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
