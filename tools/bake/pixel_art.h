// Pixel art as text: a palette legend (one character per colour, '.' transparent), character
// grids, and a few painters (gradients, noise, discs, outlines, recolouring, pasting) that
// draw larger pictures from a handful of parameters.  One ".pix" file is a small program
// whose named pictures the other builders refer to as "file.pix:name".
#pragma once

#include <map>
#include <set>
#include <string>

#include "bake/picture.h"

struct PixelArt {
    std::map<std::string, Picture> pictures;
    std::set<std::string> dependencies;  // the program and every file it read
    bool ok = true;                      // false when the program reported an error
};

// Runs (once per build, then cached) the program in `path`.  Errors go to the diagnostics;
// nullptr when the file could not be run at all or reported an error (then for every target
// that uses it, so none is built from a broken program).
const PixelArt* loadPixelArt(const std::string& path);

// A picture reference as manifests write it: "art/x.pix:name" (pixel art) or "art/x.png"
// (the whole PNG), relative to `fromFile`.  Errors are reported against fromFile:line.
bool resolvePicture(const std::string& fromFile, int line, const std::string& reference,
                    Picture& out);

// Forgets cached programs (the tests build several trees in one process).
void clearPixelArtCache();

// A ceiling on the work of each program run from now on, in pixels made or painted (counted
// over the pictures each command names, before and after it); a program that passes it stops
// there with a report.  0, the default, is none: a build trusts its own content to finish.  A
// caller running programs it does not trust, a fuzz target say, sets one so that no input
// keeps it busy for minutes.
void setPixelArtBudget(long pixels);
