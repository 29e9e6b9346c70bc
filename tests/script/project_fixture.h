// A data directory of project files built in the test, and the engine's script-side state
// reset around each test, for the project loader and world-command tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "assets/images.h"
#include "assets/sprites.h"
#include "assets/tiles.h"
#include "audio/sound.h"
#include "platform/platform.h"
#include "render/layers.h"
#include "script/compiler.h"
#include "script/interpreter.h"
#include "script/keys.h"
#include "script/project.h"
#include "shell/engine_state.h"
#include "support/project_builder.h"
#include "support/support.h"
#include "world/camera.h"
#include "world/movement.h"
#include "world/objects.h"
#include "world/terrain.h"

namespace testsupport {

class ProjectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Options options;
        options.headless = true;
        options.dataRoot = data_.path();
        platform::configure(options);
        resetAll();
    }
    void TearDown() override {
        resetAll();
        platform::configure(platform::Options{});
    }
    static void resetAll() { resetEngineState(); }

    void writeProject(const std::string& name, const ProjectBuilder& project) {
        writeFile(data_.file("DATA/" + name), project.bytes());
    }
    void writeRaw(const std::string& name, const std::string& bytes) {
        writeFile(data_.file("DATA/" + name), bytes);
    }
    // A project with no assets: the given records and a script written in UTF-8.
    void writeScene(const std::string& name, const std::string& scriptUtf8,
                    std::vector<RecordBytes> records = {}) {
        ProjectBuilder p;
        p.records = std::move(records);
        p.script = scriptText(scriptUtf8);
        writeProject(name, p);
    }
    void passes(int n) {
        for (int i = 0; i < n; ++i) runScriptPass(objects);
    }
    // The value of a declared script variable (the first entry of that name).
    static int32_t variable(const char* name) {
        int32_t index = findVariable(name);
        EXPECT_GE(index, 0) << name;
        return index < 0 ? 0 : variableTable.values[index];
    }

    TempDir data_;
};

}  // namespace testsupport
