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
        if (n && n->isString() && n->text == name) return p.find("value");
    }
    return nullptr;
}

bool readTmj(const std::string& path, MapSource& out) {
    JsonValue root;
    if (!readJsonFile(path, root)) return false;
    ManifestReader m{path};
    m.getInt(root, "width", out.width, 1, 10000);
    m.getInt(root, "height", out.height, 1, 10000);
    if (!m.ok || !sizeOk(path, root.line, out.width, out.height)) return false;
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
    int firstGid = 1;
    if (const JsonValue* sets = root.find("tilesets"); sets && sets->isArray()) {
        if (sets->items.size() > 1) m.error(*sets, "a map uses exactly one tile set");
        if (!sets->items.empty()) m.getInt(sets->items[0], "firstgid", firstGid, 1, 1 << 30);
    }
    const JsonValue* layers = m.member(root, "layers");
    if (!layers || !layers->isArray()) {
        if (layers) m.error(*layers, "\"layers\" is a list");
        return false;
    }
    int nextIndex = 0;
    for (const JsonValue& layer : layers->items) {
        std::string type;
        m.getString(layer, "type", type);
        if (type == "tilelayer") {
            int index = nextIndex++;
            if (const JsonValue* idx = property(layer, "index")) m.toInt(*idx, index, 0, 4);
            if (index > 4) {
                m.error(layer, "more than five tile layers");
                continue;
            }
            if (!out.layers[size_t(index)].empty()) {
                m.error(layer, "tile layer " + std::to_string(index) + " is given twice");
                continue;
            }
            // "csv" is Tiled's default encoding, which a layer may also name outright.
            const JsonValue* encoding = layer.find("encoding");
            if ((encoding && !(encoding->isString() && encoding->text == "csv")) ||
                layer.find("chunks")) {
                m.error(layer,
                        "save tile layers in Tiled's CSV (plain array) form, not compressed or "
                        "chunked");
                continue;
            }
            const JsonValue* data = m.member(layer, "data");
            if (!data) continue;
            if (!data->isArray() || data->items.size() != size_t(out.width) * size_t(out.height)) {
                m.error(*data, "layer data must hold width x height cells");
                continue;
            }
            std::vector<uint16_t> cells(data->items.size());
            for (size_t i = 0; i < cells.size(); ++i) {
                const JsonValue& c = data->items[i];
                double gid = c.number;
                if (!c.isNumber() || gid < 0 || gid >= 4294967296.0) {
                    m.error(c, "bad cell value");
                    break;
                }
                uint32_t g = uint32_t(gid);
                if (g & 0xE0000000u) {
                    m.error(c, "flipped or rotated tiles cannot be drawn by the engine (cell " +
                                   std::to_string(i) + ")");
                    break;
                }
                if (g == 0) continue;
                long v = long(g) - firstGid + 1;
                if (v < 1 || v > 20000) {
                    m.error(c, "cell " + std::to_string(i) + " names no tile of the tile set");
                    break;
                }
                cells[i] = uint16_t(v);
            }
            out.layers[size_t(index)] = std::move(cells);
        } else if (type == "objectgroup") {
            const JsonValue* objects = m.member(layer, "objects");
            if (!objects || !objects->isArray()) continue;
            for (const JsonValue& o : objects->items) {
                AuthoredObject a;
                a.file = path;
                a.line = o.line;
                const JsonValue* x = o.find("x");
                const JsonValue* y = o.find("y");
                if (x && x->isNumber()) a.fields.emplace_back("x", x->number);
                if (y && y->isNumber()) a.fields.emplace_back("y", y->number);
                for (const char* k : {"type", "class"}) {
                    const JsonValue* t = o.find(k);
                    if (t && t->isString() && !t->text.empty()) {
                        char* end = nullptr;
                        long kind = std::strtol(t->text.c_str(), &end, 10);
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
                        if (!n || !n->isString() || !v) continue;
                        double value = v->number;
                        if (v->type == JsonValue::Bool)
                            value = v->boolean ? 1 : 0;
                        else if (!v->isNumber()) {
                            m.error(p, "property '" + n->text + "' must be a number");
                            continue;
                        }
                        a.fields.emplace_back(n->text, value);
                    }
                }
                out.objects.push_back(std::move(a));
            }
        } else if (type == "group") {
            // Layers inside a group would be dropped without a word: the engine has no groups.
            const JsonValue* inner = layer.find("layers");
            if (inner && inner->isArray() && !inner->items.empty())
                m.error(layer, "layer groups are not read; move their layers out of the group");
        } else if (type != "imagelayer") {
            m.error(layer, "unknown layer type '" + type + "'");
        }
    }
    return m.ok;
}

bool parseNumber(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end != s.c_str() && *end == 0;
}

