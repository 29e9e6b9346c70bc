/*
 * Packs an authored object's named numbers into a fixed binary record of 248 bytes. encodeRecord
 * starts from zeros, writes the spawn defaults, then looks up each field in kFields to learn its
 * offset and width. Errors are collected, not fatal, so one run reports every bad field of an
 * object.
 */
#include "build/records.h"

#include <cmath>
#include <cstring>

#include "build/binary.h"
#include "build/diagnostics.h"

namespace {

struct FieldInfo {
    const char* name;
    int offset;
    bool isDouble;
};

// Byte offsets of the record's fields.
const FieldInfo kFields[] = {
    {"kind", 0, false},          {"spriteSet", 4, false},      {"frame", 8, false},
    {"x", 16, true},             {"y", 24, true},              {"rangeLeft", 56, false},
    {"rangeTop", 60, false},     {"rangeRight", 64, false},    {"rangeBottom", 68, false},
    {"action", 72, false},       {"step", 76, false},          {"animTimer", 80, true},
    {"stateTimer", 88, true},    {"airborne", 96, true},       {"verticalSpeed", 104, true},
    {"energy", 112, true},       {"mode", 120, false},         {"attribute", 124, false},
    {"param", 128, false},       {"moveX", 132, false},        {"visible", 136, false},
    {"hitState", 140, false},    {"counter", 148, false},      {"aux", 152, false},
    {"lifeTimer", 176, true},    {"contactDamage", 184, true}, {"facing", 192, false},
    {"animMode", 244, false},
};

const FieldInfo* findField(const std::string& name) {
    for (const FieldInfo& f : kFields)
        if (name == f.name) return &f;
    return nullptr;
}

}  // namespace

bool isRecordField(const std::string& name) { return findField(name) != nullptr; }

bool encodeRecord(const AuthoredObject& object, std::string& out) {
    // The size follows from the table: the last field, animMode, is a 4-byte integer at 244. Bytes
    // that nothing writes stay zero.
    std::string r(248, '\0');
    // What a spawn gives a new record: full energy, visible, and 40 in the word at 200.
    putF64(r, 112, 100.0);
    // Defaults go in before the loop so that an authored energy or visible replaces them. No field
    // name maps to 200.
    putI32(r, 136, 1);
    putI32(r, 200, 40);
    bool ok = true;
    // Tracked separately because a missing kind would otherwise look the same as an authored 0.
    bool haveKind = false;
    for (const auto& [name, value] : object.fields) {
        const FieldInfo* f = findField(name);
        if (!f) {
            diagnostics.error(object.file, object.line, "'" + name + "' is not an object record field");
            ok = false;
            continue;
        }
        if (name == "kind") haveKind = true;
        if (f->isDouble) {
            putF64(r, size_t(f->offset), value);
        } else {
            // Checked before the cast, since converting an out-of-range double to int32_t is
            // undefined. NaN is refused too, as it never equals itself.
            if (value != std::floor(value) || value < -2147483648.0 || value > 2147483647.0) {
                diagnostics.error(object.file, object.line, "'" + name + "' must be a whole number");
                ok = false;
                continue;
            }
            putI32(r, size_t(f->offset), int32_t(value));
            if (name == "step") putI32(r, 8, int32_t(value));  // a spawn shows the step's frame number
        }
        if (name == "spriteSet" && (value < 0 || value > 99)) {
            diagnostics.error(object.file, object.line, "'spriteSet' must be a slot from 0 to 99");
            ok = false;
        }
        if (name == "facing" && value != 0 && value != 1) {
            diagnostics.error(object.file, object.line, "'facing' is 0 (right) or 1 (left)");
            ok = false;
        }
    }
    if (!haveKind) {
        diagnostics.error(object.file, object.line, "an object needs a 'kind'");
        ok = false;
    }
    // The record is appended even after an error, so callers must go by the return value, not by
    // the length of out.
    out += r;
    return ok;
}
