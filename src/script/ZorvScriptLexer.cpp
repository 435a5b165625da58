/*
 * Splits script text into words, variables, quotes, braces, colons and line feeds, each with its
 * file and line. tokenize walks the text once and hands the lexemes to a sink, which sets the type
 * from the characters and folds runs of line feeds into one. Comments and blanks produce no
 * tokens.
 */
#include "ZorvScriptLexer.h"

#include "ZorvException.h"
#include "ZorvStringConverter.h"

namespace Zorv {

namespace {

uint32 tokenTypeOf(const String& lexeme) {
    if (lexeme.size() == 1) {
        switch (lexeme[0]) {
        case '\n': return TID_NEWLINE;
        case '$': return TID_VARIABLE;
        case ':': return TID_COLON;
        case '{': return TID_LBRACE;
        case '}': return TID_RBRACE;
        default: return TID_WORD;
        }
    }
    if (lexeme.empty()) return TID_WORD;
    if (lexeme[0] == '$') return TID_VARIABLE;
    if (lexeme.size() >= 2 && lexeme.front() == '"' && lexeme.back() == '"') return TID_QUOTE;
    return TID_WORD;
}

class TokenSink {
public:
    TokenSink(ScriptTokenList& list, const String& source) : mList(list), mSource(source) {}
    void push(String&& lexeme, uint32 line) {
        uint32 type = tokenTypeOf(lexeme);
        // Blank lines and comment-only lines between statements mean nothing to the parser.
        if (type == TID_NEWLINE && !mList.empty() && mList.back()->type == TID_NEWLINE) return;
        ScriptTokenPtr token(new ScriptToken);
        token->lexeme = std::move(lexeme);
        token->file = mSource;
        token->line = line;
        token->type = type;
        mList.push_back(token);
    }

private:
    ScriptTokenList& mList;
    const String& mSource;
};

// The carriage return counts as blank, so text with CRLF line ends gives the same tokens as text
// with plain line feeds.
inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }
// Quotes and slashes do not end a word, so a//b is one word: a comment is recognized only where a
// token could start.
inline bool endsWord(char c) { return isBlank(c) || c == '\n' || c == '{' || c == '}' || c == ':'; }

} // namespace

ScriptTokenListPtr ScriptLexer::tokenize(const String& text, const String& source) {
    ScriptTokenListPtr result(new ScriptTokenList);
    TokenSink sink(*result, source);
    const size_t n = text.size();
    uint32 line = 1;
    size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (isBlank(c)) {
            ++i;
        } else if (c == '\n') {
            sink.push(String(1, '\n'), line);
            ++line;
            ++i;
        } else if (c == '{' || c == '}' || c == ':') {
            sink.push(String(1, c), line);
            ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            // The line feed that ends the comment is left for the main loop: it still ends the line.
            while (i < n && text[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            i += 2;
            while (i < n && !(text[i] == '*' && i + 1 < n && text[i + 1] == '/')) {
                // Line feeds inside a block comment are counted but give no token, so a statement
                // continues across the comment.
                if (text[i] == '\n') ++line;
                ++i;
            }
            // A comment that is never closed swallows the rest of the text without an error.
            i = (i < n) ? i + 2 : n;
        } else if (c == '"') {
            const uint32 startLine = line;
            String lexeme(1, '"');
            ++i;
            bool closed = false;
            while (i < n) {
                const char q = text[i];
                // Only an escaped quote loses its backslash. Other pairs are kept whole but
                // consumed together, so in "a\\" the second backslash does not escape the closing
                // quote.
                if (q == '\\' && i + 1 < n) {
                    if (text[i + 1] == '"') {
                        lexeme += '"';
                    } else {
                        lexeme += q;
                        lexeme += text[i + 1];
                        if (text[i + 1] == '\n') ++line;
                    }
                    i += 2;
                    continue;
                }
                ++i;
                if (q == '"') {
                    closed = true;
                    break;
                }
                if (q == '\n') ++line;
                lexeme += q;
            }
            if (!closed)
                ZORV_EXCEPT(Exception::ERR_INVALID_STATE,
                            "no matching \" found for \" at line " + StringConverter::toString(startLine),
                            "ScriptLexer::tokenize");
            // The outer quotes stay in the lexeme because tokenTypeOf recognizes a quote by them.
            lexeme += '"';
            sink.push(std::move(lexeme), startLine);
        } else {
            // Words and variables alike run to the next separator.
            const size_t start = i;
            while (i < n && !endsWord(text[i])) ++i;
            // The word has at least one character, since the branches above take every character
            // that endsWord accepts. A separator added to endsWord without its own branch would
            // make this loop push empty words forever.
            sink.push(text.substr(start, i - start), line);
        }
    }
    return result;
}

} // namespace Zorv