bool readGrid(const std::string& path, MapSource& out) {
    LineReader in(path);
    if (!in.open()) return false;
    std::string line;
    auto fail = [&](const std::string& message) { in.fail(message); };
    std::map<char, int> keys;
    std::map<std::string, int> tileNames;
    std::array<std::vector<std::string>, 5> rows;
    std::array<bool, 5> given{};
    bool fixedSize = false;
    while (in.next(line)) {
        std::istringstream ls(line);
        std::string op;
        if (!(ls >> op) || op[0] == '#') continue;
        if (op == "file") {
            ls >> out.file;
            if (!validDataName(out.file)) fail("file NAME (at most 13 characters)");
        } else if (op == "size") {
            // size W H: layers may then leave out trailing empty cells and rows.  The layers
            // already read were laid out for another size, so it must come first.
            if (std::find(given.begin(), given.end(), true) != given.end()) {
                fail("'size' must come before the layers");
                return false;
            }
            if (!(ls >> out.width >> out.height) || !sizeOk(path, in.line, out.width, out.height)) {
                fail("size WIDTH HEIGHT");
                return false;
            }
            fixedSize = true;
        } else if (op == "tileset") {
            std::string ts, ignored;
            ls >> ts;
            if (!readTileNames(relativeTo(path, ts), ignored, tileNames))
                fail("cannot read tile names from " + ts);
        } else if (op == "key") {
            std::string ch, tile;
            ls >> ch >> tile;
            double v;
            if (ch.size() != 1 || ch == "." || tile.empty()) {
                fail("key CHARACTER TILE-NAME-OR-CELL-VALUE");
            } else if (parseNumber(tile, v)) {
                if (v < 0 || v > 20000 || v != int(v))
                    fail("cell values are 0 to 20000");
                else
                    keys[ch[0]] = int(v);
            } else if (tileNames.count(tile)) {
                keys[ch[0]] = tileNames[tile];
            } else {
                fail("no tile named '" + tile + "' (name the tile set first)");
            }
        } else if (op == "layer") {
            int index = -1;
            ls >> index;
            if (index < 0 || index > 4) {
                fail("layer 0 to 4");
                return false;
            }
            if (given[size_t(index)]) fail("layer " + std::to_string(index) + " is given twice");
            given[size_t(index)] = true;
            int start = in.line;
            bool closed = false;
            while (in.next(line)) {
                if (line == "end") {
                    closed = true;
                    break;
                }
                rows[size_t(index)].push_back(line);
            }
            if (!closed) {
                in.failAt(start, "layer without an end line");
                return false;
            }
            int h = int(rows[size_t(index)].size());
            int w = 0;
            for (auto& r : rows[size_t(index)]) w = std::max(w, int(r.size()));
            if (fixedSize) {
                if (w > out.width || h > out.height)
                    in.failAt(start, "the layer is larger than the size " +
                                         std::to_string(out.width) + " x " +
                                         std::to_string(out.height));
                w = out.width;
                h = std::min(h, out.height);
            } else if (out.width == 0) {
                out.width = w;
                out.height = h;
            } else if (w != out.width || h != out.height) {
                in.failAt(start, "every layer must be " + std::to_string(out.width) + " x " +
                                     std::to_string(out.height));
            }
            std::vector<uint16_t> cells(size_t(out.width) * size_t(out.height));
            for (int y = 0; y < h && y < out.height; ++y) {
                const std::string& r = rows[size_t(index)][size_t(y)];
                for (int x = 0; x < int(r.size()) && x < out.width; ++x) {
                    char c = r[size_t(x)];
                    if (c == '.' || c == ' ') continue;
                    auto it = keys.find(c);
                    if (it == keys.end()) {
                        in.failAt(start + 1 + y, std::string("character '") + c + "' has no key");
                        continue;
                    }
                    cells[size_t(y) * size_t(out.width) + size_t(x)] = uint16_t(it->second);
                }
            }
            out.layers[size_t(index)] = std::move(cells);
        } else if (op == "object") {
            AuthoredObject a;
            a.file = path;
            a.line = in.line;
            std::string pair;
            while (ls >> pair) {
                size_t eq = pair.find('=');
                double v;
                if (eq == std::string::npos || !parseNumber(pair.substr(eq + 1), v)) {
                    fail("object fields are written name=number");
                    continue;
                }
                a.fields.emplace_back(pair.substr(0, eq), v);
            }
            out.objects.push_back(std::move(a));
        } else {
            fail("unknown line '" + op + "' (file, tileset, key, layer, object)");
        }
    }
    if (out.file.empty()) in.failAt(1, "the grid needs a 'file NAME' line");
    if (out.width == 0)
        in.failAt(1, "the grid has no layer");
    else if (!sizeOk(path, 1, out.width, out.height))
        in.ok = false;
    return in.ok;
}

}  // namespace

bool readMapSource(const std::string& path, MapSource& out) {
    out = MapSource();
    if (endsWith(path, ".tmj")) return readTmj(path, out);
    return readGrid(path, out);
}

std::string encodeMap(const MapSource& map) {
    std::string out;
    appendI32(out, map.width);
    appendI32(out, map.height);
    size_t cells = size_t(map.width) * size_t(map.height);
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
    for (const AuthoredObject& o : map.objects) ok = encodeRecord(o, scratch) && ok;
    if (!ok) return false;
    outputs.push_back({"DATA/" + map.file, encodeMap(map)});
    return true;
}
