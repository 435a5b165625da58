#include <gtest/gtest.h>

#include "ZorvStringUtil.h"

using namespace Zorv;

namespace {

struct SplitCase {
    // Becomes the last part of the generated test name, so it must be unique in the table and use
    // letters and digits only.
    const char* name;
    String text;
    String delims;
    unsigned int maxSplits;
    StringVector expected;
};

// GoogleTest finds this by argument lookup and prints the case name instead of the raw bytes of
// the struct.
std::ostream& operator<<(std::ostream& os, const SplitCase& c) { return os << c.name; }

class StringUtilSplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(StringUtilSplitTest, Splits) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(StringUtil::split(c.text, c.delims, c.maxSplits), c.expected);
}

// A maxSplits of 0 means no limit. With 2, "a b c d" is cut twice and the rest stays whole as "c
// d". A leading run of delimiters uses up one split without yielding a token, so " a b c" with a
// limit of 1 gives the single token "a b c". Empty text gives one empty token, whereas text made
// of delimiters alone gives none.
INSTANTIATE_TEST_SUITE_P(
    Table, StringUtilSplitTest,
    testing::Values(SplitCase{"RunOfDelimitersIsOne", "a,,b", ",", 0, {"a", "b"}},
                    SplitCase{"LeadingAndTrailingMakeNoEmptyTokens", "  a b  ", " ", 0, {"a", "b"}},
                    SplitCase{"OnlyDelimitersGiveNothing", " \t\n ", "\t\n ", 0, {}},
                    SplitCase{"EmptyGivesOneEmptyToken", "", "\t\n ", 0, {""}},
                    SplitCase{"DefaultSetSplitsTabNewlineBlank", "a\tb\nc d", "\t\n ", 0, {"a", "b", "c", "d"}},
                    SplitCase{"MaxSplitsKeepsRestTogether", "a b c d", " ", 2, {"a", "b", "c d"}},
                    SplitCase{"LeadingRunUsesOneStep", " a b c", " ", 1, {"a b c"}},
                    SplitCase{"LeadingCommaWithMaxOne", ",a", ",", 1, {"a"}},
                    SplitCase{"NoDelimiterIsOneToken", "abc", ",", 0, {"abc"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return String(info.param.name); });

TEST(StringUtilTest, TrimRemovesBlankTabCarriageReturnOnly) {
    struct Case {
        String in;
        bool left, right;
        String out;
    };
    // Newline is not in the trimmed set, so "\nx\n" comes back whole. Each side obeys its own
    // flag: "  x  " trimmed on the left alone keeps its two trailing blanks.
    const Case cases[] = {{" \t\r x y \r\t ", true, true, "x y"},
                          {" \t\r ", true, true, ""},
                          {"  x  ", true, false, "x  "},
                          {"  x  ", false, true, "  x"},
                          {"\nx\n", true, true, "\nx\n"},
                          {"", true, true, ""}};
    for (const Case& c : cases) {
        // trim edits its argument in place, so it works on a copy; the original is still needed
        // for the failure message.
        String s = c.in;
        StringUtil::trim(s, c.left, c.right);
        EXPECT_EQ(s, c.out) << '"' << c.in << '"';
    }
}

TEST(StringUtilTest, TokeniseKeepsQuotedTextTogether) {
    struct Case {
        String text;
        unsigned int maxSplits;
        StringVector expected;
    };
    // Delimiters inside quotes do not split and the quotes themselves are dropped, so a quoted "b
    // c" becomes one token. Unquoted runs of blanks give no empty tokens, but an empty pair of
    // quotes does. With a limit of 1, "a b c" is cut once and leaves "b c".
    const Case cases[] = {
        {"a \"b c\" d", 0, {"a", "b c", "d"}},
        {"\"  spaced  \"", 0, {"  spaced  "}},            // blanks after the opening quote are kept
        {"x \"unclosed rest", 0, {"x", "unclosed rest"}}, // unclosed quote runs to the end
        {"a \"\" b", 0, {"a", "", "b"}},                   // an empty quoted token survives
        {"  a  b  ", 0, {"a", "b"}},
        {"a b c", 1, {"a", "b c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringUtil::tokenise(c.text, " ", "\"", c.maxSplits), c.expected) << c.text;
    // Each quote character closes only itself.
    EXPECT_EQ(StringUtil::tokenise("'a \"b' \"c 'd\"", " ", "\"'"), (StringVector{"a \"b", "c 'd"}));
}

TEST(StringUtilTest, CaseConversionIsBytewise) {
    // The two high bytes differ by 0x20, just like 'A' and 'a', so a mapping that toggled that bit
    // on every byte would alter them.
    String s = "AbC-xyZ \xC4\xE4";
    StringUtil::toLowerCase(s);
    // Bytes above 127 pass through the C mapping as unsigned char and stay unchanged in the "C" locale.
    EXPECT_EQ(s, "abc-xyz \xC4\xE4");
    // Starts from the lowered text, so letters that were capitals at first also prove that they
    // can be raised again.
    StringUtil::toUpperCase(s);
    EXPECT_EQ(s, "ABC-XYZ \xC4\xE4");
}

TEST(StringUtilTest, StartsWithAndEndsWith) {
    struct Case {
        String str, pattern;
        bool lowerCase;
        bool starts, ends;
    };
    // The flag lowers the tested string alone, so "Hello.Mesh" matches "hello" with it and "Hello"
    // without it. An empty pattern counts as no match at either end, and so does a pattern longer
    // than the string.
    const Case cases[] = {
        {"Hello.Mesh", "hello", true, true, false}, {"Hello.Mesh", "Hello", true, false, false},
        {"Hello.Mesh", "Hello", false, true, false}, {"Hello.Mesh", ".mesh", true, false, true},
        {"Hello.Mesh", ".MESH", true, false, false}, // the pattern is not lower-cased
        {"abc", "", true, false, false},             {"ab", "abc", true, false, false},
        {"abc", "abc", false, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StringUtil::startsWith(c.str, c.pattern, c.lowerCase), c.starts) << c.str << " / " << c.pattern;
        EXPECT_EQ(StringUtil::endsWith(c.str, c.pattern, c.lowerCase), c.ends) << c.str << " / " << c.pattern;
    }
}

TEST(StringUtilTest, PathSplitting) {
    EXPECT_EQ(StringUtil::standardisePath("a\\b\\c"), "a/b/c/");
    EXPECT_EQ(StringUtil::standardisePath("a/b/"), "a/b/");
    EXPECT_EQ(StringUtil::standardisePath(""), "/");

    struct Case {
        String qualified, file, base, ext, path;
    };
    const Case cases[] = {{"media\\models/crate.lid.mesh", "crate.lid.mesh", "crate.lid", "mesh", "media/models/"},
                          {"plain", "plain", "plain", "", ""},
                          {"dir/", "", "", "", "dir/"},
                          {"/root.cfg", "root.cfg", "root", "cfg", "/"},
                          {".hidden", ".hidden", "", "hidden", ""}};
    for (const Case& c : cases) {
        String file, base, path, ext;
        StringUtil::splitFilename(c.qualified, file, path);
        EXPECT_EQ(file, c.file) << c.qualified;
        EXPECT_EQ(path, c.path) << c.qualified;
        path.clear();
        StringUtil::splitFullFilename(c.qualified, base, ext, path);
        EXPECT_EQ(base, c.base) << c.qualified;
        EXPECT_EQ(ext, c.ext) << c.qualified;
        EXPECT_EQ(path, c.path) << c.qualified;
    }
    String base = "x", ext = "y";
    StringUtil::splitBaseFilename("archive.tar.gz", base, ext);
    EXPECT_EQ(base, "archive.tar");
    EXPECT_EQ(ext, "gz");
}

TEST(StringUtilTest, WildcardMatch) {
    struct Case {
        String str, pattern;
        bool caseSensitive;
        bool matches;
    };
    // In "abcbd" against "*bd" the first b is followed by c, so the star has to reach further and
    // match from the second b. A star may also stand for nothing, as in "abc*" and "a**c" on
    // "abc". Text and pattern must both be used up: "ab" does not match "abc", nor the reverse.
    const Case cases[] = {
        {"Entity12", "entity*", false, true},
        {"Entity12", "entity*", true, false},
        {"abcbd", "*bd", true, true},
        {"aaab", "*aab", true, true}, // needs the star to take one more character after a false start
        {"mississippi", "m*iss*ppi", true, true},
        {"mississippi", "m*iss*ppx", true, false},
        {"abc", "*", true, true},
        {"abc", "a**c", true, true},
        {"abc", "abc*", true, true},
        {"abc", "ab", true, false},
        {"ab", "abc", true, false},
        {"abc", "", true, false},
        {"", "", true, true},
        {"", "*", true, false}, // an empty string matches only the empty pattern
        {"x.material", "*.MATERIAL", false, true},
        {"x.material", "*.MATERIAL", true, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringUtil::match(c.str, c.pattern, c.caseSensitive), c.matches)
            << '"' << c.str << "\" ~ \"" << c.pattern << "\" case " << c.caseSensitive;
}

TEST(StringUtilTest, ReplaceAllNeverRescansInsertedText) {
    EXPECT_EQ(StringUtil::replaceAll("a.b.c", ".", "::"), "a::b::c");
    // The search resumes behind each inserted "aa", so three letters become six. Resuming inside
    // the insertion would find a fresh "a" each time and not end.
    EXPECT_EQ(StringUtil::replaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(StringUtil::replaceAll("abab", "ab", ""), "");
    EXPECT_EQ(StringUtil::replaceAll("xyz", "q", "r"), "xyz");
    // An empty search text would match everywhere forever; the source comes back unchanged.
    EXPECT_EQ(StringUtil::replaceAll("xyz", "", "r"), "xyz");
}

} // namespace
