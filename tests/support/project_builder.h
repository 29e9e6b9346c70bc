// Builds project files (.PRJ bytes) inside a test, so no binary fixture is checked in.  The
// layout is written out here field by field, independently of the engine's loader, so that a
// test built on it also checks the loader's reading of the format.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/encoding.h"

namespace testsupport {

// One 248-byte object record, written at the format's byte offsets.
struct RecordBytes {
    uint8_t bytes[248] = {};

    RecordBytes& setInt(int offset, int32_t v) {
        std::memcpy(bytes + offset, &v, 4);
        return *this;
    }
    RecordBytes& setDouble(int offset, double v) {
        std::memcpy(bytes + offset, &v, 8);
        return *this;
    }
    int32_t getInt(int offset) const {
        int32_t v;
        std::memcpy(&v, bytes + offset, 4);
        return v;
    }
    double getDouble(int offset) const {
        double v;
        std::memcpy(&v, bytes + offset, 8);
        return v;
    }
};

// Field offsets of the record, as the file format lays them out.
namespace rec {
constexpr int kind = 0, spriteSet = 4, frame = 8, x = 16, y = 24, boxLeft = 40, rangeLeft = 56,
              rangeTop = 60, rangeRight = 64, rangeBottom = 68, action = 72, step = 76,
              animTimer = 80, stateTimer = 88, airborne = 96, verticalSpeed = 104, energy = 112,
              mode = 120, attribute = 124, param = 128, moveX = 132, visible = 136, hitState = 140,
              removeFlag = 144, counter = 148, aux = 152, lifeTimer = 176, contactDamage = 184,
              facing = 192, touching = 196, animMode = 244;
}

// A record as an author would place it: kind, sprite set, position, action, step, facing;
// energy 100 and visible like a freshly spawned object.
inline RecordBytes placedRecord(int32_t kind, int32_t spriteSet, double x, double y,
                                int32_t action = 0, int32_t step = 0, int32_t facing = 0) {
    RecordBytes r;
    r.setInt(rec::kind, kind).setInt(rec::spriteSet, spriteSet).setDouble(rec::x, x);
    r.setDouble(rec::y, y).setInt(rec::action, action).setInt(rec::step, step);
    r.setInt(rec::frame, step).setInt(rec::facing, facing).setDouble(rec::energy, 100.0);
    r.setInt(rec::visible, 1).setInt(200, 40);
    return r;
}

// A script written in UTF-8 with LF line ends, as the engine reads it: CP949 with CR LF.
inline std::string scriptText(const std::string& utf8) {
    std::string withCrLf;
    for (char c : utf8) {
        if (c == '\n') withCrLf += '\r';
        withCrLf += c;
    }
    std::string cp949;
    utf8ToCp949(withCrLf, cp949);
    return cp949;
}

struct ProjectBuilder {
    std::string tileSet;
    std::string tileMap;
    std::vector<std::string> spriteSets;
    std::vector<RecordBytes> records;
    std::string script;  // CP949 bytes (see scriptText)
    int32_t terrainLayer = 2;
    std::optional<std::string> palette;  // absent: the file ends after the terrain layer

    // Counts written in place of the real ones (to build files that lie about their size).
    std::optional<int32_t> spriteSetCountOverride, objectCountOverride, scriptLengthOverride;

    std::string bytes() const {
        std::string out;
        name(out, tileSet);
        name(out, tileMap);
        int32_t n = spriteSetCountOverride.value_or(static_cast<int32_t>(spriteSets.size()));
        integer(out, n);
        for (const std::string& s : spriteSets) name(out, s);
        integer(out, objectCountOverride.value_or(static_cast<int32_t>(records.size())));
        for (const RecordBytes& r : records)
            out.append(reinterpret_cast<const char*>(r.bytes), sizeof r.bytes);
        integer(out, scriptLengthOverride.value_or(static_cast<int32_t>(script.size())));
        out += script;
        integer(out, terrainLayer);
        if (palette) name(out, *palette);
        return out;
    }

    // Writes a fixed 14-byte, zero-padded name field (longer text is cut to fill the field).
    static void name(std::string& out, const std::string& text) {
        std::string field = text.substr(0, 14);
        field.resize(14, '\0');
        out += field;
    }
    static void integer(std::string& out, int32_t v) {
        char b[4];
        std::memcpy(b, &v, 4);
        out.append(b, 4);
    }
};

}  // namespace testsupport
