// The page's program has no content compiler (live reload is a desktop feature), so --watch
// says why it cannot start instead of linking the compiler into the browser.
#include "shell/live_reload.h"

bool bakeContentTree(const std::string&, const std::string&, std::string& messages) {
    messages = "the browser build has no content compiler; --watch needs the desktop game";
    return false;
}
