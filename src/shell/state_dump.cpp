/*
 * Builds one JSON object from the live global state of the game, script, camera, project stack,
 * objects and player, and can save it to a file. stateDumpJson opens the root object, and the
 * helpers each add one named member to the same writer, so they must run while that object is open
 * and must close whatever they open. The state is only read. Counts and name lengths are bounded
 * before they drive a loop, so a dump of damaged state stays within the tables.
 */
#include "shell/state_dump.h"

#include "common/encoding.h"
#include "common/json.h"
#include "platform/platform.h"
#include "script/compiler.h"
#include "script/interpreter.h"
#include "script/project.h"
#include "world/camera.h"
#include "world/objects.h"
#include "world/player.h"
#include "world/progress.h"

namespace {

// The fields are listed by hand, so a counter added to GameProgress appears in the dump only once
// it gets a line here.
void writeProgress(JsonWriter& json) {
    json.key("progress").beginObject();
    json.field("stage", progress.stage);
    json.field("bestStage", progress.bestStage);
    json.field("lives", progress.lives);
    json.field("specialStock", progress.specialStock);
    json.field("score", progress.score);
    json.field("powerLevel", progress.powerLevel);
    json.field("hitsAtLevel", progress.hitsAtLevel);
    json.field("invulnerableTimer", progress.invulnerableTimer);
    json.field("longInvulnerable", progress.longInvulnerable);
    json.field("blinkPhase", progress.blinkPhase);
    json.field("stageCleared", progress.stageCleared);
    json.field("gameOver", progress.gameOver);
    json.field("quitRequested", progress.quitRequested);
    json.field("gameComplete", progress.gameComplete);
    json.endObject();
}

// Names are code page 949 inside the engine; the dump is UTF-8.  A name field is read only up
// to its size, so an unterminated one cannot run past it.
std::string nameText(const char* field, size_t size) {
    // Stops at the first zero byte or at `size`, whichever comes first; a name that fills its
    // field is taken whole.
    size_t n = 0;
    while (n < size && field[n]) ++n;
    return cp949ToUtf8(std::string(field, n));
}

// A table's count as far as the table reaches.
int32_t countWithin(int32_t count, int32_t capacity) {
    // With a capacity of 64, a count of 70 gives 64 and a count of -1 gives 0.
    return count < 0 ? 0 : count > capacity ? capacity : count;
}

void writeScript(JsonWriter& json) {
    json.key("script").beginObject();
    json.field("pc", scriptState.pc);
    json.field("manualMode", scriptState.manualMode);
    json.field("frameRate", scriptState.frameRate);
    json.field("followObject", scriptState.followObject);
    json.field("backMode", scriptState.backMode);
    json.key("variables").beginArray();
    const int32_t count = countWithin(variableTable.count, kMaxVariables);
    for (int32_t i = 0; i < count; ++i) {
        json.beginObject();
        json.field("name", nameText(variableTable.names[i], kNameSize));
        json.field("value", variableTable.values[i]);
        json.endObject();
    }
    json.endArray();
    json.key("globals").beginObject();
    // Only non-zero globals are written, keyed by index, to keep the dump short; a reader should
    // take a missing index as 0.
    for (int32_t i = 0; i < kGlobalVariableCount; ++i)
        if (scriptState.globalVariables[i] != 0)
            json.field(std::to_string(i), scriptState.globalVariables[i]);
    json.endObject();
    json.endObject();
}

// Array position equals the record's index in the table, which lets playerIndex be looked up in it
// when it is in range.
void writeObjects(JsonWriter& json) {
    const int32_t count = countWithin(objects.count, kObjectCapacity);
    json.key("objects").beginArray();
    for (int32_t i = 0; i < count; ++i) {
        const ObjectRecord& r = objects.records[i];
        json.beginObject();
        json.field("kind", r.kind);
        json.field("x", r.x);
        json.field("y", r.y);
        json.field("action", r.action);
        json.field("step", r.step);
        json.field("facing", r.facing);
        json.field("airborne", r.airborne);
        json.field("verticalSpeed", r.verticalSpeed);
        json.field("energy", r.energy);
        json.field("hitState", r.hitState);
        json.field("removeFlag", r.removeFlag);
        json.endObject();
    }
    json.endArray();
}

}  // namespace

std::string stateDumpJson(long passes) {
    JsonWriter json;
    json.beginObject();
    json.field("passes", static_cast<int64_t>(passes));
    writeProgress(json);
    writeScript(json);
    json.key("camera").beginObject().field("x", camera.x).field("y", camera.y).endObject();
    json.field("projectDepth", projectStack.depth);
    json.field("currentProject",
               nameText(projectStack.currentName, sizeof projectStack.currentName));
    // This is the raw count, while the "objects" array is clamped to the table, so the two differ
    // when the count is out of range.
    json.field("objectCount", objects.count);
    json.field("playerIndex", objects.playerIndex);
    writeObjects(json);
    json.key("player").beginObject();
    json.field("weapon", playerState.weapon);
    json.field("jumpCount", playerState.jumpCount);
    json.endObject();
    json.endObject();
    return json.str();
}

// Returns the platform call's result; the added newline ends the file's last line.
bool writeStateDump(const std::string& path, long passes) {
    return platform::writeFileReplacing(path, stateDumpJson(passes) + "\n");
}
