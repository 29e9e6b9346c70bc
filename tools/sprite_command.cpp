// plombira-tool sprite info: what a sprite set (.SPR with its .ANI and .CBM) holds, read by the
// engine's own loader.
#include <cstring>
#include <memory>
#include <string>

#include "assets/sprites.h"
#include "commands.h"
#include "common/encoding.h"
#include "common/json.h"
#include "inspect_support.h"

namespace {

// Fills one SpriteSet from up to three files and prints it as a single JSON object. The .SPR file
// must open or the command fails, while the animation and mask files are optional and load into
// the same set. The frame, action and step arrays are then written out, each sized by its own
// count in the set.
constexpr const char* kUsage = "sprite info FILE.SPR --json";

}  // namespace

int runSpriteCommand(int argc, char** argv) {
    // argv[0] is the group name, since main drops the program name, so "sprite info A.SPR --json"
    // arrives as exactly four arguments.
    if (argc != 4 || std::strcmp(argv[1], "info") || std::strcmp(argv[3], "--json"))
        return inspect::usage(kUsage);
    const std::string file = argv[2];
    std::string bytes;
    if (!inspect::readHostFile(file, bytes)) return inspect::fail(file, "cannot open the file");
    auto set = std::make_unique<SpriteSet>();
    // 5-6-5 keeps the frame data as stored.
    readSpriteFile(*set, bytes, 1);
    // The .ANI and .CBM files sit beside the .SPR file, named by the text before its first dot.
    const std::string name = inspect::fileName(file);
    // With no dot, find gives npos and substr keeps the whole name; "hero.v2.SPR" gives "hero".
    const std::string base = name.substr(0, name.find('.'));
    const std::string ani = inspect::siblingFile(file, base + ".ANI");
    const std::string cbm = inspect::siblingFile(file, base + ".CBM");
    // The buffer is reused, so the .SPR bytes are gone from here on. A companion that is absent or
    // won't open is skipped without an error.
    if (!ani.empty() && inspect::readHostFile(ani, bytes)) readAnimationFile(*set, bytes);
    if (!cbm.empty() && inspect::readHostFile(cbm, bytes)) readMaskFile(*set, bytes);

    JsonWriter json;
    json.beginObject().field("kind", set->setKind);
    // strnlen stops at the end of the array, because a name that fills it has no terminating zero.
    // JSON needs UTF-8, hence the conversion.
    json.field("imageName", cp949ToUtf8(std::string(
                                set->imageName, strnlen(set->imageName, sizeof set->imageName))));
    json.field("frameCount", set->frameCount);
    json.key("frames").beginArray();
    for (int32_t i = 0; i < set->frameCount; ++i) {
        const ScreenRect& r = set->frameRects[i];
        json.beginObject();
        json.key("rect")
            .beginArray()
            .value(r.left)
            .value(r.top)
            .value(r.right)
            .value(r.bottom)
            .endArray();
        json.field("width", set->frameWidths[i]).field("height", set->frameHeights[i]);
        // Sets of kind kSetKindImage report 0 here and their frameOffsets entry is not consulted.
        json.field("offset", set->setKind == kSetKindImage ? 0 : set->frameOffsets[i]);
        const SpriteMask& m = set->masks[i];
        json.key("mask").beginArray().value(m.maskWidth).value(m.maskHeight).endArray();
        json.endObject();
    }
    json.endArray();
    json.key("actions").beginArray();
    for (int32_t i = 0; i < set->actionCount; ++i)
        json.beginObject()
            .field("length", set->actions[i].length)
            .field("first", set->actions[i].first)
            .endObject();
    json.endArray();
    json.key("steps").beginArray();
    for (int32_t i = 0; i < set->stepCount; ++i)
        json.beginObject()
            .field("frame", set->steps[i].frame)
            .field("dx", set->steps[i].dx)
            .field("dy", set->steps[i].dy)
            .endObject();
    json.endArray().endObject();
    std::printf("%s\n", json.str().c_str());
    return 0;
}
