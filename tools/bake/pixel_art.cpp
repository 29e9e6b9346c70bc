/*
 * Runs pixel-art programs, one command a line, and hands out their named pictures. resolvePicture
 * takes a reference and either reads a PNG or asks loadPixelArt, which returns a cached program or
 * runs it with a new Runner. Runner::run splits a line into words, finds the command in kCommands
 * and calls its handler, which works on the Runner's pictures, legend and line number. The include
 * and png commands lead back into loadPixelArt and resolvePicture, so runs can nest; the cache,
 * the include chain and the budget are globals that nested runs share.
 */
#include "bake/pixel_art.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include "bake/diagnostics.h"
#include "bake/sources.h"

namespace {

// Holds programs that reported errors as well as good ones, so a broken one is not run again for
// the next target. The objects stay at one address, so pointers handed out last until
// clearPixelArtCache.
std::map<std::string, std::unique_ptr<PixelArt>> cache;
std::vector<std::string> running;  // include chain, to refuse cycles
long pixelBudget = 0;              // 0: no ceiling

// Splits a line at white space and drops a trailing comment. After the first word, a '#' word of
// seven characters is kept as a colour, so "rect a 0 0 4 4 #ff0000 # red" gives seven words; any
// other '#' word ends the line.
std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream ss(line);
    std::string w;
    while (ss >> w) {
        if (w[0] == '#' && w.size() != 7) break;  // a comment, not a colour
        if (w[0] == '#' && words.empty()) break;
        words.push_back(w);
    }
    return words;
}

// The whole word must be a number, hence the test on *end. The range check also catches the
// clamped value strtol returns on overflow, and it keeps sums of a few operands inside int. On
// failure out is left alone.
bool toInt(const std::string& s, int& out) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str() || *end != 0 || v < -100000 || v > 100000) return false;
    out = int(v);
    return true;
}

// 4 x 4 ordered dither thresholds, so gradients stay inside the palette.
const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The part of the rectangle (x, y, w, h) that lies inside the picture, so painters never loop
// over space they cannot draw in, however large the numbers an author writes.
struct Clip {
    int x0, y0, x1, y1;  // x1, y1 exclusive
};
// The sums are made in long before they are cut to the picture. In a picture 8 wide, x = -3 and w
// = 10 give x0 = 0 and x1 = 7. A rectangle wholly outside, or one with a negative size, gives an
// end that is not past its start, so loops over it do nothing.
Clip clip(const Picture& p, int x, int y, int w, int h) {
    long x1 = std::min<long>(long(x) + w, p.width), y1 = std::min<long>(long(y) + h, p.height);
    return Clip{std::max(0, x), std::max(0, y), int(std::max<long>(x1, 0)),
                int(std::max<long>(y1, 0))};
}

constexpr long kMaxPicturePixels = 4096L * 4096L;

struct Runner;

// A command's work.  false when the program stops there: after a report, or silently when an
// empty tile source leaves nothing to repeat.
using Handler = bool (*)(Runner&, const std::vector<std::string>& words);

struct Command {
    const char* name;
    Handler run;
    const char* usage;  // the command's form, reported when its operands do not fit it
};

const Command* findCommand(const std::string& name);

// The state of one program while it runs, changed by the handlers. The legend and the count of
// spent pixels belong to this program alone, so an included one starts with an empty legend and a
// count of 0.
struct Runner {
    std::string path;
    PixelArt& art;
    std::map<char, Rgba> legend;
    int line = 0;
    bool ok = true;
    std::istringstream* input = nullptr;  // the text being run, for commands that read lines
    const Command* command = nullptr;     // the command being run
    long spent = 0;                       // pixels counted against the budget
    bool exhausted = false;

    void error(const std::string& message) {
        diagnostics.error(path, line, message);
        ok = false;
    }
    void errorAt(int atLine, const std::string& message) {
        int saved = line;
        line = atLine;
        error(message);
        line = saved;
    }
    bool stop(const std::string& message) {
        error(message);
        return false;
    }
    bool usage() { return stop(command->usage); }

