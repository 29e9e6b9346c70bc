#include "bake/driver.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "bake/diagnostics.h"
#include "bake/manifest.h"
#include "bake/maps.h"
#include "bake/music.h"
#include "bake/pictures.h"
#include "bake/pixel_art.h"
#include "bake/projects.h"
#include "bake/sounds.h"
#include "bake/sources.h"
#include "bake/sprites.h"
#include "bake/tiles.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

// Raise when a builder changes what it writes, so old outputs are rebuilt.
constexpr int kBuilderRevision = 4;
const char* kStateName = ".plombira-build";

struct Builder {
    const char* suffix;
    bool (*build)(const std::string&, Outputs&);
};

const Builder kBuilders[] = {
    {".sprite.json", buildSpriteSet},
    {".tiles.json", buildTileSet},
    {".tmj", buildTileMap},
    {".tmx", buildTileMap},
    {".grid", buildTileMap},
    {".project.json", buildProject},
    {".pictures.json", buildPictures},
    {".sfx", buildSounds},
    {".score", buildMusic},
    {".mid", buildMidi},
};

uint64_t hashBytes(const std::string& bytes, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", (unsigned long long)v);
    return buf;
}

std::string fileHash(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return "missing";
    std::ifstream in(path, std::ios::binary);
    if (!in) return "missing";
    std::ostringstream ss;
    ss << in.rdbuf();
    return hex(hashBytes(ss.str()));
}

// The dependency a failed target records so that the next run rebuilds it.
const char* kRebuildMark = "(failed)";

struct TargetState {
    std::map<std::string, std::string> deps;     // path -> hash
    std::map<std::string, std::string> outputs;  // path below OUT_DIR -> hash
    bool trusted = true;  // false when an entry was dropped: the target is rebuilt
};

// The check a target's line carries over the dep and out lines written after it: a record
// that lost, gained or changed a line (a stray edit, a zero byte, a cut file) no longer
// matches and is rebuilt, so an output the record no longer names cannot be taken as made.
std::string recordCheck(const std::string& lines) {
    return hex(hashBytes(lines));
}

// Whether an output name from the state file may be removed or hashed: below OUT_DIR once
// its folders' links are followed (the name itself may be a link; removing it removes the link),
// and not the state file.
bool validOutput(const std::string& outDir, const std::string& name) {
    fs::path rel = fs::path(name).lexically_normal();
    if (name.empty() || rel.is_absolute() || rel.empty() || *rel.begin() == ".." || rel == "." ||
        rel == kStateName || rel.filename().empty())
        return false;
    fs::path full = fs::path(outDir) / rel;
    return full.parent_path() == fs::path(outDir) || isInside(outDir, full.parent_path());
}

// The state file is written by this tool, but it lies in a folder anyone may edit: every path
// in it must stay inside the content folder (dependencies) or OUT_DIR (outputs), or the entry
// is dropped with a warning.  A file that does not parse is ignored as a whole, so everything is
// rebuilt and nothing is removed.
std::map<std::string, TargetState> readState(const std::string& path, const std::string& contentDir,
                                             const std::string& outDir) {
    std::map<std::string, TargetState> state;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return state;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != "plombira-build " + std::to_string(kBuilderRevision))
        return state;
    TargetState* current = nullptr;
    std::string check, record;  // the current target's check and the lines read under it
    auto settle = [&] {
        if (current && (check.empty() || recordCheck(record) != check)) current->trusted = false;
    };
    int number = 1;
    auto unreadable = [&](const std::string& why) {
        diagnostics.warning(path, number, why + "; everything is rebuilt");
        return std::map<std::string, TargetState>();
    };
    while (std::getline(in, line)) {
        ++number;
        if (line.compare(0, 7, "target\t") != 0) record += line + "\n";
        // No path holds a zero byte; the system would read such a name only up to it, so a
        // stale "SOUND/X.WAV\0..." would remove the SOUND/X.WAV just built.
        if (line.find('\0') != std::string::npos) {
            diagnostics.warning(path, number, "a state line holds a zero byte; it is dropped");
            continue;
        }
        size_t tab1 = line.find('\t');
        if (tab1 == std::string::npos) return unreadable("not a state line");
        size_t tab2 = line.find('\t', tab1 + 1);
        std::string kind = line.substr(0, tab1);
        std::string name =
            line.substr(tab1 + 1, tab2 == std::string::npos ? std::string::npos : tab2 - tab1 - 1);
        bool hashed = tab2 != std::string::npos && line.find('\t', tab2 + 1) == std::string::npos;
        std::string hash = hashed ? line.substr(tab2 + 1) : "";
        if (kind == "target" && (tab2 == std::string::npos || hashed)) {
            settle();
            current = &state[name];
            check = hash;
            record.clear();
        } else if (!current || !hashed || (kind != "dep" && kind != "out")) {
            return unreadable("not a state line");
        } else if (kind == "dep" && (name == kRebuildMark || isInside(contentDir, name))) {
            current->deps[name] = hash;
        } else if (kind == "out" && validOutput(outDir, name)) {
            current->outputs[name] = hash;
        } else {
            diagnostics.warning(path, number,
                                "'" + name + "' is outside " +
                                    (kind == "dep" ? "the content folder" : "the output folder") +
                                    "; the entry is dropped");
            current->trusted = false;
        }
    }
    settle();
    return state;
}

