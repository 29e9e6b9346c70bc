// Manifests and Tiled maps are JSON written by hand: any bytes must parse or be refused at a
// line of the text, and every value must carry the line it starts on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bake/json_reader.h"

namespace {

void check(const JsonValue& v, int lines, int depth) {
    if (v.line < 1 || v.line > lines || depth > 64) __builtin_trap();
    if (!v.isObject() && !v.members.empty()) __builtin_trap();
    if (!v.isArray() && !v.items.empty()) __builtin_trap();
    int previous = v.line;
    for (const JsonValue& item : v.items) {
        if (item.line < previous) __builtin_trap();  // values come in the order of the text
        previous = item.line;
        check(item, lines, depth + 1);
    }
    for (const JsonMember& m : v.members) {
        if (m.value.line < previous) __builtin_trap();
        previous = m.value.line;
        // find() gives the first member of a name.
        const JsonValue* found = v.find(m.name);
        if (!found || found->line > m.value.line) __builtin_trap();
        check(m.value, lines, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int lines = 1;
    for (char c : text) lines += c == '\n';
    JsonValue v;
    int line = 0;
    std::string message;
    if (!parseJson(text, v, line, message)) {
        if (message.empty() || line < 1 || line > lines) __builtin_trap();
        return 0;
    }
    check(v, lines, 1);
    return 0;
}
