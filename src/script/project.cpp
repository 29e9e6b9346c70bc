#include "script/project.h"

#include <cstring>

#include "assets/images.h"
#include "assets/sprites.h"
#include "assets/tiles.h"
#include "audio/sound.h"
#include "platform/platform.h"
#include "render/display.h"
#include "render/text.h"
#include "script/compiler.h"
#include "script/interpreter.h"
#include "script/keywords.h"
#include "world/camera.h"
#include "world/terrain.h"

ProjectStack projectStack;

namespace {

// Reads the project file's fields in order and notes where the bytes ran out.
class FieldReader {
  public:
    FieldReader(const std::string& bytes, ProjectFileContents& out) : bytes_(bytes), out_(out) {}

    size_t position() const { return position_; }
    size_t remaining() const { return bytes_.size() - position_; }

    bool stop(const std::string& why) {
        if (out_.problem.empty()) out_.problem = why;
        return false;
    }

    // A zero-terminated name in a fixed field.  A field cut short by the end of the file gives
    // what it holds; a field with no terminator is refused (empty name).
    bool name(std::string& into, const char* what) {
        if (remaining() == 0) return stop(std::string("file ends before the ") + what);
        size_t n = remaining() < kProjectNameField ? remaining() : kProjectNameField;
        const char* field = bytes_.data() + position_;
        const void* zero = std::memchr(field, 0, n);
        position_ += n;
        if (zero) {
            into.assign(field, static_cast<const char*>(zero) - field);
        } else if (n == kProjectNameField) {
            into.clear();
            if (out_.problem.empty())
                out_.problem = std::string("the ") + what + " has no terminating zero";
        } else {
            into.assign(field, n);
        }
        if (n < kProjectNameField) return stop(std::string("file ends inside the ") + what);
        return true;
    }

    bool integer(int32_t& into, const char* what) {
        if (remaining() < 4) {
            position_ = bytes_.size();
            return stop(std::string("file ends before the ") + what);
        }
        std::memcpy(&into, bytes_.data() + position_, 4);
        position_ += 4;
        return true;
    }

    void skip(size_t n) { position_ += n; }

  private:
    const std::string& bytes_;
    ProjectFileContents& out_;
    size_t position_ = 0;
};

bool readFields(FieldReader& in, ProjectFileContents& out) {
    if (!in.name(out.tileSetName, "tile-set name")) return false;
    if (!in.name(out.tileMapName, "tile-map name")) return false;

    int32_t spriteSets = 0;
    if (!in.integer(spriteSets, "sprite-set count")) return false;
    if (spriteSets < 0 || spriteSets > kMaxProjectSpriteSets)
        return in.stop("sprite-set count " + std::to_string(spriteSets) + " is outside 0-100");
    for (int32_t i = 0; i < spriteSets; ++i) {
        std::string name;
        bool whole = in.name(name, "sprite-set names");
        out.spriteSetNames.push_back(name);
        if (!whole) return false;
    }

    int32_t objects = 0;
    if (!in.integer(objects, "object count")) return false;
    if (objects < 0 || objects > kMaxProjectObjects)
        return in.stop("object count " + std::to_string(objects) + " is outside 0-1000");
    out.recordsOffset = in.position();
    size_t wholeRecords = in.remaining() / kObjectRecordBytes;
    if (wholeRecords < static_cast<size_t>(objects)) {
        out.objectCount = static_cast<int32_t>(wholeRecords);
        in.skip(in.remaining());
        return in.stop("file ends inside the object records");
    }
    out.objectCount = objects;
    in.skip(static_cast<size_t>(objects) * kObjectRecordBytes);

    int32_t length = 0;
    if (!in.integer(length, "script length")) return false;
    if (length < 0 || length >= kScriptCapacity)
        return in.stop("script length " + std::to_string(length) + " is outside 0-509999");
    out.scriptOffset = in.position();
    if (in.remaining() < static_cast<size_t>(length)) {
        out.scriptLength = static_cast<int32_t>(in.remaining());
        in.skip(in.remaining());
        return in.stop("file ends inside the script");
    }
    out.scriptLength = length;
    in.skip(static_cast<size_t>(length));

    if (!in.integer(out.terrainLayer, "terrain layer")) return false;
    out.hasTerrainLayer = true;

    // The palette name is optional: a file that ends here names the standard palette.
    if (in.remaining() == 0) return true;
    return in.name(out.paletteName, "palette name");
}

}  // namespace

bool parseProjectFile(const std::string& bytes, ProjectFileContents& out) {
    out = ProjectFileContents{};
    FieldReader in(bytes, out);
    bool whole = readFields(in, out);
    out.complete = whole && out.problem.empty();
    return out.complete;
}

// ---- loading -------------------------------------------------------------------------------

