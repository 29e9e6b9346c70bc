// A headless scene for interpreter tests: virtual clock, scripted keys, an empty object
// table and a camera inside a large map.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "render/layers.h"
#include "script/interpreter.h"
#include "script/keys.h"
#include "script_text.h"
#include "shell/engine_state.h"
#include "world/camera.h"
#include "world/objects.h"

class InterpreterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Options options;
        options.headless = true;
        platform::configure(options);
        platform::headless::reset();
        resetEngineState();
        scriptState.manualMode = 1;
        scriptState.followObject = -1;
    }
    void TearDown() override {
        platform::headless::reset();
        platform::configure(platform::Options{});
    }

    // Compiles a script from an empty variable table and starts it at its first instruction.
    void load(const std::string& utf8) {
        ASSERT_EQ(compileFresh(utf8, nullptr), 1) << utf8;
        scriptState.pc = 0;
    }
    void pass() { runScriptPass(objects); }
    int32_t& var(const char* name) {
        const int32_t index = findVariable(name);
        EXPECT_GE(index, 0) << name;
        return variableTable.values[index < 0 ? 0 : index];
    }
    // Presses the named keys (input-file names: UP, RETURN, SPACE, ...) and holds them from
    // the next sample on; an empty list lets every key go.
    void press(const std::string& keys) {
        resetKeyState();
        std::string events;
        for (size_t at = 0; at < keys.size();) {
            size_t end = keys.find(' ', at);
            if (end == std::string::npos) end = keys.size();
            if (end > at) events += "0 " + keys.substr(at, end - at) + " down\n";
            at = end + 1;
        }
        std::string error;
        ASSERT_TRUE(platform::headless::parseInputScript("keys", events, error)) << error;
    }
    void atMilliseconds(uint64_t ms) { platform::headless::setNow(ms * 1000); }
};
