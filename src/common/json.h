// A small JSON writer for the tools' --json output and the game's --state-json dump.  Field
// order is the order of the calls, so the output is stable for tests and authors.
#pragma once

#include <cstdint>
#include <string>

class JsonWriter {
  public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(const std::string& name);
    JsonWriter& value(const std::string& text);  // UTF-8 text, escaped
    JsonWriter& value(const char* text);
    JsonWriter& value(int64_t number);
    JsonWriter& value(int number) { return value(static_cast<int64_t>(number)); }
    JsonWriter& value(uint32_t number) { return value(static_cast<int64_t>(number)); }
    JsonWriter& value(double number);  // shortest text that reads back to the same double
    JsonWriter& value(bool flag);
    JsonWriter& null();
    // key + value in one call
    template <typename T>
    JsonWriter& field(const std::string& name, T v) {
        key(name);
        return value(v);
    }
    const std::string& str() const { return out_; }

  private:
    void separator();
    std::string out_;
    bool needComma_ = false;
};

std::string jsonEscape(const std::string& text);
