// The incremental build driver: finds the sources of a content tree by their extensions,
// rebuilds the targets whose inputs changed and writes their outputs below OUT_DIR.
//
// A state file, OUT_DIR/.plombira-build, remembers for every target the content hash of each
// file it read (manifests, pixel art, legends, pictures, scripts, maps) and of each file it
// wrote.  A target is rebuilt when any of those hashes differs, when an output is missing or
// was changed by hand, or when the builder's revision changes; otherwise it is skipped.
#pragma once

#include <string>

struct BuildSummary {
    int built = 0;
    int upToDate = 0;
    int failed = 0;
    int removed = 0;  // outputs of targets that no longer exist
};

struct BuildOptions {
    // The browser build's data set: every piece of music also as music/NAME.ogg, recorded with
    // this General MIDI soundfont (the browser has no synthesiser).  Empty: the desktop's data
    // set, which holds no recordings.
    std::string recordMusicWith;
};

// 0 when every target is up to date or built without error.
int buildContent(const std::string& contentDir, const std::string& outDir, BuildSummary& summary,
                 const BuildOptions& options = {});
