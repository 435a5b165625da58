/*
 * Helpers for cutting, comparing and rewriting strings and file names. The trimming and case
 * functions change their argument in place, while the others build new strings or fill output
 * parameters. The path functions turn backslashes into slashes first, and splitFullFilename chains
 * the two smaller splitters.
 */
#include "ZorvStringUtil.h"

#include <cctype>

namespace Zorv {

const String StringUtil::BLANK;

namespace {
// Newline is not in this set, so trim leaves it in place.
const char* const kWhitespace = " \t\r";
}

void StringUtil::trim(String& str, bool left, bool right) {
    // With nothing but blanks the search gives npos, and npos + 1 wraps to 0, so the whole string
    // is erased.
    if (right) str.erase(str.find_last_not_of(kWhitespace) + 1);
    if (left) str.erase(0, str.find_first_not_of(kWhitespace));
}

// Cuts at runs of delimiters and yields no empty parts between them; an empty str, however, gives
// one empty part. A maxSplits of 0 means no limit.
StringVector StringUtil::split(const String& str, const String& delims, unsigned int maxSplits) {
    StringVector ret;
    ret.reserve(maxSplits ? maxSplits + 1 : 10);

    unsigned int numSplits = 0;
    size_t start = 0;
    size_t pos;
    do {
        pos = str.find_first_of(delims, start);
        if (pos == start) {
            start = pos + 1;
        } else if (pos == String::npos || (maxSplits && numSplits == maxSplits)) {
            // At the limit the rest stays whole: "a,b,c" with maxSplits 1 gives "a" and "b,c".
            ret.push_back(str.substr(start));
            break;
        } else {
            ret.push_back(str.substr(start, pos - start));
            start = pos + 1;
        }
        start = str.find_first_not_of(delims, start);
        ++numSplits;
    } while (pos != String::npos && start != String::npos);
    return ret;
}

// Like split, but text between two equal quotes from doubleDelims stays together: a "b c" d, cut
// at blanks, gives a, then b c, then d.
StringVector StringUtil::tokenise(const String& str, const String& singleDelims, const String& doubleDelims,
                                  unsigned int maxSplits) {
    StringVector ret;
    ret.reserve(maxSplits ? maxSplits + 1 : 10);

    const String delims = singleDelims + doubleDelims;
    unsigned int numSplits = 0;
    size_t start = 0;
    char quote = 0; // the quote that opened the current token, 0 outside quotes
    while (start < str.size()) {
        // Inside quotes the search is for the same quote character, so delimiters and other quotes
        // are ordinary text there.
        size_t pos = quote ? str.find(quote, start) : str.find_first_of(delims, start);
        if (pos == start && !quote) {
            if (doubleDelims.find(str[pos]) != String::npos) quote = str[pos];
            start = pos + 1;
        } else if (pos == String::npos || (maxSplits && numSplits == maxSplits)) {
            // Also an unclosed quote: the rest is the last token.
            ret.push_back(str.substr(start));
            break;
        } else {
            ret.push_back(str.substr(start, pos - start));
            quote = 0;
            start = pos + 1;
        }
        // Blanks just after an opening quote belong to the token, so they are skipped only outside
        // quotes.
        if (!quote) {
            start = str.find_first_not_of(singleDelims, start);
            if (start == String::npos) break;
        }
        ++numSplits;
    }
    return ret;
}

void StringUtil::toLowerCase(String& str) {
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char above 0x7F can have.
    for (char& c : str) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

void StringUtil::toUpperCase(String& str) {
    for (char& c : str) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// With lowerCase only the text from str is lowered, so the pattern must be passed in lower case.
// An empty pattern gives false.
bool StringUtil::startsWith(const String& str, const String& pattern, bool lowerCase) {
    if (pattern.empty() || pattern.size() > str.size()) return false;
    String start = str.substr(0, pattern.size());
    if (lowerCase) toLowerCase(start);
    return start == pattern;
}

bool StringUtil::endsWith(const String& str, const String& pattern, bool lowerCase) {
    if (pattern.empty() || pattern.size() > str.size()) return false;
    String end = str.substr(str.size() - pattern.size());
    if (lowerCase) toLowerCase(end);
    return end == pattern;
}

String StringUtil::standardisePath(const String& init) {
    String path = init;
    for (char& c : path)
        if (c == '\\') c = '/';
    // An empty path becomes "/".
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

void StringUtil::splitFilename(const String& qualifiedName, String& outBasename, String& outPath) {
    String path = qualifiedName;
    for (char& c : path)
        if (c == '\\') c = '/';
    size_t i = path.find_last_of('/');
    if (i == String::npos) {
        outPath.clear();
        outBasename = qualifiedName;
    } else {
        outBasename = path.substr(i + 1);
        // The path keeps its final slash: "a\b\c.txt" gives "a/b/" and "c.txt".
        outPath = path.substr(0, i + 1);
    }
}

void StringUtil::splitBaseFilename(const String& fullName, String& outBasename, String& outExtension) {
    // The last dot decides: "a.tar.gz" gives "a.tar" and "gz".
    size_t i = fullName.find_last_of('.');
    if (i == String::npos) {
        outExtension.clear();
        outBasename = fullName;
    } else {
        outExtension = fullName.substr(i + 1);
        outBasename = fullName.substr(0, i);
    }
}

void StringUtil::splitFullFilename(const String& qualifiedName, String& outBasename, String& outExtention,
                                   String& outPath) {
    String fullName;
    // The path has to go first, or a dot in a directory name could be taken for the extension.
    splitFilename(qualifiedName, fullName, outPath);
    splitBaseFilename(fullName, outBasename, outExtention);
}

bool StringUtil::match(const String& str, const String& pattern, bool caseSensitive) {
    // An empty str matches an empty pattern and nothing else, not even "*".
    if (str.empty()) return pattern.empty();

    String s = str;
    String p = pattern;
    if (!caseSensitive) {
        toLowerCase(s);
        toLowerCase(p);
    }

    // Greedy match with backtracking to the last star: when a literal fails, let the
    // star swallow one more character and try again from there.
    size_t si = 0, pi = 0;
    size_t star = String::npos, mark = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = si;
        } else if (pi < p.size() && p[pi] == s[si]) {
            ++pi;
            ++si;
        } else if (star != String::npos) {
            // For "aab" against "*ab" the b fails at the second a; the star then takes the first
            // a, and "ab" matches from there.
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == '*') ++pi;
    return pi == p.size();
}

String StringUtil::replaceAll(const String& source, const String& replaceWhat, const String& replaceWithWhat) {
    // An empty search text would be found at every position and the loop would not end.
    if (replaceWhat.empty()) return source;
    String result = source;
    size_t pos = 0;
    while ((pos = result.find(replaceWhat, pos)) != String::npos) {
        result.replace(pos, replaceWhat.size(), replaceWithWhat);
        // Stepping over the inserted text keeps it from being searched again, so replacing "a" by
        // "aa" ends.
        pos += replaceWithWhat.size();
    }
    return result;
}

} // namespace Zorv
