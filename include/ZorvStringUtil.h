/**
 * @file ZorvStringUtil.h
 * @brief Trimming, splitting, tokenising, case, paths and wildcard matching on byte strings.
 */
#ifndef ZORV_STRINGUTIL_H
#define ZORV_STRINGUTIL_H

#include "ZorvPrerequisites.h"

#include <sstream>

namespace Zorv {

/// Functions on `String`; no character set is assumed.
class ZORV_EXPORT StringUtil {
public:
    typedef std::ostringstream StrStreamType;

    /// The empty string.
    static const String BLANK;

    /// Removes blanks, tabs and carriage returns from either end, in place.
    static void trim(String& str, bool left = true, bool right = true);

    /**
     * @brief Splits at any of `delims`; runs of delimiters separate like one.
     * @param maxSplits the largest number of splits, 0 for no limit; the rest goes into the last token.
     */
    static StringVector split(const String& str, const String& delims = "\t\n ", unsigned int maxSplits = 0);

    /**
     * @brief Like `split`, but a token starting with a character of `doubleDelims` runs to the
     * next occurrence of the same character (delimiters included).
     */
    static StringVector tokenise(const String& str, const String& delims = "\t\n ",
                                 const String& doubleDelims = "\"", unsigned int maxSplits = 0);

    /// Lower-cases byte by byte with the C library's single-byte mapping, in place.
    static void toLowerCase(String& str);
    /// Upper-cases byte by byte with the C library's single-byte mapping, in place.
    static void toUpperCase(String& str);

    /// Whether `str` starts with `pattern`; with `lowerCase` the string's prefix is lower-cased first.
    static bool startsWith(const String& str, const String& pattern, bool lowerCase = true);
    /// Whether `str` ends with `pattern`; with `lowerCase` the string's suffix is lower-cased first.
    static bool endsWith(const String& str, const String& pattern, bool lowerCase = true);

    /// Backslashes become "/" and a trailing "/" is added.
    static String standardisePath(const String& init);
    /// Splits "path/name" into the base name and the path with its trailing "/".
    static void splitFilename(const String& qualifiedName, String& outBasename, String& outPath);
    /// Splits "name.ext" at the last dot.
    static void splitBaseFilename(const String& fullName, String& outBasename, String& outExtension);
    /// `splitFilename`, then `splitBaseFilename` of the base name.
    static void splitFullFilename(const String& qualifiedName, String& outBasename, String& outExtention,
                                  String& outPath);

    /**
     * @brief Wildcard match where "*" stands for any run of characters, also an empty one.
     *
     * An empty string matches only the empty pattern.
     */
    static bool match(const String& str, const String& pattern, bool caseSensitive = true);

    /// Replaces every occurrence of `replaceWhat`; inserted text is never rescanned.
    static String replaceAll(const String& source, const String& replaceWhat, const String& replaceWithWhat);
};

} // namespace Zorv

#endif
