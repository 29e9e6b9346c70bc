// plombira-tool project info: everything a project file holds, read by the engine's own
// parser: the asset names, every named field of each object record, the script as UTF-8,
// the terrain layer and the palette.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "common/encoding.h"
#include "common/json.h"
#include "inspect_support.h"
#include "script/project.h"
#include "world/objects.h"

namespace {

constexpr const char* kUsage = "project info FILE.PRJ --json";

// Names and script come out of the file as code page 949 bytes, so each passes through here before
// it reaches the UTF-8 JSON.
std::string text(const std::string& cp949) {
    return cp949ToUtf8(cp949);
}

// Writes one complete object with the record's numbers as stored, so the caller must have an array
// open or have just written a key.
void writeRecord(JsonWriter& out, const ObjectRecord& r) {
    out.beginObject();
    out.field("kind", r.kind).field("spriteSet", r.spriteSet).field("frame", r.frame);
    out.field("x", r.x).field("y", r.y);
    out.field("boxLeft", r.boxLeft).field("boxTop", r.boxTop);
    out.field("boxRight", r.boxRight).field("boxBottom", r.boxBottom);
    out.field("rangeLeft", r.rangeLeft).field("rangeTop", r.rangeTop);
    out.field("rangeRight", r.rangeRight).field("rangeBottom", r.rangeBottom);
    out.field("action", r.action).field("step", r.step);
    out.field("animTimer", r.animTimer).field("stateTimer", r.stateTimer);
    out.field("airborne", r.airborne).field("verticalSpeed", r.verticalSpeed);
    out.field("energy", r.energy).field("mode", r.mode).field("attribute", r.attribute);
    out.field("param", r.param).field("moveX", r.moveX).field("visible", r.visible);
    out.field("hitState", r.hitState).field("removeFlag", r.removeFlag);
    out.field("counter", r.counter).field("aux", r.aux);
    out.field("lifeTimer", r.lifeTimer).field("contactDamage", r.contactDamage);
    out.field("facing", r.facing).field("touching", r.touching).field("animMode", r.animMode);
    out.endObject();
}

}  // namespace

int runProjectCommand(int argc, char** argv) {
    // The count is tested first, so argv[1] and argv[3] are read only when they exist. The flag is
    // required and must come last.
    if (argc != 4 || std::strcmp(argv[1], "info") || std::strcmp(argv[3], "--json"))
        return inspect::usage(kUsage);
    const std::string file = argv[2];
    std::string bytes;
    if (!inspect::readHostFile(file, bytes)) return inspect::fail(file, "cannot open the file");

    ProjectFileContents contents;
    // A false result does not stop the command: the fields the parser did fill are still written,
    // and the result decides the exit path at the end.
    const bool whole = parseProjectFile(bytes, contents);

    JsonWriter out;
    out.beginObject();
    out.field("tileSet", text(contents.tileSetName));
    out.field("tileMap", text(contents.tileMapName));
    out.key("spriteSets").beginArray();
    for (const std::string& name : contents.spriteSetNames) out.value(text(name));
    out.endArray();
    out.key("objects").beginArray();
    for (int32_t i = 0; i < contents.objectCount; ++i) {
        ObjectRecord record;
        // Records lie back to back in the file, so record 2 starts 2 * sizeof record bytes after
        // recordsOffset. Copying avoids reading through a pointer that may not be aligned for
        // ObjectRecord, and it needs the struct's layout to match the file's byte for byte.
        std::memcpy(&record, bytes.data() + contents.recordsOffset + size_t(i) * sizeof record,
                    sizeof record);
        writeRecord(out, record);
    }
    out.endArray();
    // Offset and length count bytes of the original file, so the script is cut out before
    // conversion, which can change its length. substr throws if the offset lies past the end of
    // the bytes, so the parser must keep it within them even for a partial file.
    out.field("script", text(bytes.substr(contents.scriptOffset,
                                          static_cast<size_t>(contents.scriptLength))));
    // The key is present either way; null tells a file without the layer from one that stores a
    // value such as 0.
    if (contents.hasTerrainLayer)
        out.field("terrainLayer", contents.terrainLayer);
    else
        out.key("terrainLayer").null();
    out.field("palette", text(contents.paletteName));
    out.endObject();
    std::printf("%s\n", out.str().c_str());

    // What the game would load is printed either way; a file it would load only in part is
    // still an error for its author.
    if (!whole)
        return inspect::fail(file, contents.problem + " (the game loads what comes before)");
    return 0;
}
