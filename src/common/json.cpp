/*
 * Builds JSON text by appending to one string, with a single flag telling whether the next item
 * needs a comma before it. Openers, keys and values go through separator(); openers and key() then
 * clear the flag so that what follows gets no comma, and closers set it for the next sibling.
 * Calls are written out in the order they come, so the caller must pair each begin with its end
 * and put a key before each value inside an object.
 */
#include "common/json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

std::string jsonEscape(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

void JsonWriter::separator() {
    if (needComma_) out_ += ',';
    needComma_ = true;
}

JsonWriter& JsonWriter::beginObject() {
    separator();
    out_ += '{';
    needComma_ = false;
    return *this;
}
JsonWriter& JsonWriter::endObject() {
    out_ += '}';
    needComma_ = true;
    return *this;
}
JsonWriter& JsonWriter::beginArray() {
    separator();
    out_ += '[';
    needComma_ = false;
    return *this;
}
JsonWriter& JsonWriter::endArray() {
    out_ += ']';
    needComma_ = true;
    return *this;
}
JsonWriter& JsonWriter::key(const std::string& name) {
    separator();
    out_ += jsonEscape(name);
    out_ += ':';
    needComma_ = false;
    return *this;
}
JsonWriter& JsonWriter::value(const std::string& text) {
    separator();
    out_ += jsonEscape(text);
    return *this;
}
JsonWriter& JsonWriter::value(const char* text) {
    return value(std::string(text ? text : ""));
}
JsonWriter& JsonWriter::value(int64_t number) {
    separator();
    out_ += std::to_string(number);
    return *this;
}
JsonWriter& JsonWriter::value(double number) {
    separator();
    // JSON has no spelling for infinity or NaN.
    if (!std::isfinite(number)) {
        out_ += "null";
        return *this;
    }
    // Whole numbers print as plain digits: 100.0 gives 100, where the loop below would give 1e+02.
    // The bound also keeps the cast within int64_t.
    if (number == std::trunc(number) && std::fabs(number) < 1e15) {
        out_ += std::to_string(static_cast<int64_t>(number));
        return *this;
    }
    char buf[40];
    // Adds a digit until the text reads back equal, so 0.1 stops at precision 1; 17 digits are
    // enough for every double.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, number);
        if (std::strtod(buf, nullptr) == number) break;
    }
    out_ += buf;
    return *this;
}
JsonWriter& JsonWriter::value(bool flag) {
    separator();
    out_ += flag ? "true" : "false";
    return *this;
}
JsonWriter& JsonWriter::null() {
    separator();
    out_ += "null";
    return *this;
}