// A link where an output belongs is replaced by the file, never written through: a link
// planted in OUT_DIR must not make the build write elsewhere.
bool writeOwnFile(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    if (fs::is_symlink(path, ec)) fs::remove(path, ec);
    return platform::writeFileReplacing(path, bytes);
}

bool writeState(const std::string& path, const std::map<std::string, TargetState>& state) {
    std::ostringstream out;
    out << "plombira-build " << kBuilderRevision << "\n";
    for (const auto& [target, s] : state) {
        std::ostringstream record;
        for (const auto& [p, h] : s.deps) record << "dep\t" << p << "\t" << h << "\n";
        for (const auto& [p, h] : s.outputs) record << "out\t" << p << "\t" << h << "\n";
        out << "target\t" << target << "\t" << recordCheck(record.str()) << "\n" << record.str();
    }
    return writeOwnFile(path, out.str());
}

// A target with no outputs (a score or sound list still empty) is up to date like any other:
// its source is always among its dependencies.
bool upToDate(const TargetState& s, const std::string& outDir) {
    if (!s.trusted || s.deps.count(kRebuildMark)) return false;
    for (const auto& [p, h] : s.deps)
        if (fileHash(p) != h) return false;
    for (const auto& [p, h] : s.outputs)
        if (fileHash(outDir + "/" + p) != h) return false;
    return true;
}

bool writeOutput(const std::string& outDir, const BuildOutput& o) {
    fs::path target = fs::path(outDir) / o.path;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    return writeOwnFile(target.string(), o.bytes);
}

using Target = std::pair<std::string, const Builder*>;

// Every source below the content directory that a builder takes, in path order.
std::vector<Target> findTargets(const std::string& contentDir) {
    std::vector<Target> targets;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(contentDir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::string p = it->path().lexically_normal().string();
        for (const Builder& b : kBuilders)
            if (endsWith(p, b.suffix)) {
                targets.emplace_back(p, &b);
                break;
            }
    }
    std::sort(targets.begin(), targets.end());
    return targets;
}

bool isPiece(const std::string& output) {
    return output.size() > 4 && output.compare(output.size() - 4, 4, ".MSD") == 0;
}

// The recording of a piece, beside it.
std::string recordingOf(const std::string& piece) {
    return piece.substr(0, piece.size() - 4) + ".ogg";
}

// A target's outputs have recordings exactly when the build makes them, so a data set built
// for one kind of build and then for the other never keeps the wrong files.
bool recordingsMatch(const TargetState& s, const BuildOptions& options) {
    for (const auto& [o, h] : s.outputs) {
        if (isPiece(o) &&
            s.outputs.count(recordingOf(o)) != (options.recordMusicWith.empty() ? 0u : 1u))
            return false;
    }
    return true;
}

// One run over the targets: the state it will leave, and which target writes each output.
struct BuildRun {
    std::string outDir;
    BuildSummary& summary;
    const BuildOptions& options;
    std::map<std::string, TargetState> newState;
    std::map<std::string, std::string> producer;  // output -> target, to catch clashes

    // false, reported, when another target writes `output` already.
    bool claim(const std::string& output, const std::string& target) {
        auto [pos, fresh] = producer.emplace(output, target);
        if (!fresh)
            diagnostics.error(target, 0,
                              "writes " + output + ", which " + pos->second + " writes too");
        return fresh;
    }
    void keep(const std::string& path, const TargetState& old);
    bool addRecordings(const std::string& path, Outputs& outputs);
    void build(const std::string& path, const Builder& builder);
    void settleOldOutputs(const std::vector<Target>& targets,
                          const std::map<std::string, TargetState>& oldState);
};

// An up-to-date target keeps its state and outputs unless another target now writes them.
void BuildRun::keep(const std::string& path, const TargetState& old) {
    bool clash = false;
    for (const auto& [o, h] : old.outputs)
        if (!claim(o, path)) clash = true;
    if (!clash) {
        newState[path] = old;
        ++summary.upToDate;
    } else {
        ++summary.failed;
    }
}

