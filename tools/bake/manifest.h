// What every builder shares: the outputs it produces, and reading JSON manifests with errors
// reported at the member's line.
#pragma once

#include <string>
#include <vector>

#include "bake/json_reader.h"

// One file of the data tree, by its path below OUT_DIR ("DATA/STAGE02.PRJ").
struct BuildOutput {
    std::string path;
    std::string bytes;
};
using Outputs = std::vector<BuildOutput>;

// Reads and parses a JSON source (recorded as a dependency); reports and returns false on error.
bool readJsonFile(const std::string& path, JsonValue& out);

// Member access that reports a missing or mistyped member against path:line.
struct ManifestReader {
    std::string path;
    bool ok = true;

    void error(const JsonValue& at, const std::string& message);
    const JsonValue* member(const JsonValue& object, const char* name, bool required = true);
    bool getString(const JsonValue& object, const char* name, std::string& out,
                   bool required = true);
    // A whole number within [low, high].
    bool getInt(const JsonValue& object, const char* name, int& out, int low, int high,
                bool required = true);
    bool toInt(const JsonValue& v, int& out, int low, int high);
};

// A data file name the engine reads through a fixed field: at most 13 bytes, plain ASCII
// without path separators.
bool validDataName(const std::string& name);
