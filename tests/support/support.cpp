/*
 * Runs programs as child processes and hands what they leave behind, such as text, exit codes,
 * files and pixels, to the tests as plain values. run() collects its child's output in files of a
 * TempDir that lives as long as the call. The readers throw nothing for a missing file: readFile
 * gives an empty string and readRgb an empty vector, so a test has to look at the content itself.
 */
#include "support/support.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "plombira-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs the writable buffer of pattern.
    char* made = mkdtemp(pattern.data());
    path_ = made ? made : "";
}

TempDir::~TempDir() {
    std::error_code ec;
    // An empty path means that no directory was made, so there is nothing to remove.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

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
    std::string outPath = scratch.file("out"), errPath = scratch.file("err");
    // Output goes to files rather than pipes, so a child that prints a lot cannot block while the
    // parent sits in waitpid.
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
        execv(args[0], args.data());
        // Reached only when execv fails. _exit skips destructors, so the child does not delete the
        // scratch directory the parent still reads.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by signal 9 gives 137, as in a shell.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    int o = open(outPath.c_str(), O_RDONLY), e = open(errPath.c_str(), O_RDONLY);
    result.out = drain(o);
    result.err = drain(e);
    close(o);
    close(e);
    return result;
}

std::vector<uint8_t> readRgb(const std::string& path, int& width, int& height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    image.format = PNG_FORMAT_RGB;
    // The size follows from the format, so the format has to be set first.
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return {};
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return rgb;
}

double jsonNumber(const std::string& json, const std::string& key, size_t from) {
    size_t at = json.find("\"" + key + "\":", from);
    if (at == std::string::npos) return -999999;
    // The 3 covers two quotes and the colon.
    return std::stod(json.substr(at + key.size() + 3));
}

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
