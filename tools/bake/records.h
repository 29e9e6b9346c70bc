// Object records as a stage author writes them: a kind, a position and any further record
// fields by name.  They become the 248-byte records stored in a project file.
#pragma once

#include <string>
#include <vector>

struct AuthoredObject {
    std::vector<std::pair<std::string, double>> fields;  // name -> value, in the author's order
    std::string file;                                    // where it was written, for errors
    int line = 0;
};

// The fields an author may set (the record's authored and state fields, by name).
bool isRecordField(const std::string& name);

// The 248 bytes of the record: a freshly spawned object of that kind, sprite set, action,
// step and facing at (x, y), with the other named fields set.  false after reporting an
// unknown field or a value out of its range.
bool encodeRecord(const AuthoredObject& object, std::string& out);
