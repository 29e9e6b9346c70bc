// A tab sees no content folder to watch: live reload is a desktop feature.
#include "platform/watch.h"

namespace platform {

bool watchTree(const std::string&, std::string& error) {
    error = "live reload needs the desktop game: a browser cannot watch a folder";
    return false;
}

bool treeChanged() {
    return false;
}

void stopWatching() {}

}  // namespace platform
