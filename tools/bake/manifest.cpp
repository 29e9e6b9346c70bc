/*
 * Reads JSON sources and fetches typed members from them, turning every problem into a diagnostic
 * with a path and a line. A builder loads the tree with readJsonFile, then asks a ManifestReader
 * for members. The reader's `ok` flag gathers the outcome of all these requests.
 */
#include "bake/manifest.h"

#include <cmath>
#include <cstdio>

#include "bake/diagnostics.h"
#include "bake/sources.h"

bool readJsonFile(const std::string& path, JsonValue& out) {
    std::string text;
    if (!readSource(path, text)) {
        diagnostics.error(path, 0, "cannot read file");
        return false;
    }
    int line = 0;
    std::string message;
    if (!parseJson(text, out, line, message)) {
        diagnostics.error(path, line, message);
        return false;
    }
    return true;
}

void ManifestReader::error(const JsonValue& at, const std::string& message) {
    diagnostics.error(path, at.line, message);
    // Never set back to true here, so a caller can read several members and test `ok` once at the
    // end.
    ok = false;
}

const JsonValue* ManifestReader::member(const JsonValue& object, const char* name, bool required) {
    const JsonValue* v = object.find(name);
    // An absent optional member yields nullptr and leaves `ok` alone.
    if (!v && required) error(object, std::string("missing \"") + name + "\"");
    return v;
}

bool ManifestReader::getString(const JsonValue& object, const char* name, std::string& out,
                               bool required) {
    const JsonValue* v = member(object, name, required);
    if (!v) return false;
    if (!v->isString()) {
        error(*v, std::string("\"") + name + "\" must be a string");
        return false;
    }
    // Reached only on success; otherwise the caller's default stays in `out`.
    out = v->text;
    return true;
}

bool ManifestReader::toInt(const JsonValue& v, int& out, int low, int high) {
    // 3.0 passes as 3. NaN fails here because it is unequal to itself.
    if (!v.isNumber() || v.number != std::floor(v.number)) {
        error(v, "expected a whole number");
        return false;
    }
    if (v.number < low || v.number > high) {
        // Printed as written: a number this far out need not fit any integer type.
        char text[32];
        std::snprintf(text, sizeof text, "%.15g", v.number);
        error(v, std::string("value ") + text + " is outside " + std::to_string(low) + ".." +
                     std::to_string(high));
        return false;
    }
    // The range test must come first: converting a double that does not fit an int is undefined.
    out = int(v.number);
    return true;
}

bool ManifestReader::getInt(const JsonValue& object, const char* name, int& out, int low, int high,
                            bool required) {
    const JsonValue* v = member(object, name, required);
    if (!v) return false;
    return toInt(*v, out, low, high);
}

bool validDataName(const std::string& name) {
    if (name.empty() || name.size() > 13) return false;
    // Unsigned, so that bytes from 0x80 up compare as large values and are refused.
    for (unsigned char c : name)
        if (c <= ' ' || c >= 0x7F || c == '/' || c == '\\' || c == ':') return false;
    return name != "." && name != "..";
}
