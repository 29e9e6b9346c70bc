// Project files (a stage or a sub-scene: its tile set, map, sprite sets, objects and script)
// and the stack of suspended projects that lets one script call another and come back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "world/objects.h"

constexpr int kProjectNameField = 14;  // every name field of the file, zero included
constexpr int kMaxProjectSpriteSets = 100;
constexpr int kMaxProjectObjects = 1000;
constexpr int kScriptCapacity = 510000;  // the script text must stay below this
// Above the largest project the format can hold (header, 100 sprite sets, 1000 records and the
// script text).
constexpr size_t kMaxProjectFileBytes = size_t{4} << 20;
constexpr int kObjectRecordBytes = 248;
static_assert(sizeof(ObjectRecord) == kObjectRecordBytes);
constexpr int kProjectStackCapacity = 10;
constexpr int kSuspendedObjectCapacity = 806;
constexpr int kCurrentNameSize = 20;

// ---- the project stack ---------------------------------------------------------------------

// A suspended project: what its "프로젝트(" call saved, put back by the matching "종료".
struct ProjectStackEntry {
    char projectName[14] = {};
    char backImageName[14] = {};  // "FALSE" when none was loaded
    char frontImageName[16] = {};
    std::unique_ptr<char[]> savedSource;  // all 510000 bytes of the script text
    int32_t manualMode = 0;
    int32_t pc = 0;  // the instruction after the call
    int32_t playerIndex = 0;
    int32_t terrainLayer = 0;
    int32_t followObject = 0;
    int32_t cameraX = 0;
    int32_t cameraY = 0;
    int32_t objectCount = 0;
    ObjectRecord objects[kSuspendedObjectCapacity] = {};
    int32_t scrollArea[4] = {};
};

struct ProjectStack {
    int32_t depth = 0;  // suspended projects; 0 while a top-level project runs
    char currentName[kCurrentNameSize] = {};      // file name of the current project
    char currentPalette[kProjectNameField] = {};  // its palette name; nothing else reads it
    ProjectStackEntry entries[kProjectStackCapacity];
};

extern ProjectStack projectStack;
// Program start: nothing suspended (the saved texts are freed).
void resetProjectStack();

// Replaces the stage's assets, objects and script with those of "DATA//" + fileName and puts
// the interpreter at the first instruction.  1 when the file was read; 0 when it could not be
// opened (the stage is then left with its assets released and nothing loaded) or when the name
// is refused (longer than 19 bytes: nothing at all happens).
int loadProject(const char* fileName);

// Pushes the current project (script text, position, objects, camera, a few settings) so that a
// called project can be loaded in its place.  1 when pushed; 0 when refused (10 projects already
// suspended, more than 806 live records, or a name too long for the entry): the caller must then
// NOT load the called project, and the script goes on after its call command.
int suspendProject();

// Reloads the most recently suspended project from its file and puts its pushed state back.
// 1 when done; 0 when nothing is suspended.
int resumeProject();

// ---- the file format -----------------------------------------------------------------------

// What a project file holds.  Records and script are located, not copied: they are read
// straight into their tables.  A file that ends early yields what it holds (`complete` false,
// the counts cut to the whole records and bytes present); a count outside its table stops the
// reading there, as if the file ended before it.
struct ProjectFileContents {
    std::string tileSetName;
    std::string tileMapName;
    std::vector<std::string> spriteSetNames;
    int32_t objectCount = 0;   // whole records present
    size_t recordsOffset = 0;  // byte offset of record 0
    int32_t scriptLength = 0;  // script bytes present
    size_t scriptOffset = 0;
    bool hasTerrainLayer = false;
    int32_t terrainLayer = 0;
    std::string paletteName = "STANDARD.PLT";
    bool complete = false;
    std::string problem;  // why the reading stopped early, for --verbose
};

// Reads the layout of `bytes`; false when the file was not whole (see `problem`).
bool parseProjectFile(const std::string& bytes, ProjectFileContents& out);