namespace {

constexpr char kFalseName[] = "FALSE";
constexpr char kStandardPalette[] = "STANDARD.PLT";

// Copies text that is known to fit, zero-filling the rest of the field.
void setName(char* field, size_t fieldSize, const char* text) {
    std::memset(field, 0, fieldSize);
    size_t n = std::strlen(text);
    std::memcpy(field, text, n < fieldSize ? n : fieldSize - 1);
}

bool fits(const char* text, size_t fieldSize) {
    return std::strlen(text) < fieldSize;
}

// What every load resets, and what only a top-level one does.
void resetScriptForLoad() {
    if (projectStack.depth == 0) {
        // The registers a script's end clears (the delay's too, which every load clears later).
        clearScriptRegisters();
        objects.playerIndex = 0;
        setName(scriptState.backImageName, sizeof scriptState.backImageName, kFalseName);
        setName(scriptState.frontImageName, sizeof scriptState.frontImageName, kFalseName);
    }
    scriptState.faceSet = -1;
    scriptState.deferredStep = 0;
    scriptState.backMode = 0;
    scriptState.killCount = 0;
}

// The driver loads these two sets at stage start, after the stage's project.
struct StageSpriteSets {
    bool text = false;
    bool aura = false;
};

StageSpriteSets stageSpriteSetsInUse() {
    return {spriteSets[kTextSpriteSlot].loaded != 0, spriteSets[kChangeSpriteSlot].loaded != 0};
}

// Loads them again where the project did not put a set of its own in their slots.
void restoreStageSpriteSets(const StageSpriteSets& kept) {
    if (kept.text && !spriteSets[kTextSpriteSlot].loaded)
        loadSpriteSet(kTextSpriteSlot, "TEXT.SPR");
    if (kept.aura && !spriteSets[kChangeSpriteSlot].loaded)
        loadSpriteSet(kChangeSpriteSlot, "CHANGE.SPR");
}

// Copies what the file holds into the tables and loads the assets it names.
void takeContents(const std::string& bytes, const ProjectFileContents& contents) {
    objects.count = contents.objectCount;
    if (contents.objectCount > 0) {
        std::memcpy(objects.records, bytes.data() + contents.recordsOffset,
                    static_cast<size_t>(contents.objectCount) * kObjectRecordBytes);
    }
    if (contents.scriptLength > 0) {
        std::memcpy(scriptProgram.source, bytes.data() + contents.scriptOffset,
                    static_cast<size_t>(contents.scriptLength));
    }
    if (contents.hasTerrainLayer) terrainLayer = contents.terrainLayer;
    setName(projectStack.currentPalette, sizeof projectStack.currentPalette,
            contents.paletteName.c_str());

    // The map's pixel size depends on the tile size, so the tile set comes first.
    if (!contents.tileSetName.empty()) loadTileSet(contents.tileSetName.c_str());
    // A new map starts at its top-left corner, with the scroll limits of its own size.
    if (!contents.tileMapName.empty() && loadTileMap(contents.tileMapName.c_str())) {
        updateScrollLimits();
        camera.x = camera.y = camera.previousX = camera.previousY = 0;
    }
    for (size_t i = 0; i < contents.spriteSetNames.size(); ++i) {
        if (!contents.spriteSetNames[i].empty())
            loadSpriteSet(static_cast<int>(i), contents.spriteSetNames[i].c_str());
    }
}

}  // namespace

void resetProjectStack() {
    for (ProjectStackEntry& e : projectStack.entries) e.savedSource.reset();
    projectStack.depth = 0;
    std::memset(projectStack.currentName, 0, sizeof projectStack.currentName);
    std::memset(projectStack.currentPalette, 0, sizeof projectStack.currentPalette);
}

int loadProject(const char* fileName) {
    if (!fits(fileName, sizeof projectStack.currentName)) {
        platform::logVerboseOnce(std::string("project name \"") + fileName +
                                 "\" is longer than 19 bytes; not loaded");
        return 0;
    }
    const std::string path = std::string("DATA//") + fileName;

    if (soundBank.soundAvailable == 1) releaseStageSounds();
    std::memset(scriptProgram.source, 0, sizeof scriptProgram.source);
    std::memset(scriptProgram.code, 0, sizeof scriptProgram.code);
    std::memset(scriptProgram.strings, 0, sizeof scriptProgram.strings);
    std::memset(scriptProgram.lines, 0, sizeof scriptProgram.lines);
    setName(projectStack.currentName, sizeof projectStack.currentName, fileName);
    resetScriptForLoad();
    releaseTileMap();
    releaseTileSet();
    // The text and aura sets belong to the stage, not to its projects: a scene called or
    // loaded by the script must not take the HUD, the banners and the aura away with it.
    const StageSpriteSets kept = stageSpriteSetsInUse();
    releaseSpriteSets();

    std::string bytes;
    const bool opened = platform::readGameFile(path, bytes, kMaxProjectFileBytes);
    if (opened) {
        ProjectFileContents contents;
        if (!parseProjectFile(bytes, contents))
            platform::logVerboseOnce(platform::resolveGamePath(path) + ": " + contents.problem +
                                     "; loaded what it holds");
        takeContents(bytes, contents);
    } else {
        // Nothing to read: the stage stays empty, with the assets released above.
        objects.count = 0;
        setName(projectStack.currentPalette, sizeof projectStack.currentPalette, kStandardPalette);
        platform::logVerboseOnce("project " + path + " cannot be opened; the stage is empty");
    }

    restoreStageSpriteSets(kept);
    compileScript(scriptProgram.source);
    scriptState.speechSavedMode = 0;
    scriptState.selectSavedMode = 0;
    scriptState.menuCursor = 0;
    scriptState.menuCount = 0;
    objects.playerIndex = 0;
    scriptState.pc = 0;
    scriptState.delayRunning = 0;
    return opened ? 1 : 0;
}

