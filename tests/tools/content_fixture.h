// A small content tree written by a test, built with the real `plombira-tool build`, and the
// outputs read back.
#pragma once

#include <memory>
#include <string>

#include "support/support.h"

struct ContentFixture {
    testsupport::TempDir dir;
    std::string content() const { return dir.file("content"); }
    std::string out() const { return dir.file("out"); }

    // Writes content/<path>.
    void write(const std::string& path, const std::string& text) const {
        testsupport::writeFile(content() + "/" + path, text);
    }
    testsupport::RunResult build() const {
        return testsupport::run({testsupport::toolBinary(), "build", content(), out()});
    }
    // Bytes of out/<path>; empty when missing.
    std::string output(const std::string& path) const {
        std::string p = out() + "/" + path;
        return testsupport::fileExists(p) ? testsupport::readFile(p) : std::string();
    }
    // A legend every fixture shares: r red, g green, w white, k outline, z a near-black that
    // keys out like black.
    void writeLegend() const {
        write("art/legend.txt",
              "r #ff0000\ng #00ff00\nw #ffffff\nk #222034\nz #050105\nh #c8c8c8\n");
    }
};
