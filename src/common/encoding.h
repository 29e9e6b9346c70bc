// Conversions between the engine's code page 949 bytes and UTF-8, for the edges only:
// message boxes, logs, JSON output and the authoring tools' UTF-8 sources.
#pragma once

#include <string>

// Bytes that do not convert are replaced by '?' so a message is never lost.
std::string cp949ToUtf8(const std::string& cp949);
// false (and `out` holds what converted) when the text has a character CP949 lacks.
bool utf8ToCp949(const std::string& utf8, std::string& out);
