/*
 * Loads whole files into memory and notes each path in one process-wide set. beginDependencies
 * empties that set, so it has to run before a target's first read. LineReader takes its text
 * through readSource too, so its files land in the same set.
 */
#include "bake/sources.h"

#include <fstream>
#include <sstream>

#include "bake/diagnostics.h"

namespace {
std::set<std::string> dependencies;
}

bool readSource(const std::string& path, std::string& contents) {
    // Must precede the open, since the early return would skip it.
    dependencies.insert(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    contents = ss.str();
    // Editors on some systems start UTF-8 text with a byte-order mark; it is not content.
    // (No picture or sound format starts with these bytes.)
    if (contents.compare(0, 3, "\xEF\xBB\xBF") == 0) contents.erase(0, 3);
    return true;
}

void beginDependencies() {
    dependencies.clear();
}
// Refers to the live set: later reads grow it and beginDependencies empties it.
const std::set<std::string>& currentDependencies() {
    return dependencies;
}
void addDependency(const std::string& path) {
    dependencies.insert(path);
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string relativeTo(const std::string& file, const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    std::string dir = directoryOf(file);
    return dir.empty() ? name : dir + "/" + name;
}

bool LineReader::open() {
    if (readSource(path, text_)) return true;
    diagnostics.error(path, 0, "cannot read file");
    ok = false;
    return false;
}

bool LineReader::next(std::string& out) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string::npos) end = text_.size();
    out = text_.substr(pos_, end - pos_);
    if (!out.empty() && out.back() == '\r') out.pop_back();
    // Without a final newline this becomes size + 1, which the >= test above accepts as the end.
    // "a\n" yields one line, with no empty second one.
    pos_ = end + 1;
    ++line;
    return true;
}

void LineReader::fail(const std::string& message) {
    failAt(line, message);
}

void LineReader::failAt(int atLine, const std::string& message) {
    diagnostics.error(path, atLine, message);
    ok = false;
}
