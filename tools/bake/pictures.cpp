/*
 * Turns the "pictures" list of a manifest into output files under DATA/. Each entry is checked,
 * its picture fetched with resolvePicture, and the pixels encoded as a .HDR or a raw img. A faulty
 * entry is skipped, so one run can report several, and outputs may already hold entries when the
 * result is false.
 */
#include "bake/pictures.h"

#include <cctype>

#include "bake/pcx.h"
#include "bake/pixel_art.h"

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower((unsigned char)c));
    return s;
}

}  // namespace

bool buildPictures(const std::string& path, Outputs& outputs) {
    JsonValue root;
    if (!readJsonFile(path, root)) return false;
    ManifestReader m{path};
    const JsonValue* list = m.member(root, "pictures");
    if (!list || !list->isArray()) {
        if (list) m.error(*list, "\"pictures\" is a list of {\"file\", \"picture\"}");
        return false;
    }
    for (const JsonValue& item : list->items) {
        std::string file, reference;
        if (!m.getString(item, "file", file) || !m.getString(item, "picture", reference)) continue;
        // The split is at the first dot, so "a.b.hdr" has the extension "b.hdr" and is refused.
        size_t dot = file.find('.');
        std::string base = file.substr(0, dot),
                    ext = dot == std::string::npos ? "" : lower(file.substr(dot + 1));
        // The engine reads the picture "X.BMP" from X.HDR, so either spelling names the same file.
        if (ext == "bmp") ext = "hdr";
        if ((ext != "hdr" && ext != "img") || base.empty() || base.size() > 69) {
            m.error(item, "\"file\" is NAME.HDR (or NAME.BMP) or NAME.img");
            continue;
        }
        Picture p;
        if (!resolvePicture(path, item.line, reference, p)) {
            // resolvePicture has already reported the failure, so only the flag is set here.
            m.ok = false;
            continue;
        }
        if (p.width < 1 || p.height < 1 || p.width > 4096 || p.height > 4096) {
            m.error(item, "pictures are 1x1 to 4096x4096");
            continue;
        }
        if (ext == "hdr")
            outputs.push_back({"DATA/" + base + ".HDR", encodeHdr(p)});
        else
            outputs.push_back({"DATA/" + file, encodeRawImage(p)});
    }
    return m.ok;
}
