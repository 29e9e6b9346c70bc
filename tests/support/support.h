// Small helpers shared by the tests: scratch directories, files, and running the real
// binaries.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// A fresh directory below the system temp dir, removed when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Writes bytes to a file, creating parent directories.
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

struct RunResult {
    int exitCode = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};
// Runs a program (no shell) with the given arguments and waits for it.
RunResult run(const std::vector<std::string>& argv);

// Paths of the built binaries.
std::string gameBinary();  // build/plombira
std::string toolBinary();  // build/plombira-tool
std::string sourceDir();

}  // namespace testsupport
