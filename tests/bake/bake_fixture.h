// Runs the content compiler's readers on sources a test writes to a scratch directory, with
// their reports kept for the test instead of printed.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "bake/diagnostics.h"
#include "bake/pixel_art.h"
#include "bake/sources.h"
#include "support/support.h"

class BakeTest : public ::testing::Test {
  protected:
    BakeTest() {
        diagnostics.capture = &captured_;
        diagnostics.errorCount = 0;
        clearPixelArtCache();
        beginDependencies();
    }
    ~BakeTest() override {
        diagnostics.capture = nullptr;
        diagnostics.errorCount = 0;
        clearPixelArtCache();
        beginDependencies();
    }

    std::string path(const std::string& name) const { return dir_.file(name); }
    // Writes a source below the scratch directory; its path.
    std::string write(const std::string& name, const std::string& text) const {
        testsupport::writeFile(path(name), text);
        return path(name);
    }
    // What the readers reported so far, one `file:line: message` a line, with the scratch
    // directory left out of the paths.
    std::string reports() const {
        std::string out = captured_, prefix = dir_.path() + "/";
        for (size_t at; (at = out.find(prefix)) != std::string::npos;) out.erase(at, prefix.size());
        return out;
    }
    void clearReports() {
        captured_.clear();
        diagnostics.errorCount = 0;
    }

  private:
    testsupport::TempDir dir_;
    std::string captured_;
};
