#include "resources/ZorvPathUtil.h"

#include <cctype>
#include <unistd.h>

namespace Zorv {
namespace PathUtil {

NormalPath normalise(const String& path) {
    NormalPath result;
    result.absolute = !path.empty() && path[0] == '/';
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == String::npos) end = path.size();
        const String segment = path.substr(start, end - start);
        if (segment.empty() || segment == ".") {
            // repeated separators and "." add nothing
        } else if (segment == "..") {
            if (!result.segments.empty() && result.segments.back() != "..")
                result.segments.pop_back();
            else if (!result.absolute)
                result.segments.push_back(segment); // above a relative start: keep it
            // ".." above the root stays at the root
        } else {
            result.segments.push_back(segment);
        }
        start = end + 1;
    }
    return result;
}

String toString(const NormalPath& path) {
    String out = path.absolute ? "/" : "";
    for (size_t i = 0; i < path.segments.size(); ++i) {
        if (i) out += '/';
        out += path.segments[i];
    }
    if (out.empty()) out = ".";
    return out;
}

NormalPath makeAbsolute(const NormalPath& path) {
    if (path.absolute) return path;
    String cwd;
    char buf[4096];
    if (::getcwd(buf, sizeof(buf))) cwd = buf;
    else cwd = "/";
    return normalise(cwd + "/" + toString(path));
}

bool isWithin(const NormalPath& path, const NormalPath& folder) {
    if (path.absolute != folder.absolute) return isWithin(makeAbsolute(path), makeAbsolute(folder));
    if (path.segments.size() < folder.segments.size()) return false;
    for (size_t i = 0; i < folder.segments.size(); ++i)
        if (path.segments[i] != folder.segments[i]) return false;
    // A relative path may not climb above the folder through ".." and come back beside it; after
    // normalising, leading ".." segments can only come from the folder's own prefix.
    for (size_t i = folder.segments.size(); i < path.segments.size(); ++i)
        if (path.segments[i] == "..") return false;
    return true;
}

bool isAbsoluteName(const String& path) {
    if (path.empty()) return false;
    if (path[0] == '/' || path[0] == '\\') return true;
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

bool wildcardMatchNoCase(const char* name, const char* mask) {
    const char* starMask = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*mask == '*') {
            starMask = ++mask;
            starName = name;
            continue;
        }
        if (*mask && (*mask == '?' || std::tolower(static_cast<unsigned char>(*mask)) ==
                                          std::tolower(static_cast<unsigned char>(*name)))) {
            ++mask;
            ++name;
            continue;
        }
        if (!starMask) return false;
        // Let the last "*" take one more character and retry from there.
        mask = starMask;
        name = ++starName;
    }
    while (*mask == '*') ++mask;
    return *mask == '\0';
}

} // namespace PathUtil
} // namespace Zorv
