// The game's one door to the content compiler, for --watch: linked into the game program
// only, so no library of the engine depends on the compiler, which itself sits above them.
#include "bake/diagnostics.h"
#include "bake/driver.h"
#include "shell/live_reload.h"

bool bakeContentTree(const std::string& contentDir, const std::string& dataRoot,
                     std::string& messages) {
    std::string* saved = diagnostics.capture;
    messages.clear();
    diagnostics.capture = &messages;
    BuildSummary summary;
    const bool ok = buildContent(contentDir, dataRoot, summary) == 0;
    diagnostics.capture = saved;
    return ok;
}
