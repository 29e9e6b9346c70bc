#include "bake/projects.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <vector>

#include "bake/binary.h"
#include "bake/diagnostics.h"
#include "bake/maps.h"
#include "bake/records.h"
#include "bake/script_check.h"
#include "bake/sources.h"
#include "common/encoding.h"

namespace {

constexpr int kMaxSpriteSets = 100;
constexpr int kMaxObjects = 1000;
constexpr size_t kMaxScript = 510000;

// A map a project names is a build target of its own, which reports its faults; reading it again
// here must not print each of them a second time. A file that is not there is reported as
// usual (no target of its own would say so); a map with faults is named once, at the project.
bool readReferencedMap(const std::string& path, MapSource& map) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return readMapSource(path, map);
    std::string* const saved = diagnostics.capture;
    const int errors = diagnostics.errorCount;
    std::string repeated;
    diagnostics.capture = &repeated;
    const bool ok = readMapSource(path, map);
    diagnostics.capture = saved;
    diagnostics.errorCount = errors;
    return ok;
}

// The data name a referenced source produces: the "file" member of a JSON manifest, the
// "file" line of a grid map, the "file" property of a Tiled map; a plain name is used as it is.
bool outputNameOf(const std::string& fromFile, const JsonValue& at, const std::string& reference,
                  std::string& name) {
    if (endsWith(reference, ".tmj") || endsWith(reference, ".tmx") ||
        endsWith(reference, ".grid")) {
        MapSource map;
        std::string path;
        if (!relativeTo(fromFile, at.line, reference, path)) return false;
        if (!readReferencedMap(path, map)) {
            diagnostics.error(fromFile, at.line, "the map " + reference + " has faults");
            return false;
        }
        name = map.file;
        return true;
    }
    if (endsWith(reference, ".json")) {
        JsonValue v;
        std::string path;
        if (!relativeTo(fromFile, at.line, reference, path) || !readJsonFile(path, v)) return false;
        ManifestReader m{path};
        if (!m.getString(v, "file", name)) return false;
        // That source refuses the name itself; the project must not be written with it either,
        // or its fixed name fields would shift every later field.
        if (!validDataName(name)) {
            diagnostics.error(fromFile, at.line,
                              "'" + reference + "' writes '" + name +
                                  "', which is not a data name of at most 13 characters");
            return false;
        }
        return true;
    }
    if (!validDataName(reference)) {
        diagnostics.error(
            fromFile, at.line,
            "'" + reference +
                "' is neither a source file nor a data name of at most 13 characters");
        return false;
    }
    name = reference;
    return true;
}

}  // namespace

bool convertScript(const std::string& path, const std::string& utf8, std::string& cp949,
                   std::vector<int>& sourceLine) {
    std::istringstream ss(utf8);
    std::string line;
    int n = 0;
    bool ok = true;
    cp949.clear();
    sourceLine.clear();
    while (std::getline(ss, line)) {
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;  // the engine drops blank lines too
        if (line[first] == '#') continue;
        std::string converted;
        if (!utf8ToCp949(line, converted)) {
            diagnostics.error(path, n, "text that code page 949 cannot hold");
            ok = false;
            continue;
        }
        cp949 += converted;
        cp949 += "\r\n";
        sourceLine.push_back(n);
    }
    if (cp949.size() >= kMaxScript) {
        diagnostics.error(path, n, "the script is longer than 509999 bytes");
        ok = false;
    }
    return ok;
}

