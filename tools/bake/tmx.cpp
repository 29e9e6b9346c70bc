/*
 * Parses Tiled's XML with tinyxml2 and rebuilds it as a `JsonValue` tree that carries source line
 * numbers. The three readers at the end each load one document, find its top element, and let the
 * copy functions above append attributes, properties, layers and cells as named members. Group
 * layers nest, so `layerOf` and `copyLayers` call each other. The functions share nothing but the
 * tree being filled and the parsed document, which lives only as long as the reader call that owns
 * it.
 */
#include "bake/tmx.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>

#include "bake/diagnostics.h"
#include "bake/sources.h"

namespace {

using tinyxml2::XMLAttribute;
using tinyxml2::XMLElement;

// Appends without looking for an existing member of that name. The returned reference points into
// `object.members`, so finish using it before adding another member to the same object, since
// growth may move the values.
JsonValue& add(JsonValue& object, const std::string& name, JsonValue value) {
    object.members.push_back({name, std::move(value)});
    return object.members.back().value;
}

JsonValue text(const std::string& s, int line) {
    JsonValue v;
    v.type = JsonValue::String;
    v.text = s;
    v.line = line;
    return v;
}

JsonValue number(double d, int line) {
    JsonValue v;
    v.type = JsonValue::Number;
    v.number = d;
    v.line = line;
    return v;
}

JsonValue container(JsonValue::Type type, int line) {
    JsonValue v;
    v.type = type;
    v.line = line;
    return v;
}

// An attribute as the JSON form has it: numbers where Tiled writes numbers ("visible" is 0 for
// a layer hidden in the editor).
JsonValue attributeValue(const XMLAttribute& a, int line) {
    // Attributes outside this list stay text even when they look like numbers.
    static const char* const kNumeric[] = {"width", "height",    "firstgid",   "tilecount",
                                           "x",     "y",         "offsetx",    "offsety",
                                           "id",    "tilewidth", "tileheight", "visible"};
    for (const char* n : kNumeric) {
        if (std::strcmp(a.Name(), n) != 0) continue;
        char* end = nullptr;
        double d = std::strtod(a.Value(), &end);
        // The whole value has to parse: "32" becomes the number 32, while "32px" stops at 'p' and
        // "" consumes nothing, so both fall through and stay text.
        if (end != a.Value() && *end == 0) return number(d, line);
    }
    if (!std::strcmp(a.Name(), "infinite")) {
        JsonValue v = container(JsonValue::Bool, line);
        v.boolean = !std::strcmp(a.Value(), "1");
        return v;
    }
    return text(a.Value(), line);
}

// Each attribute gets the line of its element's start, even if the tag spans several lines.
void copyAttributes(const XMLElement& e, JsonValue& out) {
    for (const XMLAttribute* a = e.FirstAttribute(); a; a = a->Next())
        add(out, a->Name(), attributeValue(*a, e.GetLineNum()));
}

// <properties><property name= type= value=/></properties> -> [{"name", "type", "value"}]
void copyProperties(const XMLElement& e, JsonValue& out);

// <object .../> with its properties, as the JSON form writes an object.
JsonValue objectOf(const XMLElement& o) {
    JsonValue object = container(JsonValue::Object, o.GetLineNum());
    copyAttributes(o, object);
    copyProperties(o, object);
    return object;
}

// An element without `<properties>` gets no "properties" member at all, rather than an empty list.
void copyProperties(const XMLElement& e, JsonValue& out) {
    const XMLElement* props = e.FirstChildElement("properties");
    if (!props) return;
    JsonValue& list = add(out, "properties", container(JsonValue::Array, props->GetLineNum()));
    for (const XMLElement* p = props->FirstChildElement("property"); p;
         p = p->NextSiblingElement("property")) {
        const int line = p->GetLineNum();
        JsonValue item = container(JsonValue::Object, line);
        const char* name = p->Attribute("name");
        const char* type = p->Attribute("type");
        const char* value = p->Attribute("value");
        // Tiled writes a multi-line string as the element's content instead of a `value`
        // attribute; with neither, the value is the empty string.
        if (!value) value = p->GetText() ? p->GetText() : "";
        add(item, "name", text(name ? name : "", line));
        std::string t = type ? type : "string";
        add(item, "type", text(t, line));
        if (t == "int" || t == "float") {
            char* end = nullptr;
            double d = std::strtod(value, &end);
            // A malformed number is kept as text, so the wrong type and its line survive into the
            // tree instead of turning into 0.
            add(item, "value", end != value && *end == 0 ? number(d, line) : text(value, line));
        } else if (t == "bool") {
            JsonValue b = container(JsonValue::Bool, line);
            b.boolean = !std::strcmp(value, "true");
            add(item, "value", b);
        } else {
            add(item, "value", text(value, line));
        }
        list.items.push_back(std::move(item));
    }
}

// A tile layer's <data>: CSV becomes the cell list, base64 stays text with its compression,
// and Tiled's oldest form, one <tile gid=/> a cell, becomes the cell list as well.
void copyData(const XMLElement& layer, JsonValue& out) {
    // A layer without `<data>` gets no "data" member. Otherwise "data" is a string for base64 and
    // an array for every other encoding.
    const XMLElement* data = layer.FirstChildElement("data");
    if (!data) return;
    const int line = data->GetLineNum();
    const char* encoding = data->Attribute("encoding");
    if (const char* c = data->Attribute("compression")) add(out, "compression", text(c, line));
    // Only the presence of chunks is recorded: the array stays empty and their contents are not
    // copied.
    if (data->FirstChildElement("chunk")) add(out, "chunks", container(JsonValue::Array, line));
    if (encoding && !std::strcmp(encoding, "base64")) {
        add(out, "encoding", text("base64", line));
        add(out, "data", text(data->GetText() ? data->GetText() : "", line));
        return;
    }
    JsonValue cells = container(JsonValue::Array, line);
    if (encoding && !std::strcmp(encoding, "csv")) {
        // Each cell keeps the line it is written on, so a bad cell is reported where it is.
        const char* s = data->GetText() ? data->GetText() : "";
        int at = line;
        while (*s) {
            if (*s == '\n') ++at;
            if (*s == ',' || *s == ' ' || *s == '\n' || *s == '\r' || *s == '\t') {
                ++s;
                continue;
            }
            char* end = nullptr;
            double d = std::strtod(s, &end);
            if (end == s) {
                // Something that is not a number becomes a one-character text cell, and the scan
                // moves on by one so it cannot stall. "12x,5" gives 12, "x", 5: three cells
                // instead of two.
                cells.items.push_back(text(std::string(1, *s), at));
                ++s;
                continue;
            }
            cells.items.push_back(number(d, at));
            s = end;
        }
    } else if (encoding) {
        // An encoding other than base64 or csv is kept by name beside an empty cell list. The csv
        // and `<tile>` forms add no "encoding" member.
        add(out, "encoding", text(encoding, line));
    } else {
        // A tile without a gid counts as 0. Reading a double keeps 32-bit gids exact, including
        // those with Tiled's flip flags in the top bits, such as 2147483649, which a signed int
        // cannot hold.
        for (const XMLElement* t = data->FirstChildElement("tile"); t;
             t = t->NextSiblingElement("tile"))
            cells.items.push_back(number(t->DoubleAttribute("gid", 0), t->GetLineNum()));
    }
    add(out, "data", std::move(cells));
}

void copyLayers(const XMLElement& parent, JsonValue& out);

JsonValue layerOf(const XMLElement& e) {
    JsonValue layer = container(JsonValue::Object, e.GetLineNum());
    const std::string name = e.Name();
    // "group" is the fallback, which holds because `copyLayers` passes on only the four element
    // names tested there.
    const char* type = name == "layer"         ? "tilelayer"
                       : name == "objectgroup" ? "objectgroup"
                       : name == "imagelayer"  ? "imagelayer"
                                               : "group";
    add(layer, "type", text(type, e.GetLineNum()));
    copyAttributes(e, layer);
    copyProperties(e, layer);
    if (name == "layer") copyData(e, layer);
    if (name == "objectgroup") {
        // Added even when there are no objects, so an object layer always has the array.
        JsonValue& objects = add(layer, "objects", container(JsonValue::Array, e.GetLineNum()));
        for (const XMLElement* o = e.FirstChildElement("object"); o;
             o = o->NextSiblingElement("object")) {
            objects.items.push_back(objectOf(*o));
        }
    }
    if (name == "group") copyLayers(e, layer);
    return layer;
}

// One pass over all children keeps layers of different kinds in document order, which is Tiled's
// drawing order; a loop per element name would lose it. Children that are not layers are skipped.
void copyLayers(const XMLElement& parent, JsonValue& out) {
    JsonValue& layers = add(out, "layers", container(JsonValue::Array, parent.GetLineNum()));
    for (const XMLElement* e = parent.FirstChildElement(); e; e = e->NextSiblingElement()) {
        const std::string name = e->Name();
        if (name == "layer" || name == "objectgroup" || name == "imagelayer" || name == "group")
            layers.items.push_back(layerOf(*e));
    }
}

}  // namespace