    // false when `pixels` more would pass the budget (reported once; the program then stops).
    bool charge(long pixels) {
        // A budget of 0 or less means no counting. Spending exactly the budget is allowed; once it
        // is passed, later calls fail without a second report, which also ends the remaining
        // passes of a for loop.
        if (pixelBudget <= 0) return true;
        if (exhausted) return false;
        spent += pixels;
        if (spent <= pixelBudget) return true;
        exhausted = true;
        return stop("the program paints more than " + std::to_string(pixelBudget) + " pixels");
    }
    // Charges the pixels of the pictures a command's operands name.
    bool chargeNamed(const std::vector<std::string>& w) {
        // Words that match no picture cost nothing. run calls this before and after a command, so
        // flipping a 10 x 10 picture costs 200, and a picture the command has just made is counted
        // too.
        if (pixelBudget <= 0) return true;
        long area = 0;
        for (size_t i = 1; i < w.size(); ++i) {
            auto it = art.pictures.find(w[i]);
            if (it != art.pictures.end()) area += long(it->second.pixels.size());
        }
        return charge(area);
    }

    // The next line of the text being run, counted; false at its end.
    bool nextLine(std::string& out) {
        // The grid and for commands take their lines from this same stream, so run goes on after
        // the lines they used.
        if (!std::getline(*input, out)) return false;
        ++line;
        return true;
    }

    // One character is a legend entry and anything longer must be #rrggbb. '.' is transparent
    // without a look in the legend, so a rect painted with it erases.
    bool colour(const std::string& word, Rgba& out) {
        if (word.size() == 1) {
            if (word[0] == '.') {
                out = Rgba{};
                return true;
            }
            auto it = legend.find(word[0]);
            if (it == legend.end()) {
                error("colour '" + word + "' is not in the legend");
                return false;
            }
            out = it->second;
            return true;
        }
        if (!parseColour(word, out)) {
            error("'" + word + "' is neither a legend character nor #rrggbb");
            return false;
        }
        return true;
    }

    // The pointer refers into the map and stays valid while other pictures are added; assigning to
    // the same name changes what it shows.
    Picture* picture(const std::string& name) {
        auto it = art.pictures.find(name);
        if (it == art.pictures.end()) {
            error("no picture named '" + name + "'");
            return nullptr;
        }
        return &it->second;
    }

    bool ints(const std::vector<std::string>& w, size_t from, size_t count, int* out) {
        if (w.size() < from + count) {
            error("'" + w[0] + "' needs more operands");
            return false;
        }
        for (size_t i = 0; i < count; ++i)
            if (!toInt(w[from + i], out[i])) {
                error("'" + w[from + i] + "' is not a whole number");
                return false;
            }
        return true;
    }

    void readLegend(const std::string& file) {
        std::string text;
        if (!readSource(file, text)) {
            error("cannot read legend " + file);
            return;
        }
        std::istringstream ss(text);
        std::string l;
        int n = 0;
        while (std::getline(ss, l)) {
            ++n;
            std::vector<std::string> w = splitWords(l);
            if (w.empty()) continue;
            Rgba c;
            if (w.size() < 2 || w[0].size() != 1 || w[0][0] == '.' || !parseColour(w[1], c)) {
                // Reported against the legend file and its own line, which Runner::error cannot
                // do, so ok is cleared by hand. Reading goes on to find further bad lines.
                diagnostics.error(file, n, "legend lines are: CHARACTER #rrggbb [name]");
                ok = false;
                continue;
            }
            legend[w[0][0]] = c;
        }
    }

    // `firstLine` is the source line of the text's first line (loop bodies run again with
    // their own lines, so errors still point at the right line).
    void run(const std::string& text, int firstLine = 1);
};

using Words = std::vector<std::string>;

// Opaque pixels of `src` onto `dst` with its corner at (x, y).  `src` is a copy, so a picture
// may be pasted onto itself.
void pasteOpaque(Picture& dst, const Picture src, int x, int y) {
    for (int j = 0; j < src.height; ++j)
        for (int i = 0; i < src.width; ++i)
            if (src.at(i, j).opaque()) dst.set(x + i, y + j, src.at(i, j));
}

// The body of a for loop: the lines up to `next`, as they are.  false after a report.
bool readLoopBody(Runner& r, int forLine, std::string& body) {
    std::string l;
    while (r.nextLine(l)) {
        Words bw = splitWords(l);
        if (!bw.empty() && bw[0] == "next") return true;
        if (!bw.empty() && (bw[0] == "for" || bw[0] == "grid"))
            return r.stop("'" + bw[0] + "' cannot stand inside a for loop");
        body += l + "\n";
    }
    r.line = forLine;
    return r.stop("for without next");
}

