// The engine's layers, read from its #include lines: a file includes only its own layer and the
// layers strictly below it (so no loop can run between layers), and only the platform layer
// names the outside libraries.  Each fault is reported as file:line: message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Lowest first.  Layers of the same rank (assets and audio) do not include each other.
const std::map<std::string, int> kLayerRank = {
    {"common", 0}, {"platform", 1}, {"assets", 2}, {"audio", 2},
    {"render", 3}, {"world", 4},    {"script", 5}, {"shell", 6},
};

// Headers of the libraries that only the platform layer may use.
const char* const kPlatformOnlyHeaders[] = {"SDL", "fluidsynth", "png.h"};

struct Include {
    std::string file;  // relative to src/, e.g. "world/update.cpp"
    int line;
    std::string target;  // as written between the quotes or angle brackets
    bool quoted;
};

// Works on the text of each line, not on preprocessed code, so an include in a disabled #if branch
// is collected too. Files come in the order the directory iterator gives, which is unspecified;
// lines within one file stay in order.
std::vector<Include> includesBelow(const fs::path& root) {
    std::vector<Include> out;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
        std::ifstream in(e.path());
        std::string text;
        for (int line = 1; std::getline(in, text); ++line) {
            // Blanks may stand before the # and between it and the word, so both searches skip
            // spaces and tabs: "  #  include <SDL.h>" is still recognised.
            size_t at = text.find_first_not_of(" \t");
            if (at == std::string::npos || text.compare(at, 1, "#") != 0) continue;
            at = text.find_first_not_of(" \t", at + 1);
            if (at == std::string::npos || text.compare(at, 7, "include") != 0) continue;
            // The opening character picks its partner below: a quote ends at the next quote, an
            // angle bracket at ">". An include of a macro name has neither character and is
            // skipped.
            const size_t open = text.find_first_of("\"<", at + 7);
            if (open == std::string::npos) continue;
            const size_t close = text.find(text[open] == '"' ? '"' : '>', open + 1);
            if (close == std::string::npos) continue;
            // The generic form uses forward slashes on every platform; layerOf cuts at '/' and the
            // expected messages are spelled with it.
            out.push_back({fs::relative(e.path(), root).generic_string(), line,
                           text.substr(open + 1, close - open - 1), text[open] == '"'});
        }
    }
    return out;
}

// "world/w.cpp" gives "world". Without a slash, find returns npos and the whole name comes back,
// so a file directly in the root has no rank and its quoted includes are reported as outside the
// layers.
std::string layerOf(const std::string& path) {
    return path.substr(0, path.find('/'));
}

// Every fault of the include lines below `root`.
std::vector<std::string> layerFaults(const fs::path& root) {
    std::vector<std::string> faults;
    for (const Include& inc : includesBelow(root)) {
        const std::string at = "src/" + inc.file + ":" + std::to_string(inc.line) + ": ";
        const std::string from = layerOf(inc.file);
        if (!inc.quoted) {
            for (const char* header : kPlatformOnlyHeaders) {
                // rfind with start position 0 can match only at the beginning, which makes this a
                // prefix test: "SDL" covers <SDL.h> and any other header whose name begins so.
                if (from != "platform" && inc.target.rfind(header, 0) == 0)
                    faults.push_back(at + "<" + inc.target + "> is for the platform layer only");
            }
            // Angle-bracket includes such as <vector> have no layer, so they must not reach the
            // rank lookup, where they would be reported as unknown.
            continue;
        }
        const std::string to = layerOf(inc.target);
        const auto fromRank = kLayerRank.find(from), toRank = kLayerRank.find(to);
        // Both ends are checked before either iterator is dereferenced below; an unknown directory
        // on either side is a fault of its own.
        if (fromRank == kLayerRank.end() || toRank == kLayerRank.end()) {
            faults.push_back(at + "\"" + inc.target + "\" is not in a layer of the engine");
            continue;
        }
        // A layer's own headers are exempt first, because >= would refuse them as well. Equality
        // matters for assets and audio: both have rank 2, so neither may include the other. World
        // (4) may include common (0) but not shell (6).
        if (to != from && toRank->second >= fromRank->second) {
            faults.push_back(at + from + " includes \"" + inc.target + "\" of " + to +
                             ", which is not below it");
        }
    }
    return faults;
}

// One line per fault, and an empty string for none, so a single comparison covers the number, text
// and order of the faults.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// Gives a test a scratch source tree to fill with write and scan with layerFaults. The directory
// name joins the run's seed and the test's name, so two tests of this fixture in one run do not
// share a tree.
class LayerCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("plombira-layers-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run may have left under the same name; a stale file would add
        // faults of its own. The directory itself is created by the first write.
        fs::remove_all(root);
    }
    void TearDown() override { fs::remove_all(root); }
    // The path is relative to the scratch root, as real files are to src/. The temporary stream is
    // closed at the end of its statement, so the text is on disk before a scan starts.
    void write(const std::string& file, const std::string& text) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << text;
    }
    fs::path root;
};

// PLOMBIRA_SOURCE_DIR must be defined by the build as a string literal naming the directory that
// holds src/. On failure the whole list of faults is printed.
TEST(Layers, TheEngineIncludesOnlyDownward) {
    const std::vector<std::string> faults = layerFaults(fs::path(PLOMBIRA_SOURCE_DIR) / "src");
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST_F(LayerCheck, EachKindOfFaultIsReportedAtItsLine) {
    write("common/a.h", "#pragma once\n");
    write("world/w.cpp",
          "#include \"world/w.h\"\n#include \"common/a.h\"\n#include \"shell/s.h\"\n");
    write("world/w.h", "#pragma once\n");
    write("assets/x.cpp", "#include \"audio/y.h\"\n");
    write("audio/y.h", "#pragma once\n");
    write("render/r.cpp", "  #  include <SDL.h>\n#include <vector>\n");
    write("shell/s.h", "#pragma once\n");
    write("script/t.cpp", "#include \"bake/json_reader.h\"\n");

    std::vector<std::string> faults = layerFaults(root);
    // The scan order is not fixed, so the faults are sorted to match the expected text, which is
    // in alphabetical order.
    std::sort(faults.begin(), faults.end());
    EXPECT_EQ(joined(faults),
              "src/assets/x.cpp:1: assets includes \"audio/y.h\" of audio, which is not below it\n"
              "src/render/r.cpp:1: <SDL.h> is for the platform layer only\n"
              "src/script/t.cpp:1: \"bake/json_reader.h\" is not in a layer of the engine\n"
              "src/world/w.cpp:3: world includes \"shell/s.h\" of shell, which is not below it\n");
}

}  // namespace
