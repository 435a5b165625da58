// Lexical path handling and wildcard matching for the folder archive; not installed.
#pragma once

#include "ZorvPrerequisites.h"

namespace Zorv {
namespace PathUtil {

/// A path as its segments after resolving "." and ".." without touching the file system.
struct NormalPath {
    bool absolute = false;
    /// Leading ".." segments remain only in relative paths.
    StringVector segments;
};

NormalPath normalise(const String& path);
/// The segments joined with "/" (an absolute path starts with "/"; an empty relative one is ".").
String toString(const NormalPath& path);
/// Makes a relative path absolute against the current working folder (lexically).
NormalPath makeAbsolute(const NormalPath& path);
/// Whether `path` is `folder` or lies below it; compares whole segments, with case.
bool isWithin(const NormalPath& path, const NormalPath& folder);
/// Whether `path` starts with "/", with "\" or with a letter and ":".
bool isAbsoluteName(const String& path);
/// "*" for any run of characters (also empty), "?" for exactly one; case-insensitive.
bool wildcardMatchNoCase(const char* name, const char* mask);

} // namespace PathUtil
} // namespace Zorv