// The recordings are rendered from the pieces just built.  The soundfont lies outside the
// content and so cannot be a dependency: after changing it, remove the web data set's folder.
bool BuildRun::addRecordings(const std::string& path, Outputs& outputs) {
    const size_t built = outputs.size();
    for (size_t i = 0; i < built; ++i) {
        if (!isPiece(outputs[i].path)) continue;
        std::string ogg, error;
        if (!recordMusic(outputs[i].bytes, options.recordMusicWith, ogg, error)) {
            diagnostics.error(path, 0, "cannot record " + outputs[i].path + ": " + error);
            return false;
        }
        outputs.push_back({recordingOf(outputs[i].path), std::move(ogg)});
    }
    return true;
}

void BuildRun::build(const std::string& path, const Builder& builder) {
    beginDependencies();
    addDependency(path);
    Outputs outputs;
    int errors = diagnostics.errorCount;
    bool ok = builder.build(path, outputs) && diagnostics.errorCount == errors;
    if (ok && !options.recordMusicWith.empty()) ok = addRecordings(path, outputs);
    if (ok) {
        for (const BuildOutput& o : outputs)
            if (!claim(o.path, path)) ok = false;
    }
    if (!ok) {
        if (diagnostics.errorCount == errors) diagnostics.error(path, 0, "cannot be built");
        ++summary.failed;
        return;
    }
    TargetState s;
    for (const std::string& d : currentDependencies()) s.deps[d] = fileHash(d);
    for (const BuildOutput& o : outputs) {
        if (!writeOutput(outDir, o)) {
            diagnostics.error(outDir + "/" + o.path, 0, "cannot write");
            ++summary.failed;
            return;
        }
        s.outputs[o.path] = hex(hashBytes(o.bytes));
    }
    newState[path] = std::move(s);
    ++summary.built;
}

// Outputs of targets that are gone (or now write other files) are removed so the data tree
// holds exactly what the content describes.  Failed targets keep theirs.
void BuildRun::settleOldOutputs(const std::vector<Target>& targets,
                                const std::map<std::string, TargetState>& oldState) {
    std::error_code ec;
    // A stale name may reach a file this run made by another way ("SOUND//X.WAV", or a link
    // in OUT_DIR that leads back into it): that file is kept.
    std::set<fs::path> built;
    for (const auto& [o, target] : producer)
        built.insert(fs::weakly_canonical(fs::path(outDir) / o, ec));
    auto isBuiltFile = [&](const std::string& name) {
        return built.count(fs::weakly_canonical(fs::path(outDir) / name, ec)) > 0;
    };
    std::set<std::string> failedTargets;
    for (const auto& [path, builder] : targets)
        if (!newState.count(path)) failedTargets.insert(path);
    for (const auto& [target, s] : oldState) {
        if (failedTargets.count(target)) {
            newState.emplace(target, TargetState{{}, s.outputs});  // no deps: rebuilt next time
            for (const auto& [o, h] : s.outputs) producer.emplace(o, target);
            continue;
        }
        for (const auto& [o, h] : s.outputs)
            if (!producer.count(o) && !isBuiltFile(o) && fs::remove(fs::path(outDir) / o, ec))
                ++summary.removed;
    }
    for (auto& [target, s] : newState)
        if (failedTargets.count(target)) s.deps[kRebuildMark] = "rebuild";
}

}  // namespace

int buildContent(const std::string& contentDir, const std::string& outDir, BuildSummary& summary,
                 const BuildOptions& options) {
    summary = BuildSummary();
    std::error_code ec;
    if (!fs::is_directory(contentDir, ec)) {
        diagnostics.error(contentDir, 0, "not a directory");
        return 1;
    }
    fs::create_directories(outDir, ec);
    if (!fs::is_directory(outDir, ec)) {
        diagnostics.error(outDir, 0, "cannot create the output directory");
        return 1;
    }
    clearPixelArtCache();
    setContentRoot(contentDir);

    std::vector<Target> targets = findTargets(contentDir);
    std::string statePath = outDir + "/" + kStateName;
    std::map<std::string, TargetState> oldState = readState(statePath, contentDir, outDir);
    BuildRun run{outDir, summary, options, {}, {}};
    int errorsBefore = diagnostics.errorCount;
    for (const auto& [path, builder] : targets) {
        auto old = oldState.find(path);
        // A state that does not list the target's own source was not written by a build of it
        // (the source is always among its dependencies), so it vouches for nothing.
        if (old != oldState.end() && old->second.deps.count(path) &&
            upToDate(old->second, outDir) && recordingsMatch(old->second, options))
            run.keep(path, old->second);
        else
            run.build(path, *builder);
    }
    run.settleOldOutputs(targets, oldState);
    if (!writeState(statePath, run.newState))
        diagnostics.error(statePath, 0, "cannot write the build state");
    setContentRoot("");
    return diagnostics.errorCount == errorsBefore ? 0 : 1;
}
