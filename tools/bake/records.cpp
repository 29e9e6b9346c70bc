/*
 * Turns an object's named numbers into the raw bytes of one ObjectRecord. Two tables tie each name
 * an author may use to a member, one for whole numbers and one for doubles, and the same lookups
 * serve both the checks and the writing. encodeRecord checks every field first, then spawns an
 * object, writes the fields over it and appends its bytes, so a faulty object adds nothing to the
 * output.
 */
#include "bake/records.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "bake/diagnostics.h"
#include "world/objects.h"

namespace {

// The pointer to member lets one loop set whichever field a name selects; a new field needs only a
// table entry.
struct IntField {
    const char* name;
    int32_t ObjectRecord::*member;
};
struct DoubleField {
    const char* name;
    double ObjectRecord::*member;
};

// The record fields an author may set, by their names.
const IntField kIntFields[] = {
    {"kind", &ObjectRecord::kind},
    {"spriteSet", &ObjectRecord::spriteSet},
    {"frame", &ObjectRecord::frame},
    {"rangeLeft", &ObjectRecord::rangeLeft},
    {"rangeTop", &ObjectRecord::rangeTop},
    {"rangeRight", &ObjectRecord::rangeRight},
    {"rangeBottom", &ObjectRecord::rangeBottom},
    {"action", &ObjectRecord::action},
    {"step", &ObjectRecord::step},
    {"mode", &ObjectRecord::mode},
    {"attribute", &ObjectRecord::attribute},
    {"param", &ObjectRecord::param},
    {"moveX", &ObjectRecord::moveX},
    {"visible", &ObjectRecord::visible},
    {"hitState", &ObjectRecord::hitState},
    {"counter", &ObjectRecord::counter},
    {"aux", &ObjectRecord::aux},
    {"facing", &ObjectRecord::facing},
    {"animMode", &ObjectRecord::animMode},
};
const DoubleField kDoubleFields[] = {
    {"x", &ObjectRecord::x},
    {"y", &ObjectRecord::y},
    {"animTimer", &ObjectRecord::animTimer},
    {"stateTimer", &ObjectRecord::stateTimer},
    {"airborne", &ObjectRecord::airborne},
    {"verticalSpeed", &ObjectRecord::verticalSpeed},
    {"energy", &ObjectRecord::energy},
    {"lifeTimer", &ObjectRecord::lifeTimer},
    {"contactDamage", &ObjectRecord::contactDamage},
};

// Null means the name is not a whole-number field; the caller then tries doubleField.
const IntField* intField(const std::string& name) {
    for (const IntField& f : kIntFields)
        if (name == f.name) return &f;
    return nullptr;
}
const DoubleField* doubleField(const std::string& name) {
    for (const DoubleField& f : kDoubleFields)
        if (name == f.name) return &f;
    return nullptr;
}

// Supplies the spawn arguments: a field the author left out, such as 'x', quietly becomes the
// fallback.
double valueOf(const AuthoredObject& o, const char* name, double fallback) {
    for (const auto& [n, v] : o.fields)
        if (n == name) return v;
    return fallback;
}

}  // namespace

bool isRecordField(const std::string& name) {
    return intField(name) || doubleField(name);
}

bool encodeRecord(const AuthoredObject& object, std::string& out) {
    bool ok = true;
    // Records the fault without returning, so one pass reports all the faults of an object.
    auto fail = [&](const std::string& message) {
        diagnostics.error(object.file, object.line, message);
        ok = false;
    };
    bool haveKind = false;
    for (const auto& [name, value] : object.fields) {
        if (name == "kind") haveKind = true;
        if (intField(name)) {
            // The range test must come before the int32_t casts below, which are undefined for
            // values that do not fit. 1.5 fails the floor test, 3000000000 the upper bound.
            if (value != std::floor(value) || value < -2147483648.0 || value > 2147483647.0)
                fail("'" + name + "' must be a whole number");
        } else if (!doubleField(name)) {
            fail("'" + name + "' is not an object record field");
        }
        if (name == "spriteSet" && (value < 0 || value > 99))
            fail("'spriteSet' must be a slot from 0 to 99");
        if (name == "facing" && value != 0 && value != 1) fail("'facing' is 0 (right) or 1 (left)");
    }
    if (!haveKind) fail("an object needs a 'kind'");
    if (!ok) return false;

    // A record starts as a spawn of its kind would make it; the author's fields then override.
    static std::unique_ptr<ObjectTable> table = std::make_unique<ObjectTable>();
    // The table is kept between calls, so its count is reset to spawn each record into an empty
    // table.
    table->count = 0;
    ObjectRecord* r =
        spawnObject(*table, int32_t(valueOf(object, "kind", 0)), valueOf(object, "x", 0),
                    valueOf(object, "y", 0), int32_t(valueOf(object, "spriteSet", 0)),
                    int32_t(valueOf(object, "action", 0)), int32_t(valueOf(object, "step", 0)),
                    int32_t(valueOf(object, "facing", 0)));
    // The spawn arguments are written again here too, so the author's value stands whatever the
    // spawn stored.
    for (const auto& [name, value] : object.fields) {
        if (const IntField* f = intField(name))
            r->*(f->member) = int32_t(value);
        else if (const DoubleField* d = doubleField(name))
            r->*(d->member) = value;
    }
    // The record is stored exactly as it lies in memory, so changing the layout of ObjectRecord
    // changes the project file.
    char bytes[sizeof(ObjectRecord)];
    std::memcpy(bytes, r, sizeof bytes);
    out.append(bytes, sizeof bytes);
    return true;
}
