// Project files come from stage authors and mods: any bytes must parse without reading past
// the file, and what the parser locates must lie inside it and inside the tables it fills.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script/project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ProjectFileContents contents;
    const bool whole = parseProjectFile(bytes, contents);
    const size_t records = static_cast<size_t>(contents.objectCount) * kObjectRecordBytes;
    const size_t script = static_cast<size_t>(contents.scriptLength);
    if (contents.objectCount < 0 || contents.objectCount > kMaxProjectObjects) std::abort();
    if (contents.objectCount > 0 && contents.recordsOffset + records > size) std::abort();
    if (contents.scriptLength < 0 || contents.scriptLength >= kScriptCapacity) std::abort();
    if (contents.scriptLength > 0 && contents.scriptOffset + script > size) std::abort();
    if (contents.spriteSetNames.size() > static_cast<size_t>(kMaxProjectSpriteSets)) std::abort();
    if (whole && !contents.hasTerrainLayer) std::abort();
    for (const std::string& name : contents.spriteSetNames)
        if (name.size() >= static_cast<size_t>(kProjectNameField)) std::abort();
    return 0;
}
