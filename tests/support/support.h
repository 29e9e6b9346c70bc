// Small helpers shared by the tests: scratch directories, files, and running the real
// binaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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

// Runs `scenario`, whose checks are gtest assertions, as a user whom file permissions bind.  A
// normal user runs it in this process.  Root runs it in a forked child that first hands the
// trees named in `owned` to the unprivileged user 65534, then drops to that uid and gid; the
// child's failures are printed as they happen and fail the test here as well.  Returns false
// with the reason in `whyNot` when the scenario could not be run that way (the caller skips).
bool runUnprivileged(const std::vector<std::string>& owned, const std::function<void()>& scenario,
                     std::string& whyNot);
// In a test body: runUnprivileged, or skip the test saying why it could not run.
#define RUN_UNPRIVILEGED_OR_SKIP(owned, ...)                                                     \
    do {                                                                                         \
        std::string whyNot_;                                                                     \
        if (!testsupport::runUnprivileged(owned, __VA_ARGS__, whyNot_)) GTEST_SKIP() << whyNot_; \
    } while (0)

// Reads a PNG as 8-bit RGB rows; empty when it cannot be read.
std::vector<uint8_t> readRgb(const std::string& path, int& width, int& height);

// The number after "key": in a JSON text, at its first occurrence from `from` on; -999999 when
// the key is not there.  Enough to look inside --state-json dumps and --json reports.
double jsonNumber(const std::string& json, const std::string& key, size_t from = 0);

// Paths of the built binaries.
std::string gameBinary();  // build/plombira
std::string toolBinary();  // build/plombira-tool
std::string sourceDir();

}  // namespace testsupport
