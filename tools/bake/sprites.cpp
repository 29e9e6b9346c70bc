#include "bake/sprites.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <tuple>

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

bool buildSpriteSet(const std::string& path, Outputs& outputs) {
    JsonValue root;
    if (!readJsonFile(path, root)) return false;
    ManifestReader m{path};
    if (!root.isObject()) {
        m.error(root, "a sprite set manifest is a JSON object");
        return false;
    }
    std::string file, image, defaultAnchor = "bottom";
    int kind = 1;
    m.getString(root, "file", file);
    m.getInt(root, "kind", kind, 0, 2);
    if (m.getString(root, "anchor", defaultAnchor, false)) {
        Picture probe(1, 1);
        int ax, ay;
        if (!anchorFor(defaultAnchor, probe, ax, ay))
            m.error(*root.find("anchor"), "anchor must be \"bottom\", \"centre\" or \"top-left\"");
    }
    if (!file.empty() && (!validDataName(file) || file.find('.') == std::string::npos))
        m.error(*root.find("file"),
                "\"file\" must be a name like NAME.SPR of at most 13 characters");
    // The engine loads an image set's sheet by the extension of its name: "bmp" reads
    // NAME.HDR, "img" the raw file itself; any other name would leave the set without frames.
    std::string imageKind;
    if (kind == 0 && m.getString(root, "image", image)) {
        size_t dot = image.find('.');
        for (size_t i = dot + 1; dot != std::string::npos && i < image.size() && i < dot + 4; ++i)
            imageKind += char(std::tolower((unsigned char)image[i]));
        if (!validDataName(image) || (imageKind != "bmp" && imageKind != "img"))
            m.error(*root.find("image"),
                    "\"image\" must be NAME.BMP or NAME.img, at most 13 characters");
    }
    const JsonValue* frames = m.member(root, "frames");
    const JsonValue* actions = m.member(root, "actions");
    if (!m.ok) return false;

    std::vector<Frame> list;
    std::map<std::string, int> byName;
    if (!frames->isObject()) {
        m.error(*frames, "\"frames\" maps frame names to pictures");
        return false;
    }
    for (const auto& [name, v] : frames->members) {
        if (byName.count(name)) {
            m.error(v, "frame '" + name + "' is given twice");
            continue;
        }
        Frame f;
        f.name = name;
        f.line = v.line;
        std::string reference, anchorStyle = defaultAnchor;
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
            continue;
        }
        if (reference.empty() || !resolvePicture(path, v.line, reference, f.picture)) {
            m.ok = false;
            continue;
        }
        if (rect) {
            int r[4] = {0, 0, 0, 0};
            if (!rect->isArray() || rect->items.size() != 4) {
                m.error(*rect, "\"rect\" is [x, y, width, height]");
                continue;
            }
            bool good = true;
            for (int i = 0; i < 4; ++i)
                good = m.toInt(rect->items[size_t(i)], r[i], 0, 8192) && good;
            if (!good) continue;
            if (r[2] < 1 || r[3] < 1 || r[0] + r[2] > f.picture.width ||
                r[1] + r[3] > f.picture.height) {
                m.error(*rect, "\"rect\" lies outside the picture");
                continue;
            }
            f.picture = f.picture.crop(r[0], r[1], r[2], r[3]);
        }
        if (f.picture.width < 1 || f.picture.height < 1 || f.picture.width > 640 ||
            f.picture.height > 480) {
            m.error(v, "frame '" + name + "' must be 1x1 to 640x480 pixels");
            continue;
        }
        if (anchorValue && anchorValue->isString()) anchorStyle = anchorValue->text;
        if (anchorValue && anchorValue->isArray() && anchorValue->items.size() == 2) {
            m.toInt(anchorValue->items[0], f.anchorX, -1000, 1000);
            m.toInt(anchorValue->items[1], f.anchorY, -1000, 1000);
        } else if (!anchorFor(anchorStyle, f.picture, f.anchorX, f.anchorY)) {
            m.error(anchorValue ? *anchorValue : v,
                    "anchor must be \"bottom\", \"centre\", \"top-left\" or [x, y]");
            continue;
        }
        byName[name] = int(list.size());
        list.push_back(std::move(f));
    }
    // "include": ["file.pix:prefix*"] adds every picture of a program whose name starts with
    // the prefix, in name order, each a frame of that name with the set's anchor.
    if (const JsonValue* include = root.find("include")) {
        if (!include->isArray())
            m.error(*include, "\"include\" is a list of \"file.pix:prefix*\"");
        else
            for (const JsonValue& inc : include->items) {
                size_t colon = inc.text.rfind(':');
                if (!inc.isString() || colon == std::string::npos || inc.text.back() != '*') {
                    m.error(inc, "an include is \"file.pix:prefix*\"");
                    continue;
                }
                std::string prefix = inc.text.substr(colon + 1, inc.text.size() - colon - 2);
                std::string program = relativeTo(path, inc.text.substr(0, colon));
                const PixelArt* art = loadPixelArt(program);
                if (!art) {
                    m.error(inc, "cannot use " + program);
                    continue;
                }
                int matched = 0;
                for (const auto& [name, picture] : art->pictures) {
                    if (name.compare(0, prefix.size(), prefix) != 0) continue;
                    ++matched;
                    if (byName.count(name)) {
                        m.error(inc, "frame '" + name + "' is given twice");
                        continue;
                    }
                    Frame f;
                    f.name = name;
                    f.line = inc.line;
                    f.picture = picture;
                    if (f.picture.width < 1 || f.picture.height < 1 || f.picture.width > 640 ||
                        f.picture.height > 480) {
                        m.error(inc, "frame '" + name + "' must be 1x1 to 640x480 pixels");
                        continue;
                    }
                    anchorFor(defaultAnchor, f.picture, f.anchorX, f.anchorY);
                    byName[name] = int(list.size());
                    list.push_back(std::move(f));
                }
                if (matched == 0) m.error(inc, "no picture matches " + inc.text);
            }
    }
    if (list.size() > size_t(kMaxFrames)) m.error(*frames, "more than 1000 frames");
    std::vector<std::string> substitutes;
    if (const JsonValue* sub = root.find("substitute")) {
        if (!sub->isArray())
            m.error(*sub, "\"substitute\" is a list of texts");
        else
            for (const JsonValue& v : sub->items) substitutes.push_back(v.text);
    }
    if (!actions->isObject()) {
        m.error(*actions, "\"actions\" maps action numbers to step lists");
        return false;
    }

    struct Step {
        int frame, dx, dy;
    };
    std::vector<Step> steps;
    std::map<int, std::pair<int, int>> actionTable;  // number -> (length, first)
    // An action key is one number, or one number per "substitute" text: the same steps then
    // make each of those actions, with $ in frame names replaced by that action's text.
    std::vector<std::tuple<int, std::string, const JsonValue*>> expanded;
    for (const auto& [key, v] : actions->members) {
        std::istringstream ks(key);
        std::vector<long> numbers;
        std::string word;
        bool good = true;
        while (ks >> word) {
            char* end = nullptr;
            long number = std::strtol(word.c_str(), &end, 10);
            if (*end != 0 || number < 0 || number >= kMaxActions) good = false;
            numbers.push_back(number);
        }
        if (!good || numbers.empty() ||
            (numbers.size() > 1 && numbers.size() != substitutes.size())) {
            m.error(v, "action \"" + key +
                           "\" must be a number from 0 to 99, or one per \"substitute\" text");
            continue;
        }
        for (size_t i = 0; i < numbers.size(); ++i)
            expanded.emplace_back(int(numbers[i]),
                                  numbers.size() > 1 ? substitutes[i] : std::string(), &v);
    }
    for (const auto& [number, substitute, vp] : expanded) {
        const JsonValue& v = *vp;
        std::string key = std::to_string(number);
        if (actionTable.count(int(number))) {
            m.error(v, "action " + key + " is given twice");
            continue;
        }
        if (!v.isArray() || v.items.empty()) {
            m.error(v, "action " + key + " needs a list of at least one step");
            continue;
        }
        int first = int(steps.size());
        for (const JsonValue& s : v.items) {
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
                continue;
            }
            for (size_t at; (at = frameName.find('$')) != std::string::npos;)
                frameName.replace(at, 1, substitute);
            auto it = byName.find(frameName);
            if (it == byName.end()) {
                if (!frameName.empty()) m.error(s, "no frame named '" + frameName + "'");
                continue;
            }
            const Frame& f = list[size_t(it->second)];
            Step st{it->second, -f.anchorX, -f.anchorY};
            if (dx) m.toInt(*dx, st.dx, -10000, 10000);
            if (dy) m.toInt(*dy, st.dy, -10000, 10000);
            steps.push_back(st);
        }
        actionTable[int(number)] = {int(steps.size()) - first, first};
    }
    if (steps.size() > size_t(kMaxSteps)) m.error(*actions, "more than 1000 steps in all");
    if (!m.ok) return false;

    // Image sets: pack the frames into one sheet, row by row.
    Picture sheet;
    if (kind == 0) {
        int sheetWidth = 640;
        for (const Frame& f : list) sheetWidth = std::max(sheetWidth, f.picture.width);
        int x = 0, y = 0, rowHeight = 0;
        for (Frame& f : list) {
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
        if (imageKind == "bmp" && y + rowHeight > kMaxHdrSide) {
            m.error(*frames, "the frames need a sheet " + std::to_string(y + rowHeight) +
                                 " pixels tall; a .HDR picture holds " +
                                 std::to_string(kMaxHdrSide));
            return false;
        }
        sheet = Picture(sheetWidth, std::max(1, y + rowHeight));
        for (const Frame& f : list)
            for (int j = 0; j < f.picture.height; ++j)
                for (int i = 0; i < f.picture.width; ++i)
                    sheet.set(f.left + i, f.top + j, f.picture.at(i, j));
    }

    std::string spr;
    appendI32(spr, kind);
    appendName(spr, kind == 0 ? image : std::string(), 14);
    appendI32(spr, int(list.size()));
    for (const Frame& f : list) {
        appendI32(spr, f.left);
        appendI32(spr, f.top);
        appendI32(spr, f.left + f.picture.width);
        appendI32(spr, f.top + f.picture.height);
    }
    for (const Frame& f : list) appendI32(spr, f.picture.width);
    for (const Frame& f : list) appendI32(spr, f.picture.height);
    if (kind != 0) {
        std::string data;
        std::vector<int> offsets;
        for (const Frame& f : list) {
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
    }

    std::string ani;
    appendI32(ani, int(steps.size()));
    appendI32(ani, 0);
    appendI32(ani, 0);
    for (const Step& s : steps) {
        appendI32(ani, s.frame);
        appendI32(ani, s.dx);
        appendI32(ani, s.dy);
    }
    int actionCount = actionTable.empty() ? 0 : actionTable.rbegin()->first + 1;
    appendI32(ani, actionCount);
    for (int a = 0; a < actionCount; ++a) {
        auto it = actionTable.find(a);
        // (length, first); an action the set does not use is empty.
        appendI32(ani, it == actionTable.end() ? 0 : it->second.first);
        appendI32(ani, it == actionTable.end() ? 0 : it->second.second);
    }
    std::string cbm;
    for (const Frame& f : list) {
        int mw, mh;
        std::vector<uint8_t> mask = frameMask(f.picture, mw, mh);
        appendI32(cbm, mw);
        appendI32(cbm, mh);
        cbm.append(reinterpret_cast<const char*>(mask.data()), mask.size());
    }

    std::string base = file.substr(0, file.find('.'));
    outputs.push_back({"DATA/" + file, spr});
    outputs.push_back({"DATA/" + base + ".ANI", ani});
    outputs.push_back({"DATA/" + base + ".CBM", cbm});
    if (kind == 0 && imageKind == "bmp")
        outputs.push_back({"DATA/" + image.substr(0, image.find('.')) + ".HDR", encodeHdr(sheet)});
    else if (kind == 0)
        outputs.push_back({"DATA/" + image, encodeRawImage(sheet)});
    return true;
}
