// A small JSON reader for content manifests and Tiled maps.  Every value remembers the line
// it started on so a builder can point an author at the offending line.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

struct JsonMember;

struct JsonValue {
    enum Type { Null, Bool, Number, String, Array, Object };
    Type type = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<JsonValue> items;     // Array
    std::vector<JsonMember> members;  // Object, in file order
    int line = 0;

    bool isObject() const { return type == Object; }
    bool isArray() const { return type == Array; }
    bool isNumber() const { return type == Number; }
    bool isString() const { return type == String; }
    // nullptr when this is not an object or has no such member
    const JsonValue* find(const std::string& name) const;
};

// A member of an object.  Its own type (not a std::pair) so that JsonValue can hold a vector
// of them while it is still incomplete.
struct JsonMember {
    std::string name;
    JsonValue value;
};

// false with `errorLine` and `errorMessage` set when the text is not valid JSON.
bool parseJson(const std::string& text, JsonValue& out, int& errorLine, std::string& errorMessage);
