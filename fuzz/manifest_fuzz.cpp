// Manifests are JSON written by content authors.  Read through the manifest reader, every
// member must come out as asked (a string, a whole number in its range) or be reported at a
// line of the file; built as a sprite set, the document must give files whose steps and
// actions stay inside their tables, or stop with a report.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "bake/manifest.h"
#include "bake/sprites.h"
#include "bake_fuzz.h"

namespace {

// Pictures a manifest may name as "art.pix:NAME" or include as "art.pix:PREFIX*": small and
// large frames, one too wide, one with too many runs, one that keys out entirely.
const char kArt[] =
    "key r #ff0000\nkey k #000000\n"
    "grid a\nr.r\n.r.\nend\n"
    "canvas b 4 3 r\ncanvas w1 1 1 r\ncanvas w2 2 5 k\ncanvas toowide 641 2 r\n"
    "canvas tall 3 480 r\ncanvas dot 2 1\nrect dot 0 0 1 1 r\ncanvas comb 520 1\n"
    "tile comb dot 0 0 520 1\n";

bool hasSlash(const std::string& s) {
    return s.find('/') != std::string::npos;
}

// Escapes can spell '/' too, so the names are looked for in the parsed document.
bool namesOutsideFiles(const JsonValue& v) {
    if (hasSlash(v.text)) return true;
    for (const JsonValue& item : v.items)
        if (namesOutsideFiles(item)) return true;
    for (const JsonMember& m : v.members)
        if (hasSlash(m.name) || namesOutsideFiles(m.value)) return true;
    return false;
}

const int kRanges[][2] = {{0, 2}, {1, 4096}, {-100000, 100000}, {INT_MIN, INT_MAX}};

void readMembers(ManifestReader& m, const JsonValue& v) {
    for (const JsonMember& member : v.members) {
        readMembers(m, member.value);
        // The reader is asked by C string, as builders name their members.
        if (member.name.find('\0') != std::string::npos) continue;
        const JsonValue* first = v.find(member.name);
        const int errors = diagnostics.errorCount;
        const int* range = kRanges[member.name.size() % 4];
        int number = 0;
        if (m.getInt(v, member.name.c_str(), number, range[0], range[1])) {
            if (!first->isNumber() || first->number != number || number < range[0] ||
                number > range[1] || diagnostics.errorCount != errors)
                __builtin_trap();
        } else if (diagnostics.errorCount != errors + 1) {
            __builtin_trap();  // one report for each refusal
        }
        std::string text;
        const int before = diagnostics.errorCount;
        if (m.getString(v, member.name.c_str(), text, false) != first->isString()) __builtin_trap();
        if (first->isString() ? text != first->text : diagnostics.errorCount != before + 1)
            __builtin_trap();
        validDataName(text);
    }
    for (const JsonValue& item : v.items) readMembers(m, item);
}

int32_t i32(const std::string& b, size_t at) {
    if (at + 4 > b.size()) __builtin_trap();
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return int32_t(v);
}

// .ANI: every step names a frame of the set; every action's steps are steps of the set.
void checkAnimations(const std::string& ani, int32_t frames) {
    const int32_t steps = i32(ani, 0);
    if (steps < 0 || steps > 1000) __builtin_trap();
    for (int32_t s = 0; s < steps; ++s) {
        const int32_t frame = i32(ani, 12 + 12 * size_t(s));
        if (frame < 0 || frame >= frames) __builtin_trap();
    }
    const size_t table = 12 + 12 * size_t(steps);
    const int32_t actions = i32(ani, table);
    if (actions < 0 || actions > 100) __builtin_trap();
    for (int32_t a = 0; a < actions; ++a) {
        const int32_t length = i32(ani, table + 4 + 8 * size_t(a));
        const int32_t first = i32(ani, table + 8 + 8 * size_t(a));
        if (length < 0 || first < 0 || first + length > steps) __builtin_trap();
    }
    if (ani.size() != table + 4 + 8 * size_t(actions)) __builtin_trap();
}

void buildAsSpriteSet(const std::string& path) {
    const int errors = diagnostics.errorCount;
    Outputs outputs;
    const bool built = buildSpriteSet(path, outputs);
    if (built != (diagnostics.errorCount == errors)) __builtin_trap();
    if (!built) return;
    if (outputs.size() < 3 || outputs.size() > 4) __builtin_trap();
    const int32_t frames = i32(outputs[0].bytes, 18);
    if (frames < 0 || frames > 1000) __builtin_trap();
    checkAnimations(outputs[1].bytes, frames);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool written = [] {
        bakefuzz::writeSource("art.pix", reinterpret_cast<const uint8_t*>(kArt), sizeof kArt - 1);
        return true;
    }();
    (void)written;
    JsonValue root;
    int line = 0;
    std::string message;
    if (parseJson(std::string(reinterpret_cast<const char*>(data), size), root, line, message) &&
        namesOutsideFiles(root))
        return 0;
    bakefuzz::beginRun();
    setPixelArtBudget(1 << 20);
    const std::string path = bakefuzz::writeSource("m.json", data, size);
    if (!readJsonFile(path, root)) {
        if (diagnostics.errorCount != 1) __builtin_trap();
    } else {
        ManifestReader m{path};
        readMembers(m, root);
        // The probe name is one no manifest uses; an input that holds it (the reader takes
        // control bytes in names as written) has it, and says nothing about the reader.
        const bool probeWritten = root.find("\x01missing") != nullptr;
        if ((!probeWritten && m.member(root, "\x01missing")) ||
            m.ok != (diagnostics.errorCount == 0))
            __builtin_trap();
    }
    bakefuzz::beginRun();
    buildAsSpriteSet(path);
    return 0;
}
