#include "bake/script_check.h"

#include <memory>

#include "bake/diagnostics.h"
#include "common/encoding.h"
#include "script/compiler.h"

int sourceLineOf(const std::vector<int>& sourceLine, int converted) {
    return converted >= 1 && size_t(converted) <= sourceLine.size()
               ? sourceLine[size_t(converted - 1)]
               : 0;
}

bool checkScript(const std::string& path, const std::string& cp949,
                 const std::vector<int>& sourceLine, const std::vector<std::string>& before,
                 const std::string& caller) {
    // Compile as the game would reach it: a top-level load starts with no variables, a called
    // project keeps those its callers declared.
    resetScriptProgram();
    clearVariables();
    for (const std::string& script : before) {
        // A listing keeps a caller's faults off the screen: its own build reports them.
        auto quiet = std::make_unique<CompileListing>();
        compileScript(script.c_str(), quiet.get());
    }
    auto listing = std::make_unique<CompileListing>();
    int32_t result = compileScript(cp949.c_str(), listing.get());
    if (result == 1 && !listing->hasError) return true;
    const CompileListing::Error& e = listing->error;
    // The compiler counts lines of the converted text, where comments and blanks are gone.
    const int line = sourceLineOf(sourceLine, e.sourceLine);
    std::string message = e.message ? cp949ToUtf8(e.message) : "the script does not compile";
    std::string text = e.line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (!text.empty()) message += " (" + cp949ToUtf8(text) + ")";
    // In the game a called scene sees its caller's variables, but each script is checked here
    // on its own: the undeclared-variable fault is the one a scene meets, so it names the fix.
    if (!caller.empty()) {
        message += " (with the variables of " + caller + ", which calls this project)";
    } else if (e.message == kFormatErrorMessage) {
        message +=
            "; if it is a caller's variable: no project of the content calls this one with "
            "프로젝트(, so declare the variable here with 변수 (see docs/scripting.md)";
    }
    diagnostics.error(path, line, message);
    return false;
}
