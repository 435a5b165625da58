// Small pieces shared by the stream implementations; not installed.
#pragma once

#include <cstring>

#include "ZorvPrerequisites.h"
#include "ZorvStringUtil.h"

namespace Zorv {
namespace StreamHelpers {

/// Index of the first byte of [p, p + n) that is in `delim`, or n when there is none.
inline size_t findDelimiter(const char* p, size_t n, const String& delim) {
    if (n == 0) return 0;
    if (delim.size() == 1) {
        const void* hit = std::memchr(p, delim[0], n);
        return hit ? static_cast<size_t>(static_cast<const char*>(hit) - p) : n;
    }
    for (size_t i = 0; i < n; ++i)
        if (delim.find(p[i]) != String::npos) return i;
    return n;
}

/// Drops one trailing carriage return and, when asked, trims both ends.
inline void finishLine(String& line, bool trimAfter) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (trimAfter) StringUtil::trim(line);
}

} // namespace StreamHelpers
} // namespace Zorv