namespace {

// What a project manifest names, read and checked.
struct ProjectSource {
    std::string file, tileset, map, script, palette;
    int terrainLayer = 2;
    bool havePalette = false;
    const JsonValue* sprites = nullptr;
};

// The members every project has; false after a report when one is missing or mistyped.
bool readProjectHeader(ManifestReader& m, const JsonValue& root, ProjectSource& p) {
    m.getString(root, "file", p.file);
    m.getString(root, "tileset", p.tileset);
    m.getString(root, "map", p.map);
    m.getString(root, "script", p.script);
    m.getInt(root, "terrainLayer", p.terrainLayer, 0, 4);
    p.havePalette = m.getString(root, "palette", p.palette, false);
    p.sprites = m.member(root, "sprites");
    if (!m.ok) return false;
    if (!validDataName(p.file))
        m.error(*root.find("file"),
                "\"file\" must be a name like NAME.PRJ of at most 13 characters");
    if (p.havePalette && !validDataName(p.palette))
        m.error(*root.find("palette"), "\"palette\" must be a name of at most 13 characters");
    return true;
}

// The tile-set and map names; a map source also gives the objects the project starts with.
void appendTileSetAndMap(ManifestReader& m, const JsonValue& root, const ProjectSource& p,
                         MapSource& mapSource, std::string& out) {
    std::string name;
    if (outputNameOf(m.path, *root.find("tileset"), p.tileset, name)) {
        if (!appendName(out, name, 14))
            m.error(*root.find("tileset"), "tile-set name longer than 13 characters");
    } else {
        m.ok = false;
    }
    bool mapIsSource =
        endsWith(p.map, ".tmj") || endsWith(p.map, ".tmx") || endsWith(p.map, ".grid");
    if (mapIsSource) {
        std::string mapPath;
        if (relativeTo(m.path, root.find("map")->line, p.map, mapPath) &&
            readReferencedMap(mapPath, mapSource))
            appendName(out, mapSource.file, 14);
        else
            m.error(*root.find("map"), "the map " + p.map + " has faults");
    } else if (validDataName(p.map)) {
        appendName(out, p.map, 14);
    } else {
        m.error(*root.find("map"), "\"map\" names a .tmj or .grid source, or a data name");
    }
}

// The sprite sets in slot order; false after a report when the list itself is wrong.
bool appendSpriteSets(ManifestReader& m, const JsonValue& sprites, std::string& out) {
    if (!sprites.isArray() || sprites.items.size() > size_t(kMaxSpriteSets)) {
        m.error(sprites, "\"sprites\" is a list of at most 100 sprite sets, in slot order");
        return false;
    }
    appendI32(out, int(sprites.items.size()));
    std::string name;
    for (const JsonValue& s : sprites.items) {
        if (!s.isString()) {
            m.error(s, "a sprite set is named by its manifest or its data name");
            appendName(out, "", 14);
            continue;
        }
        if (outputNameOf(m.path, s, s.text, name))
            appendName(out, name, 14);
        else
            m.ok = false;
    }
    return true;
}

// The manifest's own "objects", after those of the map.
void readManifestObjects(ManifestReader& m, const JsonValue& root,
                         std::vector<AuthoredObject>& objects) {
    const JsonValue* extra = root.find("objects");
    if (!extra) return;
    if (!extra->isArray()) {
        m.error(*extra, "\"objects\" is a list of objects");
        return;
    }
    for (const JsonValue& o : extra->items) {
        AuthoredObject a;
        a.file = m.path;
        a.line = o.line;
        if (!o.isObject()) {
            m.error(o, "an object is {\"kind\": ..., \"x\": ..., ...}");
            continue;
        }
        for (const auto& [k, v] : o.members) {
            if (!v.isNumber()) {
                m.error(v, "'" + k + "' must be a number");
                continue;
            }
            a.fields.emplace_back(k, v.number);
        }
        objects.push_back(std::move(a));
    }
}

// Objects: those of the map first (record 0 is the player), then the manifest's own.  false
// after a report when there are too many.
bool appendObjects(ManifestReader& m, const JsonValue& root, std::vector<AuthoredObject> objects,
                   std::string& out) {
    readManifestObjects(m, root, objects);
    if (objects.size() > size_t(kMaxObjects)) {
        m.error(root, "more than 1000 objects");
        return false;
    }
    appendI32(out, int(objects.size()));
    for (const AuthoredObject& o : objects)
        if (!encodeRecord(o, out)) m.ok = false;
    return true;
}

std::string upperCase(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

// The project names a script calls with "프로젝트(", upper-cased (the engine finds files
// without regard to case).  Notes and blank lines are skipped as the build skips them.
std::vector<std::string> calledProjects(const std::string& utf8) {
    static const std::string kCall = "프로젝트(";
    std::vector<std::string> names;
    std::istringstream ss(utf8);
    std::string line;
    while (std::getline(ss, line)) {
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line.compare(first, kCall.size(), kCall) != 0) continue;
        std::string name = line.substr(first + kCall.size());
        name = name.substr(0, name.find(')'));
        const size_t a = name.find_first_not_of(" \t");
        const size_t b = name.find_last_not_of(" \t\r");
        if (a != std::string::npos) names.push_back(upperCase(name.substr(a, b - a + 1)));
    }
    return names;
}

// Another project of the content tree, as far as calling goes: its name, its converted script
// and the projects that script calls.
struct ProjectScript {
    std::string file, cp949;
    std::vector<std::string> calls;
};

// Every other project source of the content tree with its script.  Each is a target of its own
// that reports its faults, so they are read quietly here; they are read through readSource, so
// that a change to any of them checks this project's script again.
std::vector<ProjectScript> otherProjects(const std::string& self) {
    std::vector<ProjectScript> found;
    if (contentRoot().empty()) return found;
    std::vector<std::string> manifests;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(contentRoot(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string path = it->path().string();
        if (endsWith(path, ".project.json") && it->is_regular_file(ec) &&
            !std::filesystem::equivalent(path, self, ec))
            manifests.push_back(path);
    }
    std::sort(manifests.begin(), manifests.end());
    std::string* const saved = diagnostics.capture;
    const int errors = diagnostics.errorCount;
    std::string dropped;
    diagnostics.capture = &dropped;
    for (const std::string& manifest : manifests) {
        JsonValue root;
        if (!readJsonFile(manifest, root)) continue;
        ManifestReader m{manifest};
        ProjectScript p;
        std::string script, scriptPath, utf8;
        std::vector<int> lines;
        if (!m.getString(root, "file", p.file) || !m.getString(root, "script", script)) continue;
        if (!relativeTo(manifest, root.find("script")->line, script, scriptPath) ||
            !readSource(scriptPath, utf8) || !convertScript(scriptPath, utf8, p.cp949, lines))
            continue;
        p.file = upperCase(p.file);
        p.calls = calledProjects(utf8);
        found.push_back(std::move(p));
    }
    diagnostics.capture = saved;
    diagnostics.errorCount = errors;
    return found;
}

// The scripts the game has compiled, in order, when it reaches `name` through `caller`: the
// caller's own callers first (the first one found at each step), then the caller.
std::vector<std::string> scriptsBefore(const std::vector<ProjectScript>& all,
                                       const ProjectScript& caller) {
    std::vector<const ProjectScript*> chain = {&caller};
    for (;;) {
        const ProjectScript* next = nullptr;
        for (const ProjectScript& p : all)
            if (std::find(p.calls.begin(), p.calls.end(), chain.back()->file) != p.calls.end()) {
                next = &p;
                break;
            }
        // A cycle of calls ends the chain where it closes.
        if (!next || std::find(chain.begin(), chain.end(), next) != chain.end()) break;
        chain.push_back(next);
    }
    std::vector<std::string> scripts;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) scripts.push_back((*it)->cp949);
    return scripts;
}

// The script, converted and compiled; false when it cannot be read or converted.  A project
// other projects call is compiled as the game compiles it, with the variables of each caller
// (a called project shares them); one that no project calls is compiled alone.
bool appendScript(ManifestReader& m, const JsonValue& root, const ProjectSource& p,
                  std::string& out) {
    std::string scriptPath;
    if (!relativeTo(m.path, root.find("script")->line, p.script, scriptPath)) return false;
    std::string utf8, cp949;
    std::vector<int> lineMap;
    if (!readSource(scriptPath, utf8)) {
        m.error(*root.find("script"), "cannot read script " + scriptPath);
        return false;
    }
    if (!convertScript(scriptPath, utf8, cp949, lineMap)) return false;
    const std::vector<ProjectScript> others = otherProjects(m.path);
    bool called = false;
    for (const ProjectScript& o : others) {
        if (std::find(o.calls.begin(), o.calls.end(), upperCase(p.file)) == o.calls.end()) continue;
        called = true;
        if (!checkScript(scriptPath, cp949, lineMap, scriptsBefore(others, o), o.file)) {
            m.ok = false;
            break;  // one caller's report is enough
        }
    }
    if (!called && !checkScript(scriptPath, cp949, lineMap)) m.ok = false;
    appendI32(out, int(cp949.size()));
    out += cp949;
    return true;
}

}  // namespace

bool buildProject(const std::string& path, Outputs& outputs) {
    JsonValue root;
    if (!readJsonFile(path, root)) return false;
    ManifestReader m{path};
    ProjectSource p;
    if (!readProjectHeader(m, root, p)) return false;
    std::string out;
    MapSource mapSource;
    appendTileSetAndMap(m, root, p, mapSource, out);
    if (!appendSpriteSets(m, *p.sprites, out)) return false;
    if (!appendObjects(m, root, mapSource.objects, out)) return false;
    if (!appendScript(m, root, p, out)) return false;
    appendI32(out, p.terrainLayer);
    if (p.havePalette) appendName(out, p.palette, 14);
    if (!m.ok) return false;
    outputs.push_back({"DATA/" + p.file, out});
    return true;
}