namespace {

bool parseXmlFile(const std::string& path, tinyxml2::XMLDocument& doc) {
    std::string bytes;
    if (!readSource(path, bytes)) {
        diagnostics.error(path, 0, "cannot read file");
        return false;
    }
    // tinyxml2 copies the buffer while parsing, so `bytes` may go away when this function returns.
    if (doc.Parse(bytes.data(), bytes.size()) != tinyxml2::XML_SUCCESS) {
        diagnostics.error(path, doc.ErrorLineNum(), std::string("not XML: ") + doc.ErrorStr());
        return false;
    }
    return true;
}

// The document's top element `name`, or nullptr once reported: the file does not parse, or is
// not a Tiled `what`.
const XMLElement* topElement(const std::string& path, tinyxml2::XMLDocument& doc, const char* name,
                             const char* what) {
    // The returned element belongs to `doc`, so the caller declares the document and keeps it
    // alive while reading from it.
    if (!parseXmlFile(path, doc)) return nullptr;
    const XMLElement* top = doc.FirstChildElement(name);
    if (!top)
        diagnostics.error(path, 0,
                          std::string("not a Tiled ") + what + " (no <" + name + "> element)");
    return top;
}

}  // namespace

// `root` is replaced only once the `<object>` is found; after a failure it still holds what the
// caller passed in. The other two readers keep the same rule.
bool readTxFile(const std::string& path, JsonValue& root) {
    tinyxml2::XMLDocument doc;
    if (!parseXmlFile(path, doc)) return false;
    const XMLElement* t = doc.FirstChildElement("template");
    const XMLElement* o = t ? t->FirstChildElement("object") : nullptr;
    if (!o) {
        diagnostics.error(path, 0, "not a Tiled template (no <template> with an <object>)");
        return false;
    }
    root = container(JsonValue::Object, t->GetLineNum());
    add(root, "object", objectOf(*o));
    return true;
}

bool readTsxFile(const std::string& path, JsonValue& root) {
    tinyxml2::XMLDocument doc;
    const XMLElement* set = topElement(path, doc, "tileset", "tile set");
    if (!set) return false;
    root = container(JsonValue::Object, set->GetLineNum());
    copyAttributes(*set, root);
    return true;
}

bool readTmxFile(const std::string& path, JsonValue& root) {
    tinyxml2::XMLDocument doc;
    const XMLElement* map = topElement(path, doc, "map", "map");
    if (!map) return false;
    root = container(JsonValue::Object, map->GetLineNum());
    copyAttributes(*map, root);
    copyProperties(*map, root);
    // `sets` refers into `root`, so the list is completed before `copyLayers` adds the next
    // member. Only the attributes of each `<tileset>` are taken, not its child elements.
    JsonValue& sets = add(root, "tilesets", container(JsonValue::Array, map->GetLineNum()));
    for (const XMLElement* t = map->FirstChildElement("tileset"); t;
         t = t->NextSiblingElement("tileset")) {
        JsonValue set = container(JsonValue::Object, t->GetLineNum());
        copyAttributes(*t, set);
        sets.items.push_back(std::move(set));
    }
    copyLayers(*map, root);
    return true;
}
