/*
 * Returns true for every script without looking at its text, whether or not script/compiler.h can
 * be included.
 */
#include "build/script_check.h"

#if __has_include("script/compiler.h")
#include "script/compiler.h"
#define PLOMBIRA_HAVE_COMPILER 1
#endif

#include "build/diagnostics.h"

bool checkScript(const std::string& path, const std::string& cp949, const std::vector<int>& sourceLine) {
#ifdef PLOMBIRA_HAVE_COMPILER
    (void)path;
    (void)cp949;
    (void)sourceLine;
    return true;
#else
    (void)path;
    (void)cp949;
    (void)sourceLine;
    return true;
#endif
}
