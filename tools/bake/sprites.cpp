#include "bake/sprites.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "bake/binary.h"
#include "bake/diagnostics.h"
#include "bake/pcx.h"
#include "bake/pixel_art.h"
#include "bake/sources.h"

namespace {

constexpr int kMaxFrames = 1000;
constexpr int kMaxSteps = 1000;
constexpr int kMaxActions = 100;

struct Frame {
    std::string name;
    Picture picture;
    int anchorX = 0, anchorY = 0;
    int left = 0, top = 0;  // place in the sheet (image sets)
    int line = 0;           // where the manifest names it
};

bool anchorFor(const std::string& style, const Picture& p, int& ax, int& ay) {
    if (style == "bottom") {
        // The owner stands on its lowest opaque row: margins below the feet do not lift it.
        ax = p.width / 2;
        ay = p.height - 1;
        while (ay > 0) {
            bool any = false;
            for (int x = 0; x < p.width && !any; ++x) any = !keysToBlack(p.at(x, ay));
            if (any) break;
            --ay;
        }
    } else if (style == "centre") {
        ax = p.width / 2;
        ay = p.height / 2;
    } else if (style == "top-left") {
        ax = ay = 0;
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::vector<uint8_t> frameMask(const Picture& frame, int& maskWidth, int& maskHeight) {
    maskWidth = (frame.width + 3) / 4;
    maskHeight = (frame.height + 3) / 4;
    std::vector<uint8_t> mask(size_t(maskWidth) * size_t(maskHeight), 0);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            if (!keysToBlack(frame.at(x, y))) mask[size_t(y / 4) * maskWidth + size_t(x / 4)] = 1;
    return mask;
}

bool encodeRunLengthFrame(const Picture& frame, std::string& out) {
    appendU16(out, uint16_t(frame.height));
    for (int y = 0; y < frame.height; ++y) {
        std::string row;
        int segments = 0;
        int previousEnd = 0;  // in pixels
        int x = 0;
        while (x < frame.width) {
            if (keysToBlack(frame.at(x, y))) {
                ++x;
                continue;
            }
            int start = x;
            while (x < frame.width && !keysToBlack(frame.at(x, y))) ++x;
            if (++segments > 255) return false;
            appendU16(row, uint16_t((start - previousEnd) * 2));
            appendU16(row, uint16_t((x - start) * 2));
            for (int i = start; i < x; ++i) appendU16(row, pixel565(frame.at(i, y)));
            previousEnd = x;
        }
        out += char(segments);
        out += row;
    }
    return true;
}

namespace {

struct Step {
    int frame, dx, dy;
};

// A sprite-set manifest as read: the set's names and kind, its frames and its actions.
struct SetSource {
    std::string file, image, defaultAnchor = "bottom";
    std::string imageKind;  // "bmp" or "img": how the engine loads an image set's sheet
    int kind = 1;
    std::vector<Frame> frames;
    std::map<std::string, int> byName;  // frame name -> index in `frames`
    std::vector<Step> steps;
    std::map<int, std::pair<int, int>> actions;  // number -> (length, first)
};

// One action of the manifest: its number, the text standing for $ in its frame names, and
// its list of steps.
struct ActionEntry {
    int number;
    std::string substitute;
    const JsonValue* steps;
};

bool fitsAFrame(const Picture& p) {
    return p.width >= 1 && p.height >= 1 && p.width <= 640 && p.height <= 480;
}

void addFrame(SetSource& set, Frame f) {
    set.byName[f.name] = int(set.frames.size());
    set.frames.push_back(std::move(f));
}

// "file", "kind", the default "anchor" and, for image sets, the "image" holding the sheet.
void readSetHeader(ManifestReader& m, const JsonValue& root, SetSource& set) {
    m.getString(root, "file", set.file);
    m.getInt(root, "kind", set.kind, 0, 2);
    if (m.getString(root, "anchor", set.defaultAnchor, false)) {
        Picture probe(1, 1);
        int ax, ay;
        if (!anchorFor(set.defaultAnchor, probe, ax, ay))
            m.error(*root.find("anchor"), "anchor must be \"bottom\", \"centre\" or \"top-left\"");
    }
    if (!set.file.empty() && (!validDataName(set.file) || set.file.find('.') == std::string::npos))
        m.error(*root.find("file"),
                "\"file\" must be a name like NAME.SPR of at most 13 characters");
    // The engine loads an image set's sheet by the extension of its name: "bmp" reads
    // NAME.HDR, "img" the raw file itself; any other name would leave the set without frames.
    if (set.kind == 0 && m.getString(root, "image", set.image)) {
        const std::string& image = set.image;
        size_t dot = image.find('.');
        for (size_t i = dot + 1; dot != std::string::npos && i < image.size() && i < dot + 4; ++i)
            set.imageKind += char(std::tolower((unsigned char)image[i]));
        if (!validDataName(image) || (set.imageKind != "bmp" && set.imageKind != "img"))
            m.error(*root.find("image"),
                    "\"image\" must be NAME.BMP or NAME.img, at most 13 characters");
    }
}

// "rect": [x, y, width, height] cuts the frame from a larger picture.
bool cropToRect(ManifestReader& m, const JsonValue& rect, Picture& picture) {
    int r[4] = {0, 0, 0, 0};
    if (!rect.isArray() || rect.items.size() != 4) {
        m.error(rect, "\"rect\" is [x, y, width, height]");
        return false;
    }
    bool good = true;
    for (int i = 0; i < 4; ++i) good = m.toInt(rect.items[size_t(i)], r[i], 0, 8192) && good;
    if (!good) return false;
    if (r[2] < 1 || r[3] < 1 || r[0] + r[2] > picture.width || r[1] + r[3] > picture.height) {
        m.error(rect, "\"rect\" lies outside the picture");
        return false;
    }
    picture = picture.crop(r[0], r[1], r[2], r[3]);
    return true;
}

// A frame's anchor: [x, y], a style, or the set's default style.  A mistyped coordinate is
// reported but keeps the frame.
bool placeAnchor(ManifestReader& m, const JsonValue& v, const JsonValue* anchorValue,
                 const std::string& defaultAnchor, Frame& f) {
    std::string anchorStyle = defaultAnchor;
    if (anchorValue && anchorValue->isString()) anchorStyle = anchorValue->text;
    if (anchorValue && anchorValue->isArray() && anchorValue->items.size() == 2) {
        m.toInt(anchorValue->items[0], f.anchorX, -1000, 1000);
        m.toInt(anchorValue->items[1], f.anchorY, -1000, 1000);
    } else if (!anchorFor(anchorStyle, f.picture, f.anchorX, f.anchorY)) {
        m.error(anchorValue ? *anchorValue : v,
                "anchor must be \"bottom\", \"centre\", \"top-left\" or [x, y]");
        return false;
    }
    return true;
}

// One member of "frames": a picture reference, or {"picture", "rect", "anchor"}.  false after
// a report.
bool readFrame(ManifestReader& m, const std::string& path, const std::string& name,
               const JsonValue& v, const std::string& defaultAnchor, Frame& f) {
    f.name = name;
    f.line = v.line;
    std::string reference;
    const JsonValue* anchorValue = nullptr;
    const JsonValue* rect = nullptr;
    if (v.isString()) {
        reference = v.text;
    } else if (v.isObject()) {
        m.getString(v, "picture", reference);
        anchorValue = v.find("anchor");
        rect = v.find("rect");
    } else {
        m.error(v, "frame '" + name + "' must be a picture reference or an object");
        return false;
    }
    if (reference.empty() || !resolvePicture(path, v.line, reference, f.picture)) {
        m.ok = false;
        return false;
    }
    if (rect && !cropToRect(m, *rect, f.picture)) return false;
    if (!fitsAFrame(f.picture)) {
        m.error(v, "frame '" + name + "' must be 1x1 to 640x480 pixels");
        return false;
    }
    return placeAnchor(m, v, anchorValue, defaultAnchor, f);
}

void readFrames(ManifestReader& m, const std::string& path, const JsonValue& frames,
                SetSource& set) {
    for (const auto& [name, v] : frames.members) {
        if (set.byName.count(name)) {
            m.error(v, "frame '" + name + "' is given twice");
            continue;
        }
        Frame f;
        if (readFrame(m, path, name, v, set.defaultAnchor, f)) addFrame(set, std::move(f));
    }
}

// One "file.pix:prefix*": every picture of the program whose name starts with the prefix, in
// name order, each a frame of that name with the set's anchor.
void includeFrames(ManifestReader& m, const std::string& path, const JsonValue& inc,
                   SetSource& set) {
    size_t colon = inc.text.rfind(':');
    if (!inc.isString() || colon == std::string::npos || inc.text.back() != '*') {
        m.error(inc, "an include is \"file.pix:prefix*\"");
        return;
    }
    std::string prefix = inc.text.substr(colon + 1, inc.text.size() - colon - 2);
    std::string program = relativeTo(path, inc.text.substr(0, colon));
    const PixelArt* art = loadPixelArt(program);
    if (!art) {
        m.error(inc, "cannot use " + program);
        return;
    }
    int matched = 0;
    for (const auto& [name, picture] : art->pictures) {
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        ++matched;
        if (set.byName.count(name)) {
            m.error(inc, "frame '" + name + "' is given twice");
            continue;
        }
        Frame f;
        f.name = name;
        f.line = inc.line;
        f.picture = picture;
        if (!fitsAFrame(f.picture)) {
            m.error(inc, "frame '" + name + "' must be 1x1 to 640x480 pixels");
            continue;
        }
        anchorFor(set.defaultAnchor, f.picture, f.anchorX, f.anchorY);
        addFrame(set, std::move(f));
    }
    if (matched == 0) m.error(inc, "no picture matches " + inc.text);
}

void readIncludes(ManifestReader& m, const std::string& path, const JsonValue& root,
                  SetSource& set) {
    const JsonValue* include = root.find("include");
    if (!include) return;
    if (!include->isArray()) {
        m.error(*include, "\"include\" is a list of \"file.pix:prefix*\"");
        return;
    }
    for (const JsonValue& inc : include->items) includeFrames(m, path, inc, set);
}

std::vector<std::string> readSubstitutes(ManifestReader& m, const JsonValue& root) {
    std::vector<std::string> substitutes;
    if (const JsonValue* sub = root.find("substitute")) {
        if (!sub->isArray())
            m.error(*sub, "\"substitute\" is a list of texts");
        else
            for (const JsonValue& v : sub->items) substitutes.push_back(v.text);
    }
    return substitutes;
}

// The numbers of an action key, every one read even after a bad one; false when one is not
// an action number.
bool actionNumbers(const std::string& key, std::vector<long>& numbers) {
    std::istringstream ks(key);
    std::string word;
    bool good = true;
    while (ks >> word) {
        char* end = nullptr;
        long number = std::strtol(word.c_str(), &end, 10);
        if (*end != 0 || number < 0 || number >= kMaxActions) good = false;
        numbers.push_back(number);
    }
    return good;
}

// An action key is one number, or one number per "substitute" text: the same steps then
// make each of those actions, with $ in frame names replaced by that action's text.
std::vector<ActionEntry> expandActionKeys(ManifestReader& m, const JsonValue& actions,
                                          const std::vector<std::string>& substitutes) {
    std::vector<ActionEntry> expanded;
    for (const auto& [key, v] : actions.members) {
        std::vector<long> numbers;
        bool good = actionNumbers(key, numbers);
        if (!good || numbers.empty() ||
            (numbers.size() > 1 && numbers.size() != substitutes.size())) {
            m.error(v, "action \"" + key +
                           "\" must be a number from 0 to 99, or one per \"substitute\" text");
            continue;
        }
        for (size_t i = 0; i < numbers.size(); ++i)
            expanded.push_back(
                {int(numbers[i]), numbers.size() > 1 ? substitutes[i] : std::string(), &v});
    }
    return expanded;
}

// A step is a frame name or {"frame", "dx", "dy"}; the offset defaults to the frame's anchor.
void readStep(ManifestReader& m, const JsonValue& s, const std::string& substitute,
              SetSource& set) {
    std::string frameName;
    const JsonValue* dx = nullptr;
    const JsonValue* dy = nullptr;
    if (s.isString()) {
        frameName = s.text;
    } else if (s.isObject()) {
        m.getString(s, "frame", frameName);
        dx = s.find("dx");
        dy = s.find("dy");
    } else {
        m.error(s, "a step is a frame name or {\"frame\", \"dx\", \"dy\"}");
        return;
    }
    // From left to right past each replacement: a substitute may hold a '$' of its own.
    for (size_t at = 0; (at = frameName.find('$', at)) != std::string::npos;
         at += substitute.size())
        frameName.replace(at, 1, substitute);
    auto it = set.byName.find(frameName);
    if (it == set.byName.end()) {
        if (!frameName.empty()) m.error(s, "no frame named '" + frameName + "'");
        return;
    }
    const Frame& f = set.frames[size_t(it->second)];
    Step st{it->second, -f.anchorX, -f.anchorY};
    if (dx) m.toInt(*dx, st.dx, -10000, 10000);
    if (dy) m.toInt(*dy, st.dy, -10000, 10000);
    set.steps.push_back(st);
}

void readAction(ManifestReader& m, const ActionEntry& a, SetSource& set) {
    const JsonValue& v = *a.steps;
    std::string key = std::to_string(a.number);
    if (set.actions.count(a.number)) {
        m.error(v, "action " + key + " is given twice");
        return;
    }
    if (!v.isArray() || v.items.empty()) {
        m.error(v, "action " + key + " needs a list of at least one step");
        return;
    }
    int first = int(set.steps.size());
    for (const JsonValue& s : v.items) readStep(m, s, a.substitute, set);
    set.actions[a.number] = {int(set.steps.size()) - first, first};
}

// Image sets: the frames packed into one sheet, row by row.  false after a report when a
// .HDR sheet would be too tall.
bool packSheet(ManifestReader& m, const JsonValue& frames, SetSource& set, Picture& sheet) {
    int sheetWidth = 640;
    for (const Frame& f : set.frames) sheetWidth = std::max(sheetWidth, f.picture.width);
    int x = 0, y = 0, rowHeight = 0;
    for (Frame& f : set.frames) {
        if (x + f.picture.width > sheetWidth) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        f.left = x;
        f.top = y;
        x += f.picture.width;
        rowHeight = std::max(rowHeight, f.picture.height);
    }
    if (set.imageKind == "bmp" && y + rowHeight > kMaxHdrSide) {
        m.error(frames, "the frames need a sheet " + std::to_string(y + rowHeight) +
                            " pixels tall; a .HDR picture holds " + std::to_string(kMaxHdrSide));
        return false;
    }
    sheet = Picture(sheetWidth, std::max(1, y + rowHeight));
    for (const Frame& f : set.frames)
        for (int j = 0; j < f.picture.height; ++j)
            for (int i = 0; i < f.picture.width; ++i)
                sheet.set(f.left + i, f.top + j, f.picture.at(i, j));
    return true;
}

// The .SPR file: kind, sheet name, frame rectangles and sizes, and for run-length sets the
// coded frames.  false after a report when a frame cannot be coded.
bool encodeSpr(const std::string& path, const SetSource& set, std::string& spr) {
    appendI32(spr, set.kind);
    appendName(spr, set.kind == 0 ? set.image : std::string(), 14);
    appendI32(spr, int(set.frames.size()));
    for (const Frame& f : set.frames) {
        appendI32(spr, f.left);
        appendI32(spr, f.top);
        appendI32(spr, f.left + f.picture.width);
        appendI32(spr, f.top + f.picture.height);
    }
    for (const Frame& f : set.frames) appendI32(spr, f.picture.width);
    for (const Frame& f : set.frames) appendI32(spr, f.picture.height);
    if (set.kind == 0) return true;
    std::string data;
    std::vector<int> offsets;
    for (const Frame& f : set.frames) {
        offsets.push_back(int(data.size()));
        if (!encodeRunLengthFrame(f.picture, data)) {
            diagnostics.error(path, f.line,
                              "frame '" + f.name + "' has a row of more than 255 opaque runs");
            return false;
        }
    }
    appendI32(spr, int(data.size()));
    for (int o : offsets) appendI32(spr, o);
    spr += data;
    return true;
}

// The .ANI file: every step, then (length, first step) per action number up to the highest;
// an action the set does not use is empty.
std::string encodeAni(const SetSource& set) {
    std::string ani;
    appendI32(ani, int(set.steps.size()));
    appendI32(ani, 0);
    appendI32(ani, 0);
    for (const Step& s : set.steps) {
        appendI32(ani, s.frame);
        appendI32(ani, s.dx);
        appendI32(ani, s.dy);
    }
    int actionCount = set.actions.empty() ? 0 : set.actions.rbegin()->first + 1;
    appendI32(ani, actionCount);
    for (int a = 0; a < actionCount; ++a) {
        auto it = set.actions.find(a);
        appendI32(ani, it == set.actions.end() ? 0 : it->second.first);
        appendI32(ani, it == set.actions.end() ? 0 : it->second.second);
    }
    return ani;
}

// The .CBM file: each frame's collision mask.
std::string encodeCbm(const SetSource& set) {
    std::string cbm;
    for (const Frame& f : set.frames) {
        int mw, mh;
        std::vector<uint8_t> mask = frameMask(f.picture, mw, mh);
        appendI32(cbm, mw);
        appendI32(cbm, mh);
        cbm.append(reinterpret_cast<const char*>(mask.data()), mask.size());
    }
    return cbm;
}

bool writeSpriteSet(ManifestReader& m, const JsonValue& frames, SetSource& set, Outputs& outputs) {
    Picture sheet;
    if (set.kind == 0 && !packSheet(m, frames, set, sheet)) return false;
    std::string spr;
    if (!encodeSpr(m.path, set, spr)) return false;
    std::string base = set.file.substr(0, set.file.find('.'));
    outputs.push_back({"DATA/" + set.file, spr});
    outputs.push_back({"DATA/" + base + ".ANI", encodeAni(set)});
    outputs.push_back({"DATA/" + base + ".CBM", encodeCbm(set)});
    if (set.kind == 0 && set.imageKind == "bmp")
        outputs.push_back(
            {"DATA/" + set.image.substr(0, set.image.find('.')) + ".HDR", encodeHdr(sheet)});
    else if (set.kind == 0)
        outputs.push_back({"DATA/" + set.image, encodeRawImage(sheet)});
    return true;
}

}  // namespace

bool buildSpriteSet(const std::string& path, Outputs& outputs) {
    JsonValue root;
    if (!readJsonFile(path, root)) return false;
    ManifestReader m{path};
    if (!root.isObject()) {
        m.error(root, "a sprite set manifest is a JSON object");
        return false;
    }
    SetSource set;
    readSetHeader(m, root, set);
    const JsonValue* frames = m.member(root, "frames");
    const JsonValue* actions = m.member(root, "actions");
    if (!m.ok) return false;
    if (!frames->isObject()) {
        m.error(*frames, "\"frames\" maps frame names to pictures");
        return false;
    }
    readFrames(m, path, *frames, set);
    readIncludes(m, path, root, set);
    if (set.frames.size() > size_t(kMaxFrames)) m.error(*frames, "more than 1000 frames");
    std::vector<std::string> substitutes = readSubstitutes(m, root);
    if (!actions->isObject()) {
        m.error(*actions, "\"actions\" maps action numbers to step lists");
        return false;
    }
    for (const ActionEntry& a : expandActionKeys(m, *actions, substitutes)) readAction(m, a, set);
    if (set.steps.size() > size_t(kMaxSteps)) m.error(*actions, "more than 1000 steps in all");
    if (!m.ok) return false;
    return writeSpriteSet(m, *frames, set, outputs);
}
