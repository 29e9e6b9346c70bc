/*
 * Turns JSON text into a tree of JsonValue by recursive descent. parseJson runs one Parser over
 * the text; parseValue skips white space, notes the line and hands over to parseAny, which picks a
 * method by the first character, and the object and array methods call parseValue again for their
 * contents. They share one read position, which only moves forward, and one line count. A failure
 * comes back as false and is passed straight up, so the first problem ends the parse.
 */
#include "bake/json_reader.h"

#include <cstdlib>
#include <cstring>

// A linear search in file order, so of two members with the same name the first one wins. The
// pointer leads into `members` and dies with this value or when that vector changes.
const JsonValue* JsonValue::find(const std::string& name) const {
    if (type != Object) return nullptr;
    for (const auto& m : members)
        if (m.name == name) return &m.value;
    return nullptr;
}

namespace {

struct Parser {
    // Held by reference: the text must outlive the parser.
    const std::string& s;
    size_t pos = 0;
    int line = 1;
    std::string error;
    int depth = 0;

    void skipSpace() {
        while (pos < s.size()) {
            char c = s[pos];
            // Lines are counted only here. That is enough because parseString refuses a raw line
            // break, so no other method can step over one.
            if (c == '\n') ++line;
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                ++pos;
            else
                break;
        }
    }
    // Keeps the first message and returns false, so that callers can write `return fail(...)`.
    bool fail(const std::string& message) {
        if (error.empty()) error = message;
        return false;
    }
    // Splits a code point into six-bit groups behind a lead byte. 0x20AC takes the three-byte
    // branch: E2 from its top four bits, then 82 and AC.
    static void appendUtf8(std::string& out, unsigned cp) {
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        } else {
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    bool hex4(unsigned& cp) {
        // Tested once for all four digits, so the loop can read without checking the end again.
        if (pos + 4 > s.size()) return fail("truncated \\u escape");
        cp = 0;
        for (int i = 0; i < 4; ++i) {
            char c = s[pos++];
            cp <<= 4;
            if (c >= '0' && c <= '9')
                cp |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                cp |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                cp |= unsigned(c - 'A' + 10);
            else
                return fail("bad \\u escape");
        }
        return true;
    }
    bool parseString(std::string& out) {
        ++pos;  // opening quote
        while (true) {
            if (pos >= s.size()) return fail("unterminated string");
            char c = s[pos++];
            if (c == '"') return true;
            // The line count has not moved yet, so the error names the line the string stands on.
            if (c == '\n') return fail("line break inside a string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos >= s.size()) return fail("unterminated string");
            char e = s[pos++];
            switch (e) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    unsigned cp;
                    if (!hex4(cp)) return false;
                    if (cp >= 0xD800 && cp < 0xDC00 && pos + 6 <= s.size() && s[pos] == '\\' &&
                        s[pos + 1] == 'u') {
                        pos += 2;
                        unsigned low;
                        if (!hex4(low)) return false;
                        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200
                        // = 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    }
                    appendUtf8(out, cp);
                    break;
                }
                default:
                    return fail("bad escape in string");
            }
        }
    }
    bool parseObject(JsonValue& v) {
        v.type = JsonValue::Object;
        ++pos;
        skipSpace();
        // The empty object is settled before the loop. Inside the loop a comma must be followed by
        // another name, so `{"a":1,}` is refused.
        if (pos < s.size() && s[pos] == '}') {
            ++pos;
            return true;
        }
        while (true) {
            skipSpace();
            if (pos >= s.size() || s[pos] != '"') return fail("expected a member name");
            std::string name;
            if (!parseString(name)) return false;
            skipSpace();
            if (pos >= s.size() || s[pos] != ':') return fail("expected ':'");
            ++pos;
            JsonValue member;
            if (!parseValue(member)) return false;
            // Repeated names are not refused; every member is kept, in order.
            v.members.push_back(JsonMember{std::move(name), std::move(member)});
            skipSpace();
            if (pos < s.size() && s[pos] == ',') {
                ++pos;
                continue;
            }
            if (pos < s.size() && s[pos] == '}') {
                ++pos;
                return true;
            }
            return fail("expected ',' or '}'");
        }
    }
    bool parseArray(JsonValue& v) {
        v.type = JsonValue::Array;
        ++pos;
        skipSpace();
        // Only here may ']' come without an item before it; after a comma parseAny meets it as an
        // unexpected character.
        if (pos < s.size() && s[pos] == ']') {
            ++pos;
            return true;
        }
        while (true) {
            JsonValue item;
            if (!parseValue(item)) return false;
            v.items.push_back(std::move(item));
            skipSpace();
            if (pos < s.size() && s[pos] == ',') {
                ++pos;
                continue;
            }
            if (pos < s.size() && s[pos] == ']') {
                ++pos;
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }
    // Lenient on purpose: any run of number characters that strtod reads whole.
    bool parseNumber(JsonValue& v) {
        size_t start = pos;
        if (s[pos] == '-') ++pos;
        while (pos < s.size() && (std::strchr("0123456789.eE+-", s[pos]) != nullptr)) ++pos;
        std::string number = s.substr(start, pos - start);
        char* end = nullptr;
        v.type = JsonValue::Number;
        v.number = std::strtod(number.c_str(), &end);
        // strtod must use up the whole run: "1-2" is collected as one run, but strtod stops at the
        // second character and the number is refused.
        if (end == number.c_str() || *end != 0) return fail("bad number '" + number + "'");
        return true;
    }
    // true, false or null; false when the text there is none of them.
    bool parseWord(JsonValue& v) {
        // Only the leading letters are compared. Whatever follows them, as in "trueish", is left
        // for the caller, which finds no comma, bracket or end of text there. Text shorter than
        // the word simply compares unequal.
        if (s.compare(pos, 4, "true") == 0) {
            v.type = JsonValue::Bool;
            v.boolean = true;
            pos += 4;
        } else if (s.compare(pos, 5, "false") == 0) {
            v.type = JsonValue::Bool;
            pos += 5;
        } else if (s.compare(pos, 4, "null") == 0) {
            // Nothing to store: the value arrives freshly made, with type Null. The "false" branch
            // relies on the same default for `boolean`.
            pos += 4;
        } else {
            return false;
        }
        return true;
    }
    bool parseAny(JsonValue& v) {
        // parseValue has already made sure that a character is left.
        char c = s[pos];
        if (c == '{') return parseObject(v);
        if (c == '[') return parseArray(v);
        if (c == '"') {
            v.type = JsonValue::String;
            return parseString(v.text);
        }
        if (parseWord(v)) return true;
        if (c == '-' || (c >= '0' && c <= '9')) return parseNumber(v);
        return fail(std::string("unexpected character '") + c + "'");
    }
    bool parseValue(JsonValue& v) {
        skipSpace();
        if (pos >= s.size()) return fail("unexpected end of file");
        // Bounds the recursion and with it the stack. Scalars count as a level too, so 63 nested
        // arrays may hold a number and 64 may not.
        if (++depth > 64) return fail("nesting too deep");
        // Taken after the white space, so a value below its member's name gets its own line and
        // not that of the name.
        v.line = line;
        bool ok = parseAny(v);
        --depth;
        return ok;
    }
};

}  // namespace

bool parseJson(const std::string& text, JsonValue& out, int& errorLine, std::string& errorMessage) {
    Parser p{text, 0, 1, {}, 0};
    // Clears what an earlier call left behind. After a failure `out` may hold the part read so
    // far.
    out = JsonValue();
    bool ok = p.parseValue(out);
    if (ok) {
        p.skipSpace();
        // A document is one value; anything but white space behind it is an error.
        if (p.pos != text.size()) ok = p.fail("text after the end of the document");
    }
    if (!ok) {
        errorLine = p.line;
        errorMessage = p.error;
    }
    return ok;
}
