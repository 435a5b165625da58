/*
 * Checks how script text is cut into tokens and on which line each is reported. The table cases go
 * through describe, which runs a fresh lexer and compares type, lexeme and line as one string.
 * Quotes left open are tested apart, because they end in an exception instead of a token list.
 */
#include <gtest/gtest.h>

#include "ZorvException.h"
#include "ZorvScriptLexer.h"

using namespace Zorv;

namespace {

/// "type:lexeme@line" per token, newlines shown as "NL".
std::vector<std::string> describe(const String& text) {
    ScriptLexer lexer;
    std::vector<std::string> out;
    ScriptTokenListPtr tokens = lexer.tokenize(text, "test.material");
    for (const ScriptToken& t : *tokens) {
        // EXPECT works in a function that returns a value; ASSERT would not compile here.
        EXPECT_EQ(t.file, "test.material");
        out.push_back(std::to_string(t.type) + ":" + (t.type == TID_NEWLINE ? "NL" : t.lexeme) + "@" +
                      std::to_string(t.line));
    }
    return out;
}

struct LexCase {
    const char* name;
    const char* text;
    std::vector<std::string> tokens;
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const LexCase& c, std::ostream* os) { *os << c.name; }

class LexerCases : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexerCases, GivesTokens) { EXPECT_EQ(describe(GetParam().text), GetParam().tokens); }

// A token carries the line where it begins: the quote over two lines is at 1, the y after it at 2.
// A run of line ends, blank lines and comments gives one newline token, at the first one's line.
// An escaped quote loses its backslash, while \n stays two characters.
INSTANTIATE_TEST_SUITE_P(
    Lexer, LexerCases,
    ::testing::Values(
        LexCase{"HeaderWithSpaces", "material a : b\n{", {"4:material@1", "4:a@1", "2::@1", "4:b@1", "6:NL@1", "0:{@2"}},
        LexCase{"HeaderWithoutSpaces", "material a:b{", {"4:material@1", "4:a@1", "2::@1", "4:b@1", "0:{@1"}},
        LexCase{"EscapedQuoteKept", "source \"a\\\"b\\n\"", {"4:source@1", "5:\"a\"b\\n\"@1"}},
        LexCase{"QuoteSpansLines", "x \"a\nb\" y", {"4:x@1", "5:\"a\nb\"@1", "4:y@2"}},
        LexCase{"CommentsAndBlankLinesMerge", "a // one\n\n  // two\n\r\nb",
                {"4:a@1", "6:NL@1", "4:b@5"}},
        LexCase{"BlockCommentCountsLines", "a /* x\ny\n*/ b", {"4:a@1", "4:b@3"}},
        LexCase{"UnterminatedBlockCommentEndsText", "a /* b", {"4:a@1"}},
        LexCase{"Variables", "set $v\t$ x$y", {"4:set@1", "3:$v@1", "3:$@1", "4:x$y@1"}},
        LexCase{"PendingWordAtEnd", "}word", {"1:}@1", "4:word@1"}},
        LexCase{"SlashInsideWordIsNoComment", "texture a//b.png", {"4:texture@1", "4:a//b.png@1"}},
        LexCase{"EmptyQuote", "\"\"", {"5:\"\"@1"}}),
    [](const ::testing::TestParamInfo<LexCase>& info) { return std::string(info.param.name); });

TEST(LexerErrors, UnterminatedQuoteReportsTheLineWhereItBegan) {
    ScriptLexer lexer;
    for (const char* text : {"a\nb \"open\nstill open", "a\nb \"ends with escape\\\"", "a\nb \"\\"}) {
        try {
            lexer.tokenize(text, "x");
            FAIL() << "no exception for " << text;
        } catch (const InvalidStateException& e) {
            EXPECT_EQ(e.getDescription(), "no matching \" found for \" at line 2");
            EXPECT_EQ(e.getSource(), "ScriptLexer::tokenize");
            EXPECT_EQ(e.getNumber(), Exception::ERR_INVALID_STATE);
        }
    }
}

} // namespace
