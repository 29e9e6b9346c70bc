// Test scripts are written here in UTF-8 and handed to the engine as the code page 949 bytes
// a project carries.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/encoding.h"
#include "script/compiler.h"

inline std::string cp949(const std::string& utf8) {
    std::string out;
    EXPECT_TRUE(utf8ToCp949(utf8, out)) << utf8;
    return out;
}

inline std::vector<int32_t> compiledCode() {
    return std::vector<int32_t>(scriptProgram.code, scriptProgram.code + scriptProgram.codeLength);
}

// Compiles from an empty variable table, as a top-level project load does.
inline int32_t compileFresh(const std::string& utf8, CompileListing* listing) {
    clearVariables();
    return compileScript(cp949(utf8).c_str(), listing);
}
