#include "shell/state_dump.h"

#include <cstdio>

#include "common/json.h"
#include "shell/progress.h"

namespace {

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

}  // namespace

std::string stateDumpJson(long passes) {
    JsonWriter json;
    json.beginObject();
    json.field("passes", static_cast<int64_t>(passes));
    writeProgress(json);
    json.endObject();
    return json.str();
}

bool writeStateDump(const std::string& path, long passes) {
    std::string text = stateDumpJson(passes) + "\n";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    ok = std::fclose(file) == 0 && ok;
    return ok;
}