int suspendProject() {
    const char* refusal = nullptr;
    if (projectStack.depth < 0 || projectStack.depth >= kProjectStackCapacity)
        refusal = "10 projects are already suspended";
    else if (objects.count < 0 || objects.count > kSuspendedObjectCapacity)
        refusal = "more than 806 live records";
    else if (!fits(projectStack.currentName, sizeof(ProjectStackEntry::projectName)))
        refusal = "the project name is longer than 13 bytes";
    else if (!fits(scriptState.backImageName, sizeof(ProjectStackEntry::backImageName)))
        refusal = "the back picture name is longer than 13 bytes";
    else if (!fits(scriptState.frontImageName, sizeof(ProjectStackEntry::frontImageName)))
        refusal = "the front picture name is longer than 15 bytes";
    if (refusal) {
        platform::logVerboseOnce(std::string("project call from ") + projectStack.currentName +
                                 " refused: " + refusal);
        return 0;
    }

    ProjectStackEntry& e = projectStack.entries[projectStack.depth];
    setName(e.projectName, sizeof e.projectName, projectStack.currentName);
    setName(e.backImageName, sizeof e.backImageName, scriptState.backImageName);
    setName(e.frontImageName, sizeof e.frontImageName, scriptState.frontImageName);
    e.savedSource.reset(new char[kScriptCapacity]);
    std::memcpy(e.savedSource.get(), scriptProgram.source, kScriptCapacity);
    e.manualMode = scriptState.manualMode;
    e.pc = scriptState.pc;
    e.playerIndex = objects.playerIndex;
    e.terrainLayer = terrainLayer;
    e.followObject = scriptState.followObject;
    e.cameraX = camera.x;
    e.cameraY = camera.y;
    std::memcpy(e.scrollArea, scriptState.scrollArea, sizeof e.scrollArea);
    e.objectCount = objects.count;
    std::memcpy(e.objects, objects.records,
                static_cast<size_t>(e.objectCount) * sizeof(ObjectRecord));
    ++projectStack.depth;
    return 1;
}

int resumeProject() {
    if (projectStack.depth <= 0 || projectStack.depth > kProjectStackCapacity) return 0;

    // The caller's assets, objects and script come back from its file first (still nested, so
    // the variables survive); its pushed state then overrides what the file gave.
    char name[sizeof(ProjectStackEntry::projectName)];
    setName(name, sizeof name, projectStack.entries[projectStack.depth - 1].projectName);
    loadProject(name);
    --projectStack.depth;
    ProjectStackEntry& e = projectStack.entries[projectStack.depth];

    if (e.savedSource) {
        std::memcpy(scriptProgram.source, e.savedSource.get(), kScriptCapacity);
        scriptProgram.source[kScriptCapacity - 1] = 0;
        e.savedSource.reset();
    }
    compileScript(scriptProgram.source);

    setName(scriptState.backImageName, sizeof scriptState.backImageName, e.backImageName);
    setName(scriptState.frontImageName, sizeof scriptState.frontImageName, e.frontImageName);
    // A reloaded back picture is shown again (mode 3, as the back-background command sets);
    // a saved "FALSE" is the command's "no picture" mode.
    if (!startsWithNoCase(scriptState.backImageName, kFalseName, 5)) {
        loadImageIntoSlot(0, scriptState.backImageName);
        scriptState.backMode = 3;
    } else {
        scriptState.backMode = 1;
    }
    if (!startsWithNoCase(scriptState.frontImageName, kFalseName, 5)) {
        if (loadImageIntoSlot(1, scriptState.frontImageName))
            setSourceColourKey(imageSlots.slots[1], 0);
    }

    scriptState.manualMode = e.manualMode;
    scriptState.pc = e.pc;
    objects.playerIndex = e.playerIndex;
    scriptState.followObject = e.followObject;
    camera.x = e.cameraX;
    camera.y = e.cameraY;
    terrainLayer = e.terrainLayer;
    std::memcpy(scriptState.scrollArea, e.scrollArea, sizeof e.scrollArea);
    objects.count = e.objectCount;
    std::memcpy(objects.records, e.objects,
                static_cast<size_t>(e.objectCount) * sizeof(ObjectRecord));
    return 1;
}
