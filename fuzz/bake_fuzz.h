// What the content compiler's fuzz targets share.  The readers take paths, so each input is
// written as a source file into a scratch directory of the process's own (removed at exit),
// and what they report is kept instead of printed.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bake/diagnostics.h"
#include "bake/maps.h"
#include "bake/pixel_art.h"
#include "bake/records.h"
#include "bake/sources.h"

namespace bakefuzz {

inline const std::string& scratchDir() {
    // Never freed: the exit handler that removes the directory runs after static destructors.
    static const std::string* dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "plombira-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scratchDir(), ec);
        });
        return new std::string(pattern);
    }();
    return *dir;
}

// The path of `name` in the scratch directory, written with the bytes.
inline std::string writeSource(const std::string& name, const uint8_t* data, size_t size) {
    std::string path = scratchDir() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    if (!out) std::abort();
    return path;
}

// A source may name any file, and reading /dev/zero or a terminal never ends; inputs with a
// '/' are skipped, so every name stays inside the scratch directory.
inline bool namesOutsideFiles(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i)
        if (data[i] == '/') return true;
    return false;
}

// Each run starts from a clean compiler: no cached programs, no reports.
inline void beginRun() {
    static std::string reports;
    reports.clear();
    diagnostics.capture = &reports;
    diagnostics.errorCount = 0;
    clearPixelArtCache();
    beginDependencies();
}

// What either map reader gives: a map within the limits, refused if and only if it reported,
// and objects that either become whole records or are reported.
inline void checkMap(bool read, const MapSource& map) {
    if (read != (diagnostics.errorCount == 0)) __builtin_trap();
    if (!read) return;
    if (map.width < 1 || map.height < 1 || map.width > 10000 || map.height > 10000)
        __builtin_trap();
    const size_t cells = size_t(map.width) * size_t(map.height);
    if (cells > 4000000 || !validDataName(map.file)) __builtin_trap();
    for (const auto& layer : map.layers) {
        if (!layer.empty() && layer.size() != cells) __builtin_trap();
        for (uint16_t cell : layer)
            if (cell > 20000) __builtin_trap();
    }
    for (const AuthoredObject& object : map.objects) {
        std::string record;
        const int errors = diagnostics.errorCount;
        const bool encoded = encodeRecord(object, record);
        if (encoded != (diagnostics.errorCount == errors)) __builtin_trap();
        if (record.size() != (encoded ? 248u : 0u)) __builtin_trap();
    }
    // Keep each run quick: a large map only allocates.
    if (cells <= 1 << 16 && encodeMap(map).size() != 8 + 10 * cells) __builtin_trap();
}

}  // namespace bakefuzz
