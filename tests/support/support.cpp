/*
 * Gives the tests their scratch directories, file helpers and child processes. Two separate fork
 * paths exist: run() executes another program and hands back its exit code and captured output,
 * while runUnprivileged() keeps executing this test binary under another uid and hands back only a
 * verdict. Both end in drain() and waitpid(). The unprivileged path reserves one exit status for
 * "could not drop privileges", which lets the parent tell a skipped scenario from a failed one.
 */
#include "support/support.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "plombira-test-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, hence the writable data() of a local string.
    char* made = mkdtemp(pattern.data());
    path_ = made ? made : "";
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives "", the same result as an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool fileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

namespace {
// Reads until end of file or an error and leaves the descriptor open for the caller to close.
std::string drain(int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<size_t>(n));
    return s;
}
}  // namespace

RunResult run(const std::vector<std::string>& argv) {
    RunResult result;
    TempDir scratch;
    // Output goes to files, not pipes, so a program that prints a lot never blocks while the
    // parent sits in waitpid().
    std::string outPath = scratch.file("out"), errPath = scratch.file("err");
    pid_t pid = fork();
    if (pid == 0) {
        int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open("/dev/null", O_RDONLY);
        dup2(o, 1);
        dup2(e, 2);
        dup2(in, 0);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so argv[0] must be a path. It returns only on failure, which
        // the caller sees as exit code 127.
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A program killed by a signal reports 128 plus its number, as shells do: signal 9 gives 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    int o = open(outPath.c_str(), O_RDONLY), e = open(errPath.c_str(), O_RDONLY);
    result.out = drain(o);
    result.err = drain(e);
    close(o);
    close(e);
    return result;
}

namespace {
constexpr uid_t kUnprivilegedId = 65534;  // "nobody" and "nogroup"
constexpr int kCouldNotDrop = 77;

std::string failedWith(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// In the forked child: hands `owned` to the unprivileged user and becomes that user.  Returns
// why that was not possible, or "" once file permissions bind the process.
std::string becomeUnprivileged(const std::vector<std::string>& owned) {
    namespace fs = std::filesystem;
    for (const std::string& top : owned) {
        if (lchown(top.c_str(), kUnprivilegedId, kUnprivilegedId) != 0)
            return failedWith("cannot hand " + top + " to uid 65534");
        std::error_code ec;
        // Links are handed over themselves; the iteration does not follow them out of the tree.
        for (fs::recursive_directory_iterator it(top, ec), end; !ec && it != end; it.increment(ec))
            if (lchown(it->path().c_str(), kUnprivilegedId, kUnprivilegedId) != 0)
                return failedWith("cannot hand " + it->path().string() + " to uid 65534");
        if (ec) return "cannot walk " + top + ": " + ec.message();
    }
    // The order matters: groups first, then gid, then uid, because after setuid the process no
    // longer has the right to change the other two.
    if (setgroups(0, nullptr) != 0) return failedWith("cannot drop the supplementary groups");
    if (setgid(kUnprivilegedId) != 0) return failedWith("cannot change to gid 65534");
    if (setuid(kUnprivilegedId) != 0) return failedWith("cannot change to uid 65534");
    for (const std::string& top : owned)
        if (access(top.c_str(), R_OK | W_OK | X_OK) != 0)
            return failedWith("uid 65534 cannot reach " + top + " (a folder above it is closed)");
    // A capability kept across the change of uid would still override permissions.
    if (!owned.empty()) {
        // The probe has mode 0, so even its owner may not open it for reading. If that open
        // succeeds, something other than the uid is granting access.
        const std::string probe = owned.front() + "/.unprivileged-probe";
        int made = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0);
        if (made < 0) return failedWith("uid 65534 cannot create " + probe);
        close(made);
        int opened = open(probe.c_str(), O_RDONLY);
        unlink(probe.c_str());
        if (opened >= 0) {
            close(opened);
            return "uid 65534 still reads a file without read permission (a kept capability)";
        }
    }
    return "";
}
}  // namespace

bool runUnprivileged(const std::vector<std::string>& owned, const std::function<void()>& scenario,
                     std::string& whyNot) {
    whyNot.clear();
    if (geteuid() != 0) {
        scenario();
        return true;
    }
    int channel[2];
    if (pipe(channel) != 0) {
        whyNot = failedWith("no pipe to the unprivileged run");
        return false;
    }
    // Text still buffered at the fork would be printed twice, since the child flushes its own copy
    // of the buffers.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid < 0) {
        whyNot = failedWith("cannot fork the unprivileged run");
        close(channel[0]);
        close(channel[1]);
        return false;
    }
    if (pid == 0) {
        close(channel[0]);
        const std::string why = becomeUnprivileged(owned);
        if (!why.empty()) {
            ssize_t written = write(channel[1], why.data(), why.size());
            // Only a reason that was written whole earns status 77, which means skip. A short
            // write exits with 78, which the parent reports as a test failure.
            _exit(written == ssize_t(why.size()) ? kCouldNotDrop : kCouldNotDrop + 1);
        }
        // Memory the scenario changes stays in the child; the parent sees only its files, its
        // printed output and its exit status.
        scenario();
        std::fflush(stdout);
        std::fflush(stderr);
        // _exit: the child must not run the parent's exit handlers (the leak check among them).
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    // The parent's copy of the write end must be closed first, or drain() would never reach end of
    // file.
    close(channel[1]);
    const std::string why = drain(channel[0]);
    close(channel[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCouldNotDrop) {
        whyNot = "as root, and it could not run unprivileged: " + why;
        return false;
    }
    // A failed scenario still returns true, because it did run; the failure is recorded here
    // instead of causing a skip.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the run as uid 65534 failed: "
        << (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                              : "signal " + std::to_string(WTERMSIG(status)))
        << (why.empty() ? "" : " (" + why + ")");
    return true;
}

std::vector<uint8_t> readRgb(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    // The format must be set before PNG_IMAGE_SIZE, which computes the buffer from it: 4 by 2
    // pixels in RGB take 24 bytes. Width and height are assigned only on success.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return rgb;
}

double jsonNumber(const std::string& json, const std::string& key, size_t from) {
    size_t at = json.find("\"" + key + "\":", from);
    if (at == std::string::npos) return -999999;
    // The 3 covers two quotes and the colon. For key x in {"x": 12}, at is 1 and parsing starts at
    // 5; stod skips the space and stops at the brace. It throws if the value is not a number.
    return std::stod(json.substr(at + key.size() + 3));
}

// The directory is fixed at compile time. The result contains a slash, as run() needs, and is not
// checked for existence.
std::string gameBinary() {
    return std::string(PLOMBIRA_BINARY_DIR) + "/plombira";
}
std::string toolBinary() {
    return std::string(PLOMBIRA_BINARY_DIR) + "/plombira-tool";
}
std::string sourceDir() {
    return PLOMBIRA_SOURCE_DIR;
}

}  // namespace testsupport