// Replaces every $, inside words too: with the name red, "copy $_b $" becomes "copy red_b red".
std::string substituteName(const std::string& body, const std::string& name) {
    std::string expanded;
    for (char c : body) {
        if (c == '$')
            expanded += name;
        else
            expanded += c;
    }
    return expanded;
}

// for NAME... / body / next: the body once per name, with $ standing for it
bool runFor(Runner& r, const Words& w) {
    if (w.size() < 2) return r.usage();
    int forLine = r.line;
    std::string body;
    if (!readLoopBody(r, forLine, body)) return false;
    int after = r.line;
    for (size_t i = 1; i < w.size(); ++i) r.run(substituteName(body, w[i]), forLine + 1);
    r.line = after;
    return true;
}

// The rows of a grid up to its `end` line, trimmed; false when the text ends first.
bool readGridRows(Runner& r, std::vector<std::string>& rows) {
    std::string l;
    while (r.nextLine(l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        // Rows may be indented because blanks are cut at both ends, so transparent pixels on the
        // left must be written as '.'. An empty line stays as a row, and '#' starts no comment
        // here.
        size_t a = l.find_first_not_of(" \t");
        std::string t = a == std::string::npos ? "" : l.substr(a);
        while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
        if (t == "end") return true;
        rows.push_back(t);
    }
    return false;
}

// A grid as wide as its longest row; characters not in the legend are reported at their row
// and left transparent.
Picture gridPicture(Runner& r, const std::vector<std::string>& rows, int startLine) {
    // Shorter rows stay transparent on the right, since a new Picture starts with clear pixels.
    // The rows "ab" and "abcd" make a picture 4 x 2.
    size_t width = 0;
    for (auto& row : rows) width = std::max(width, row.size());
    Picture p(int(width), int(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x) {
            char c = rows[y][x];
            if (c == '.') continue;
            auto it = r.legend.find(c);
            if (it == r.legend.end()) {
                r.errorAt(startLine + 1 + int(y),
                          std::string("character '") + c + "' is not in the legend");
                continue;
            }
            p.set(int(x), int(y), it->second);
        }
    return p;
}

bool runGrid(Runner& r, const Words& w) {
    if (w.size() != 2) return r.usage();
    int startLine = r.line;
    std::vector<std::string> rows;
    if (!readGridRows(r, rows)) {
        r.line = startLine;
        return r.stop("grid '" + w[1] + "' has no end line");
    }
    r.art.pictures[w[1]] = gridPicture(r, rows, startLine);
    return true;
}

bool runLegend(Runner& r, const Words& w) {
    if (w.size() != 2) return r.usage();
    std::string file;
    if (!relativeTo(r.path, r.line, w[1], file)) return r.ok = false;
    r.readLegend(file);
    return true;
}

bool runKey(Runner& r, const Words& w) {
    Rgba c;
    if (w.size() != 3 || w[1].size() != 1 || w[1][0] == '.' || !parseColour(w[2], c))
        return r.usage();
    r.legend[w[1][0]] = c;
    return true;
}

bool runInclude(Runner& r, const Words& w) {
    if (w.size() != 2) return r.usage();
    std::string file;
    if (!relativeTo(r.path, r.line, w[1], file)) return r.ok = false;
    const PixelArt* other = loadPixelArt(file);
    if (!other) return r.stop("cannot include " + w[1]);
    long area = 0;
    for (auto& kv : other->pictures) area += long(kv.second.pixels.size());
    if (!r.charge(area)) return false;
    // Pictures are copied, so painting on them here leaves the cached program as it was. A name
    // already in use is replaced, and the other program's legend does not come across.
    for (auto& kv : other->pictures) r.art.pictures[kv.first] = kv.second;
    return true;
}

bool runPng(Runner& r, const Words& w) {
    if (w.size() != 3) return r.usage();
    Picture p;
    if (resolvePicture(r.path, r.line, w[2], p))
        r.art.pictures[w[1]] = std::move(p);
    else
        r.ok = false;
    return true;
}

// Its operands are reported one by one, never by the command's form.
bool runCanvas(Runner& r, const Words& w) {
    int v[2];
    if (!r.ints(w, 2, 2, v)) return false;
    if (v[0] < 1 || v[1] < 1 || v[0] > 4096 || v[1] > 4096)
        return r.stop("canvas size must be 1 to 4096");
    if (!r.charge(long(v[0]) * v[1])) return false;
    Picture p(v[0], v[1]);
    if (w.size() > 4) {
        Rgba c;
        if (!r.colour(w[4], c)) return false;
        std::fill(p.pixels.begin(), p.pixels.end(), c);
    }
    r.art.pictures[w[1]] = std::move(p);
    return true;
}

bool runCopy(Runner& r, const Words& w) {
    if (w.size() != 3) return r.usage();
    Picture* src = r.picture(w[2]);
    if (src) r.art.pictures[w[1]] = Picture(*src);
    return true;
}

bool runCrop(Runner& r, const Words& w) {
    int v[4];
    if (w.size() != 7 || !r.ints(w, 3, 4, v)) return r.usage();
    Picture* src = r.picture(w[2]);
    if (v[2] < 1 || v[3] < 1 || v[2] > 4096 || v[3] > 4096)
        return r.stop("crop sizes are 1 to 4096");
    if (src && !r.charge(long(v[2]) * v[3])) return false;
    if (src) r.art.pictures[w[1]] = src->crop(v[0], v[1], v[2], v[3]);
    return true;
}

bool runPaste(Runner& r, const Words& w) {
    int v[2];
    if (w.size() != 5 || !r.ints(w, 3, 2, v)) return r.usage();
    Picture* dst = r.picture(w[1]);
    Picture* src = r.picture(w[2]);
    if (!dst || !src) return false;
    pasteOpaque(*dst, *src, v[0], v[1]);
    return true;
}

bool runTile(Runner& r, const Words& w) {
    int v[4];
    if (w.size() != 7 || !r.ints(w, 3, 4, v)) return r.usage();
    Picture* dst = r.picture(w[1]);
    Picture* src = r.picture(w[2]);
    if (!dst || !src || src->width < 1 || src->height < 1) return false;
    // The copy lets a picture be tiled onto itself without reading back pixels it has just
    // painted.
    Picture s = *src;
    Clip c = clip(*dst, v[0], v[1], v[2], v[3]);
    for (int y = c.y0; y < c.y1; ++y)
        for (int x = c.x0; x < c.x1; ++x) {
            // x starts at max(0, v[0]), so the differences are never negative and % gives a valid
            // index. With X = -3 and a source 8 wide, picture column 0 shows source column 3.
            Rgba px = s.at((x - v[0]) % s.width, (y - v[1]) % s.height);
            if (px.opaque()) dst->set(x, y, px);
        }
    return true;
}

// pad NAME N: N transparent pixels around the picture (room for an outline)
bool runPad(Runner& r, const Words& w) {
    int v[1];
    if (w.size() != 3 || !r.ints(w, 2, 1, v) || v[0] < 0 || v[0] > 64) return r.usage();
    Picture* p = r.picture(w[1]);
    if (!p) return false;
    // The limit is on the area, so one side may pass 4096 when the other is short.
    if (long(p->width + 2 * v[0]) * long(p->height + 2 * v[0]) > kMaxPicturePixels)
        return r.stop("the padded picture would be larger than 4096 x 4096");
    Picture out(p->width + 2 * v[0], p->height + 2 * v[0]);
    if (!r.charge(long(out.pixels.size()))) return false;
    for (int y = 0; y < p->height; ++y)
        for (int x = 0; x < p->width; ++x) out.set(x + v[0], y + v[0], p->at(x, y));
    *p = std::move(out);
    return true;
}

bool runFlip(Runner& r, const Words& w) {
    if (w.size() != 2) return r.usage();
    Picture* p = r.picture(w[1]);
    if (!p) return false;
    for (int y = 0; y < p->height; ++y)
        std::reverse(p->pixels.begin() + size_t(y) * p->width,
                     p->pixels.begin() + size_t(y + 1) * p->width);
    return true;
}

bool runScale(Runner& r, const Words& w) {
    int v[1];
    if (w.size() != 3 || !r.ints(w, 2, 1, v) || v[0] < 1 || v[0] > 16) return r.usage();
    Picture* p = r.picture(w[1]);
    if (!p) return false;
    if (long(p->width) * v[0] * long(p->height) * v[0] > kMaxPicturePixels)
        return r.stop("the scaled picture would be larger than 4096 x 4096");
    Picture out(p->width * v[0], p->height * v[0]);
    if (!r.charge(long(out.pixels.size()))) return false;
    // The division picks the source pixel, so each one becomes a block: with v[0] = 3, output
    // columns 3 to 5 show source column 1.
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.set(x, y, p->at(x / v[0], y / v[0]));
    *p = std::move(out);
    return true;
}

bool runRecolour(Runner& r, const Words& w) {
    if (w.size() < 4 || w.size() % 2 != 0) return r.usage();
    Picture* p = r.picture(w[1]);
    if (!p) return false;
    std::vector<std::pair<Rgba, Rgba>> map;
    for (size_t i = 2; i + 1 < w.size(); i += 2) {
        Rgba a, b;
        if (!r.colour(w[i], a) || !r.colour(w[i + 1], b)) return false;
        map.emplace_back(a, b);
    }
    if (!r.charge(long(p->pixels.size()) * long(map.size()))) return false;
    // The first matching pair ends the search for a pixel, so "recolour a #ff0000 #0000ff #0000ff
    // #ff0000" swaps the two colours instead of turning both red. Alpha is not compared, but
    // transparent pixels are passed over.
    for (Rgba& px : p->pixels)
        for (auto& m : map)
            if (px.opaque() && px.r == m.first.r && px.g == m.first.g && px.b == m.first.b) {
                px = m.second;
                break;
            }
    return true;
}

bool runOutline(Runner& r, const Words& w) {
    if (w.size() != 3) return r.usage();
    Picture* p = r.picture(w[1]);
    Rgba c;
    if (!p || !r.colour(w[2], c)) return false;
    // Neighbours are read from a copy; in the picture itself a new opaque outline pixel would
    // count as part of the shape and spread the outline. Nothing is drawn beyond the picture, so a
    // shape that touches the edge needs pad first.
    Picture src = *p;
    for (int y = 0; y < p->height; ++y)
        for (int x = 0; x < p->width; ++x) {
            if (src.at(x, y).opaque()) continue;
            if (src.at(x - 1, y).opaque() || src.at(x + 1, y).opaque() ||
                src.at(x, y - 1).opaque() || src.at(x, y + 1).opaque())
                p->set(x, y, c);
        }
    return true;
}

bool runRect(Runner& r, const Words& w) {
    int v[4];
    if (w.size() != 7 || !r.ints(w, 2, 4, v)) return r.usage();
    Picture* p = r.picture(w[1]);
    Rgba c;
    if (!p || !r.colour(w[6], c)) return false;
    Clip k = clip(*p, v[0], v[1], v[2], v[3]);
    for (int y = k.y0; y < k.y1; ++y)
        for (int x = k.x0; x < k.x1; ++x) p->set(x, y, c);
    return true;
}

// disc and ring: the pixels within the radius, or only those of its outermost step.
bool runRound(Runner& r, const Words& w) {
    int v[3];
    if (w.size() != 6 || !r.ints(w, 2, 3, v)) return r.usage();
    Picture* p = r.picture(w[1]);
    Rgba c;
    if (!p || !r.colour(w[5], c)) return false;
    const bool filled = w[0] == "disc";
    long radius = std::max(0, v[2]);
    Clip k =
        clip(*p, int(v[0] - radius), int(v[1] - radius), int(2 * radius + 1), int(2 * radius + 1));
    for (int y = k.y0; y < k.y1; ++y)
        for (int x = k.x0; x < k.x1; ++x) {
            long dx = x - v[0], dy = y - v[1];
            long d = dx * dx + dy * dy;
            // The bound is just under (radius + 0.5) squared, which rounds the shape off. For
            // radius 2 it is 6, so the offset (1, 2) with d = 5 is in and (2, 2) with d = 8 is
            // out.
            bool in = d <= radius * radius + radius;
            // The edge is what lies outside the disc one step smaller. For radius 2 that bound is
            // 2, so (1, 1) is left out and (2, 0) is kept.
            bool edge = in && d > (radius - 1) * (radius - 1) + (radius - 1);
            if (filled ? in : edge) p->set(x, y, c);
        }
    return true;
}

bool runGradient(Runner& r, const Words& w) {
    int v[4];
    if (w.size() != 8 || !r.ints(w, 2, 4, v)) return r.usage();
    Picture* p = r.picture(w[1]);
    Rgba top, bottom;
    if (!p || !r.colour(w[6], top) || !r.colour(w[7], bottom)) return false;
    Clip k = clip(*p, v[0], v[1], v[2], v[3]);
    for (int py = k.y0; py < k.y1; ++py) {
        // Level 0 beats no threshold and gives the top colour alone; level 16 beats all of them.
        // With H = 34, row 17 has level 17 * 17 / 34 = 8, which beats thresholds 0 to 7, two in
        // each row of the matrix, so half its pixels take the bottom colour.
        int level = v[3] > 1 ? int(long(py - v[1]) * 17 / v[3]) : 0;  // 0..16
        for (int px = k.x0; px < k.x1; ++px) {
            // The pattern is tied to picture coordinates, not to the rectangle, so the dither of
            // gradients placed side by side lines up.
            bool lower = level > kBayer[py & 3][px & 3];
            p->set(px, py, lower ? bottom : top);
        }
    }
    return true;
}

bool runNoise(Runner& r, const Words& w) {
    int v[6];
    if (w.size() != 9 || !r.ints(w, 2, 4, v) || !toInt(w[7], v[4]) || !toInt(w[8], v[5]))
        return r.usage();
    Picture* p = r.picture(w[1]);
    Rgba c;
    if (!p || !r.colour(w[6], c)) return false;
    uint32_t state = uint32_t(v[5]) * 2654435761u + 1;
    Clip k = clip(*p, v[0], v[1], v[2], v[3]);
    for (int y = k.y0; y < k.y1; ++y)
        for (int x = k.x0; x < k.x1; ++x) {
            // The state moves on for each pixel, painted or not, so transparent pixels do not
            // shift the pattern. With seed 0 the first state here is 1015568748, whose draw is
            // 15496 % 100 = 96, so that pixel needs a PERCENT above 96.
            state = state * 1664525u + 1013904223u;
            if (int((state >> 16) % 100) < v[4] && p->at(x, y).opaque()) p->set(x, y, c);
        }
    return true;
}

// Lays out STRING in the glyphs PREFIX + character from (x, y), pasting them onto `dst` when
// it is given.  The size the text covers comes back in `width` and `height` (no trailing
// spacing), so a label can be sized and a box centred before anything is drawn.
bool layOutText(Runner& r, Picture* dst, int x, int y, const std::string& prefix,
                const std::string& text, int spacing, int& width, int& height) {
    int pen = x, right = x;
    height = 0;
    for (char ch : text) {
        // An underscore stands for a gap, since words are split at blanks and cannot hold one; no
        // glyph is looked up for it.
        if (ch == '_') {
            pen += 4 + spacing;
            continue;
        }
        Picture* glyph = r.picture(prefix + ch);
        // Glyphs are found by prefix and not named as operands, so chargeNamed misses them and
        // they are charged here.
        if (!glyph || !r.charge(long(glyph->pixels.size()))) return false;
        if (dst) pasteOpaque(*dst, *glyph, pen, y);
        // right follows glyphs only, so spacing or underscores at the end add no width. Glyphs 5
        // and 3 wide with spacing 1 end at 5 and 9, so the width is 9.
        right = pen + glyph->width;
        height = std::max(height, glyph->height);
        pen += glyph->width + spacing;
    }
    width = right - x;
    return true;
}

bool spacingOperand(Runner& r, const Words& w, size_t at, int& spacing) {
    spacing = 1;
    if (w.size() > at && !toInt(w[at], spacing)) return r.stop("spacing must be a whole number");
    if (spacing < -16 || spacing > 64) return r.stop("spacing must be -16 to 64");
    return true;
}

// text NAME X Y PREFIX STRING [SPACING]: pastes pictures PREFIX + character
bool runText(Runner& r, const Words& w) {
    int v[2], spacing, width, height;
    if (w.size() < 6 || !r.ints(w, 2, 2, v)) return r.usage();
    if (!spacingOperand(r, w, 6, spacing)) return false;
    Picture* dst = r.picture(w[1]);
    if (!dst) return false;
    return layOutText(r, dst, v[0], v[1], w[4], w[5], spacing, width, height);
}

// label NAME PREFIX STRING [SPACING]: a picture just large enough for the text, with one
// transparent pixel on every side for an outline, so a caption never needs its size worked
// out by hand (and never loses a letter when a glyph grows).
bool runLabel(Runner& r, const Words& w) {
    int spacing, width, height;
    if (w.size() < 4 || w.size() > 5) return r.usage();
    if (!spacingOperand(r, w, 4, spacing)) return false;
    // This first pass only measures; the second repeats it at (1, 1) on a picture with room for
    // the border. Text of 9 x 7 gives a label of 11 x 9.
    if (!layOutText(r, nullptr, 0, 0, w[2], w[3], spacing, width, height)) return false;
    // Text made of underscores alone gets here with a size of 0 x 0.
    if (width < 1 || height < 1) return r.stop("the label has no glyph to show");
    Picture p(width + 2, height + 2);
    if (!r.charge(long(p.pixels.size()))) return false;
    layOutText(r, &p, 1, 1, w[2], w[3], spacing, width, height);
    r.art.pictures[w[1]] = std::move(p);
    return true;
}

// centre NAME SOURCE X Y W H: pastes SOURCE so that its middle is the middle of the box
// (an odd leftover pixel goes to the right and bottom).  Boxed text and banners use it.
bool runCentre(Runner& r, const Words& w) {
    int v[4];
    if (w.size() != 7 || !r.ints(w, 3, 4, v)) return r.usage();
    Picture* dst = r.picture(w[1]);
    Picture* src = r.picture(w[2]);
    if (!dst || !src) return false;
    if (!r.charge(long(src->pixels.size()))) return false;
    // A box 10 wide and a source 7 wide leave 3 / 2 = 1 pixel on the left and 2 on the right. A
    // source larger than the box is not cut to it, only at the edge of the picture.
    pasteOpaque(*dst, *src, v[0] + (v[2] - src->width) / 2, v[1] + (v[3] - src->height) / 2);
    return true;
}

// Commands are found here by exact name, so a new one needs a handler and a row. disc and ring
// share runRound, which tells them apart by w[0].
const Command kCommands[] = {
    {"for", runFor, "for NAME [NAME ...], then the body, then next"},
    {"grid", runGrid, "grid NAME, then rows, then end"},
    {"legend", runLegend, "legend FILE"},
    {"key", runKey, "key CHARACTER #rrggbb"},
    {"include", runInclude, "include FILE.pix"},
    {"png", runPng, "png NAME FILE.png"},
    {"canvas", runCanvas, "canvas NAME WIDTH HEIGHT [COLOUR]"},
    {"copy", runCopy, "copy NAME SOURCE"},
    {"crop", runCrop, "crop NAME SOURCE X Y W H"},
    {"paste", runPaste, "paste NAME SOURCE X Y"},
    {"tile", runTile, "tile NAME SOURCE X Y W H"},
    {"pad", runPad, "pad NAME 0..64"},
    {"flip", runFlip, "flip NAME"},
    {"scale", runScale, "scale NAME 1..16"},
    {"recolour", runRecolour, "recolour NAME FROM TO [FROM TO ...]"},
    {"outline", runOutline, "outline NAME COLOUR"},
    {"rect", runRect, "rect NAME X Y W H COLOUR"},
    {"disc", runRound, "disc NAME CX CY R COLOUR"},
    {"ring", runRound, "ring NAME CX CY R COLOUR"},
    {"gradient", runGradient, "gradient NAME X Y W H TOP BOTTOM"},
    {"noise", runNoise, "noise NAME X Y W H COLOUR PERCENT SEED"},
    {"text", runText, "text NAME X Y GLYPH-PREFIX STRING [SPACING]"},
    {"label", runLabel, "label NAME GLYPH-PREFIX STRING [SPACING]"},
    {"centre", runCentre, "centre NAME SOURCE X Y W H"},
};

const Command* findCommand(const std::string& name) {
    for (const Command& c : kCommands)
        if (name == c.name) return &c;
    return nullptr;
}

// runFor calls this again from inside a run, so the outer input and command are saved and put
// back, while line is left for the caller to restore.
void Runner::run(const std::string& text, int firstLine) {
    std::istringstream ss(text);
    std::istringstream* outerInput = input;
    input = &ss;
    line = firstLine - 1;
    std::string l;
    while (nextLine(l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        Words w = splitWords(l);
        if (w.empty()) continue;
        const Command* c = findCommand(w[0]);
        if (!c) {
            error("unknown command '" + w[0] + "'");
            continue;
        }
        if (!chargeNamed(w)) break;
        const Command* outerCommand = command;
        command = c;
        bool goOn = c->run(*this, w);
        command = outerCommand;
        if (!goOn || !chargeNamed(w)) break;
    }
    input = outerInput;
}

}  // namespace

const PixelArt* loadPixelArt(const std::string& path) {
    auto it = cache.find(path);
    if (it != cache.end()) {
        // A cached program still counts, with everything it read, as a dependency of the
        // target asking for it.
        for (const std::string& d : it->second->dependencies) addDependency(d);
        return it->second->ok ? it->second.get() : nullptr;
    }
    // A program enters the cache only after it has ended, so a file that is still running misses
    // the lookup above and is found in the include chain instead.
    if (std::find(running.begin(), running.end(), path) != running.end()) {
        diagnostics.error(path, 0, "includes itself");
        return nullptr;
    }
    std::string text;
    if (!readSource(path, text)) {
        diagnostics.error(path, 0, "cannot read pixel art");
        return nullptr;
    }
    auto art = std::make_unique<PixelArt>();
    // An include loads one program in the middle of another, so the dependencies gathered so far
    // are set aside, this program's are gathered alone, and both sets are added together again
    // below.
    std::set<std::string> outer = currentDependencies();
    beginDependencies();
    addDependency(path);
    running.push_back(path);
    Runner r{path, *art, {}, 0, true};
    // Comparing this count afterwards catches errors that went straight to diagnostics, such as
    // those from resolvePicture, and not through Runner::error.
    int errorsBefore = diagnostics.errorCount;
    r.run(text);
    running.pop_back();
    art->ok = r.ok && diagnostics.errorCount == errorsBefore;
    art->dependencies = currentDependencies();
    beginDependencies();
    for (const std::string& d : outer) addDependency(d);
    for (const std::string& d : art->dependencies) addDependency(d);
    const PixelArt* result = art->ok ? art.get() : nullptr;
    cache[path] = std::move(art);
    return result;
}

bool resolvePicture(const std::string& fromFile, int line, const std::string& reference,
                    Picture& out) {
    // The last colon divides file from name, so "art/x.pix:hero" gives art/x.pix and hero. A
    // reference without a colon is read as a PNG.
    size_t colon = reference.rfind(':');
    if (colon != std::string::npos && colon > 0) {
        std::string file;
        if (!relativeTo(fromFile, line, reference.substr(0, colon), file)) return false;
        std::string name = reference.substr(colon + 1);
        const PixelArt* art = loadPixelArt(file);
        if (!art) {
            diagnostics.error(fromFile, line, "cannot use " + file);
            return false;
        }
        auto it = art->pictures.find(name);
        if (it == art->pictures.end()) {
            diagnostics.error(fromFile, line, "no picture '" + name + "' in " + file);
            return false;
        }
        out = it->second;
        return true;
    }
    std::string file;
    if (!relativeTo(fromFile, line, reference, file)) return false;
    std::string bytes;
    if (!readSource(file, bytes)) {
        diagnostics.error(fromFile, line, "cannot read " + file);
        return false;
    }
    std::string error;
    if (!readPng(file, out, error)) {
        diagnostics.error(file, 0, error);
        return false;
    }
    return true;
}

// Destroys the objects that pointers from loadPixelArt refer to, so callers must drop those first.
// The next request runs a program afresh.
void clearPixelArtCache() {
    cache.clear();
}

// Programs already cached are not run again, so set this before the first load or clear the cache
// as well.
void setPixelArtBudget(long pixels) {
    pixelBudget = pixels;
}
