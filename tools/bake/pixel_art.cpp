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

std::map<std::string, std::unique_ptr<PixelArt>> cache;
std::vector<std::string> running;  // include chain, to refuse cycles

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
Clip clip(const Picture& p, int x, int y, int w, int h) {
    long x1 = std::min<long>(long(x) + w, p.width), y1 = std::min<long>(long(y) + h, p.height);
    return Clip{std::max(0, x), std::max(0, y), int(std::max<long>(x1, 0)),
                int(std::max<long>(y1, 0))};
}

constexpr long kMaxPicturePixels = 4096L * 4096L;

struct Runner {
    std::string path;
    PixelArt& art;
    std::map<char, Rgba> legend;
    int line = 0;
    bool ok = true;

    void error(const std::string& message) {
        diagnostics.error(path, line, message);
        ok = false;
    }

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
                diagnostics.error(file, n, "legend lines are: CHARACTER #rrggbb [name]");
                ok = false;
                continue;
            }
            legend[w[0][0]] = c;
        }
    }

    // `firstLine` is the source line of the text's first line (loop bodies run again with
    // their own lines, so errors still point at the right line).
    void run(const std::string& text, int firstLine = 1) {
        std::istringstream ss(text);
        std::string l;
        line = firstLine - 1;
        while (std::getline(ss, l)) {
            ++line;
            if (!l.empty() && l.back() == '\r') l.pop_back();
            std::vector<std::string> w = splitWords(l);
            if (w.empty()) continue;
            const std::string& op = w[0];
            if (op == "for") {
                // for NAME... / body / next: the body once per name, with $ standing for it
                if (w.size() < 2) return error("for NAME [NAME ...], then the body, then next");
                int forLine = line;
                std::string body;
                bool closed = false;
                while (std::getline(ss, l)) {
                    ++line;
                    std::vector<std::string> bw = splitWords(l);
                    if (!bw.empty() && bw[0] == "next") {
                        closed = true;
                        break;
                    }
                    if (!bw.empty() && (bw[0] == "for" || bw[0] == "grid")) {
                        error("'" + bw[0] + "' cannot stand inside a for loop");
                        return;
                    }
                    body += l + "\n";
                }
                if (!closed) {
                    line = forLine;
                    return error("for without next");
                }
                int after = line;
                for (size_t i = 1; i < w.size(); ++i) {
                    std::string expanded;
                    for (char c : body) {
                        if (c == '$')
                            expanded += w[i];
                        else
                            expanded += c;
                    }
                    run(expanded, forLine + 1);
                }
                line = after;
                continue;
            }
            if (op == "grid") {
                if (w.size() != 2) {
                    error("grid NAME, then rows, then end");
                    return;
                }
                int startLine = line;
                std::vector<std::string> rows;
                bool closed = false;
                while (std::getline(ss, l)) {
                    ++line;
                    if (!l.empty() && l.back() == '\r') l.pop_back();
                    size_t a = l.find_first_not_of(" \t");
                    std::string t = a == std::string::npos ? "" : l.substr(a);
                    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
                    if (t == "end") {
                        closed = true;
                        break;
                    }
                    rows.push_back(t);
                }
                if (!closed) {
                    line = startLine;
                    error("grid '" + w[1] + "' has no end line");
                    return;
                }
                size_t width = 0;
                for (auto& r : rows) width = std::max(width, r.size());
                Picture p(int(width), int(rows.size()));
                for (size_t y = 0; y < rows.size(); ++y)
                    for (size_t x = 0; x < rows[y].size(); ++x) {
                        char c = rows[y][x];
                        if (c == '.') continue;
                        auto it = legend.find(c);
                        if (it == legend.end()) {
                            int saved = line;
                            line = startLine + 1 + int(y);
                            error(std::string("character '") + c + "' is not in the legend");
                            line = saved;
                            continue;
                        }
                        p.set(int(x), int(y), it->second);
                    }
                art.pictures[w[1]] = std::move(p);
            } else if (op == "legend") {
                if (w.size() != 2) return error("legend FILE");
                readLegend(relativeTo(path, w[1]));
            } else if (op == "key") {
                Rgba c;
                if (w.size() != 3 || w[1].size() != 1 || w[1][0] == '.' || !parseColour(w[2], c))
                    return error("key CHARACTER #rrggbb");
                legend[w[1][0]] = c;
            } else if (op == "include") {
                if (w.size() != 2) return error("include FILE.pix");
                const PixelArt* other = loadPixelArt(relativeTo(path, w[1]));
                if (!other) return error("cannot include " + w[1]);
                for (auto& kv : other->pictures) art.pictures[kv.first] = kv.second;
            } else if (op == "png") {
                if (w.size() != 3) return error("png NAME FILE.png");
                Picture p;
                if (resolvePicture(path, line, w[2], p))
                    art.pictures[w[1]] = std::move(p);
                else
                    ok = false;
            } else if (op == "canvas") {
                int v[2];
                if (!ints(w, 2, 2, v)) return;
                if (v[0] < 1 || v[1] < 1 || v[0] > 4096 || v[1] > 4096)
                    return error("canvas size must be 1 to 4096");
                Picture p(v[0], v[1]);
                if (w.size() > 4) {
                    Rgba c;
                    if (!colour(w[4], c)) return;
                    std::fill(p.pixels.begin(), p.pixels.end(), c);
                }
                art.pictures[w[1]] = std::move(p);
            } else if (op == "copy") {
                if (w.size() != 3) return error("copy NAME SOURCE");
                Picture* src = picture(w[2]);
                if (src) art.pictures[w[1]] = Picture(*src);
            } else if (op == "crop") {
                int v[4];
                if (w.size() != 7 || !ints(w, 3, 4, v)) return error("crop NAME SOURCE X Y W H");
                Picture* src = picture(w[2]);
                if (v[2] < 1 || v[3] < 1 || v[2] > 4096 || v[3] > 4096)
                    return error("crop sizes are 1 to 4096");
                if (src) art.pictures[w[1]] = src->crop(v[0], v[1], v[2], v[3]);
            } else if (op == "paste") {
                int v[2];
                if (w.size() != 5 || !ints(w, 3, 2, v)) return error("paste NAME SOURCE X Y");
                Picture* dst = picture(w[1]);
                Picture* src = picture(w[2]);
                if (!dst || !src) return;
                Picture s = *src;
                for (int y = 0; y < s.height; ++y)
                    for (int x = 0; x < s.width; ++x)
                        if (s.at(x, y).opaque()) dst->set(v[0] + x, v[1] + y, s.at(x, y));
            } else if (op == "tile") {
                int v[4];
                if (w.size() != 7 || !ints(w, 3, 4, v)) return error("tile NAME SOURCE X Y W H");
                Picture* dst = picture(w[1]);
                Picture* src = picture(w[2]);
                if (!dst || !src || src->width < 1 || src->height < 1) return;
                Picture s = *src;
                Clip c = clip(*dst, v[0], v[1], v[2], v[3]);
                for (int y = c.y0; y < c.y1; ++y)
                    for (int x = c.x0; x < c.x1; ++x) {
                        Rgba px = s.at((x - v[0]) % s.width, (y - v[1]) % s.height);
                        if (px.opaque()) dst->set(x, y, px);
                    }
            } else if (op == "pad") {
                // pad NAME N: N transparent pixels around the picture (room for an outline)
                int v[1];
                if (w.size() != 3 || !ints(w, 2, 1, v) || v[0] < 0 || v[0] > 64)
                    return error("pad NAME 0..64");
                Picture* p = picture(w[1]);
                if (!p) return;
                if (long(p->width + 2 * v[0]) * long(p->height + 2 * v[0]) > kMaxPicturePixels)
                    return error("the padded picture would be larger than 4096 x 4096");
                Picture out(p->width + 2 * v[0], p->height + 2 * v[0]);
                for (int y = 0; y < p->height; ++y)
                    for (int x = 0; x < p->width; ++x) out.set(x + v[0], y + v[0], p->at(x, y));
                *p = std::move(out);
            } else if (op == "flip") {
                if (w.size() != 2) return error("flip NAME");
                Picture* p = picture(w[1]);
                if (!p) return;
                for (int y = 0; y < p->height; ++y)
                    std::reverse(p->pixels.begin() + size_t(y) * p->width,
                                 p->pixels.begin() + size_t(y + 1) * p->width);
            } else if (op == "scale") {
                int v[1];
                if (w.size() != 3 || !ints(w, 2, 1, v) || v[0] < 1 || v[0] > 16)
                    return error("scale NAME 1..16");
                Picture* p = picture(w[1]);
                if (!p) return;
                if (long(p->width) * v[0] * long(p->height) * v[0] > kMaxPicturePixels)
                    return error("the scaled picture would be larger than 4096 x 4096");
                Picture out(p->width * v[0], p->height * v[0]);
                for (int y = 0; y < out.height; ++y)
                    for (int x = 0; x < out.width; ++x) out.set(x, y, p->at(x / v[0], y / v[0]));
                *p = std::move(out);
            } else if (op == "recolour") {
                if (w.size() < 4 || w.size() % 2 != 0)
                    return error("recolour NAME FROM TO [FROM TO ...]");
                Picture* p = picture(w[1]);
                if (!p) return;
                std::vector<std::pair<Rgba, Rgba>> map;
                for (size_t i = 2; i + 1 < w.size(); i += 2) {
                    Rgba a, b;
                    if (!colour(w[i], a) || !colour(w[i + 1], b)) return;
                    map.emplace_back(a, b);
                }
                for (Rgba& px : p->pixels)
                    for (auto& m : map)
                        if (px.opaque() && px.r == m.first.r && px.g == m.first.g &&
                            px.b == m.first.b) {
                            px = m.second;
                            break;
                        }
            } else if (op == "outline") {
                if (w.size() != 3) return error("outline NAME COLOUR");
                Picture* p = picture(w[1]);
                Rgba c;
                if (!p || !colour(w[2], c)) return;
                Picture src = *p;
                for (int y = 0; y < p->height; ++y)
                    for (int x = 0; x < p->width; ++x) {
                        if (src.at(x, y).opaque()) continue;
                        if (src.at(x - 1, y).opaque() || src.at(x + 1, y).opaque() ||
                            src.at(x, y - 1).opaque() || src.at(x, y + 1).opaque())
                            p->set(x, y, c);
                    }
            } else if (op == "rect" || op == "disc" || op == "ring") {
                int v[4];
                size_t n = op == "rect" ? 4 : 3;
                if (w.size() != 3 + n || !ints(w, 2, n, v))
                    return error(op +
                                 (op == "rect" ? " NAME X Y W H COLOUR" : " NAME CX CY R COLOUR"));
                Picture* p = picture(w[1]);
                Rgba c;
                if (!p || !colour(w[2 + n], c)) return;
                if (op == "rect") {
                    Clip k = clip(*p, v[0], v[1], v[2], v[3]);
                    for (int y = k.y0; y < k.y1; ++y)
                        for (int x = k.x0; x < k.x1; ++x) p->set(x, y, c);
                } else {
                    long r = std::max(0, v[2]);
                    Clip k = clip(*p, int(v[0] - r), int(v[1] - r), int(2 * r + 1), int(2 * r + 1));
                    for (int y = k.y0; y < k.y1; ++y)
                        for (int x = k.x0; x < k.x1; ++x) {
                            long dx = x - v[0], dy = y - v[1];
                            long d = dx * dx + dy * dy;
                            bool in = d <= r * r + r;
                            bool edge = in && d > (r - 1) * (r - 1) + (r - 1);
                            if (op == "disc" ? in : edge) p->set(x, y, c);
                        }
                }
            } else if (op == "gradient") {
                int v[4];
                if (w.size() != 8 || !ints(w, 2, 4, v))
                    return error("gradient NAME X Y W H TOP BOTTOM");
                Picture* p = picture(w[1]);
                Rgba top, bottom;
                if (!p || !colour(w[6], top) || !colour(w[7], bottom)) return;
                Clip k = clip(*p, v[0], v[1], v[2], v[3]);
                for (int py = k.y0; py < k.y1; ++py) {
                    int level = v[3] > 1 ? int(long(py - v[1]) * 17 / v[3]) : 0;  // 0..16
                    for (int px = k.x0; px < k.x1; ++px) {
                        bool lower = level > kBayer[py & 3][px & 3];
                        p->set(px, py, lower ? bottom : top);
                    }
                }
            } else if (op == "noise") {
                int v[6];
                if (w.size() != 9 || !ints(w, 2, 4, v) || !toInt(w[7], v[4]) || !toInt(w[8], v[5]))
                    return error("noise NAME X Y W H COLOUR PERCENT SEED");
                Picture* p = picture(w[1]);
                Rgba c;
                if (!p || !colour(w[6], c)) return;
                uint32_t state = uint32_t(v[5]) * 2654435761u + 1;
                Clip k = clip(*p, v[0], v[1], v[2], v[3]);
                for (int y = k.y0; y < k.y1; ++y)
                    for (int x = k.x0; x < k.x1; ++x) {
                        state = state * 1664525u + 1013904223u;
                        if (int((state >> 16) % 100) < v[4] && p->at(x, y).opaque())
                            p->set(x, y, c);
                    }
            } else if (op == "text") {
                // text NAME X Y PREFIX STRING [SPACING]: pastes pictures PREFIX + character
                int v[2];
                if (w.size() < 6 || !ints(w, 2, 2, v))
                    return error("text NAME X Y GLYPH-PREFIX STRING [SPACING]");
                int spacing = 1;
                if (w.size() > 6 && !toInt(w[6], spacing))
                    return error("spacing must be a whole number");
                Picture* dst = picture(w[1]);
                if (!dst) return;
                int x = v[0];
                for (char ch : w[5]) {
                    if (ch == '_') {
                        x += 4 + spacing;
                        continue;
                    }
                    Picture* g = picture(w[4] + ch);
                    if (!g) return;
                    Picture glyph = *g;
                    for (int y = 0; y < glyph.height; ++y)
                        for (int i = 0; i < glyph.width; ++i)
                            if (glyph.at(i, y).opaque()) dst->set(x + i, v[1] + y, glyph.at(i, y));
                    x += glyph.width + spacing;
                }
            } else {
                error("unknown command '" + op + "'");
            }
        }
    }
};

}  // namespace

const PixelArt* loadPixelArt(const std::string& path) {
    auto it = cache.find(path);
    if (it != cache.end()) {
        // A cached program still counts, with everything it read, as a dependency of the
        // target asking for it.
        for (const std::string& d : it->second->dependencies) addDependency(d);
        return it->second->ok ? it->second.get() : nullptr;
    }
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
    std::set<std::string> outer = currentDependencies();
    beginDependencies();
    addDependency(path);
    running.push_back(path);
    Runner r{path, *art, {}, 0, true};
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
    size_t colon = reference.rfind(':');
    if (colon != std::string::npos && colon > 0) {
        std::string file = relativeTo(fromFile, reference.substr(0, colon));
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
    std::string file = relativeTo(fromFile, reference);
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

void clearPixelArtCache() {
    cache.clear();
}
