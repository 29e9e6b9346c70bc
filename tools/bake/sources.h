// Reading content sources.  Every file a target reads goes through `readSource`, which
// remembers it as a dependency of the target being built, so the incremental driver knows
// exactly which files decide whether an output is up to date.
#pragma once

#include <set>
#include <string>

// false when the file cannot be read (the path is still recorded, so that creating it later
// rebuilds the target).  A leading UTF-8 byte-order mark is dropped.
bool readSource(const std::string& path, std::string& contents);

// The dependency set of the target now being built.
void beginDependencies();
const std::set<std::string>& currentDependencies();
void addDependency(const std::string& path);

// Path helpers: the directory part of a path ("" for none), and a path relative to the
// directory of another file.
std::string directoryOf(const std::string& path);
std::string relativeTo(const std::string& file, const std::string& name);
inline bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A text source read line by line (CR LF or LF), with errors reported at the current line.
struct LineReader {
    std::string path;
    int line = 0;  // number of the line `next` returned last
    bool ok = true;

    explicit LineReader(std::string p) : path(std::move(p)) {}
    // Reads the whole file; reports and returns false when it cannot be read.
    bool open();
    // The next line without its line end; false at the end of the text.
    bool next(std::string& out);
    void fail(const std::string& message);
    void failAt(int atLine, const std::string& message);

  private:
    std::string text_;
    size_t pos_ = 0;
};
