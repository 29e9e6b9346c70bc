#include "common/encoding.h"

#include <iconv.h>

#include <cerrno>

namespace {

// Converts with iconv; on an invalid or unconvertible sequence skips one byte, appends
// `replacement` and carries on.  Returns false when anything was replaced.
bool convert(const char* to, const char* from, const std::string& in, std::string& out,
             const char* replacement) {
    out.clear();
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        out = in;
        return false;
    }
    bool clean = true;
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[4096];
    while (srcLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL (a truncated sequence at the end): skip one byte.
            clean = false;
            out += replacement;
            // The code-page-949 converter may report a bad sequence after it has taken the
            // last bytes; there is then nothing left to skip.
            if (srcLeft == 0) break;
            ++src;
            --srcLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return clean;
}

}  // namespace

std::string cp949ToUtf8(const std::string& cp949) {
    std::string out;
    convert("UTF-8", "CP949", cp949, out, "?");
    return out;
}

bool utf8ToCp949(const std::string& utf8, std::string& out) {
    return convert("CP949", "UTF-8", utf8, out, "?");
}
