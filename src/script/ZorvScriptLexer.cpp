/*
 * Splits script text into tokens for the parser in one pass from front to back. The main loop
 * picks a branch by the first character, skips blanks and comments, and hands the rest to a sink
 * that adds file, line and type. Line feeds are tokens too, with a run of them reduced to one. An
 * unclosed quote raises an exception.
 */
#include "ZorvScriptLexer.h"

#include "ZorvException.h"
#include "ZorvStringConverter.h"

namespace Zorv {

namespace {

uint32 tokenTypeOf(const char* lexeme, size_t size) {
    if (size == 1) {
        switch (lexeme[0]) {
        case '\n': return TID_NEWLINE;
        case '$': return TID_VARIABLE;
        case ':': return TID_COLON;
        case '{': return TID_LBRACE;
        case '}': return TID_RBRACE;
        default: return TID_WORD;
        }
    }
    if (size == 0) return TID_WORD;
    if (lexeme[0] == '$') return TID_VARIABLE;
    // Both marks are needed, so a single quote mark on its own is a word.
    if (size >= 2 && lexeme[0] == '"' && lexeme[size - 1] == '"') return TID_QUOTE;
    return TID_WORD;
}

class TokenSink {
public:
    TokenSink(ScriptTokenList& list, const String& source) : mList(list), mSource(source) {}
    void push(const char* lexeme, size_t size, uint32 type, uint32 line) {
        ScriptToken& token = mList.emplace_back();
        token.lexeme.assign(lexeme, size);
        token.file = mSource;
        token.line = line;
        token.type = type;
    }
    void push(const char* lexeme, size_t size, uint32 line) { push(lexeme, size, tokenTypeOf(lexeme, size), line); }
    // The token that is kept carries the line of the first line feed in a run.
    void newline(uint32 line) {
        // Blank lines and comment-only lines between statements mean nothing to the parser.
        if (!mList.empty() && mList.back().type == TID_NEWLINE) return;
        push("\n", 1, TID_NEWLINE, line);
    }

private:
    ScriptTokenList& mList;
    const String& mSource;
};

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

/// The characters that end a word or variable, looked up in one table load per character.
struct WordEnds {
    bool table[256] = {};
    WordEnds() {
        for (unsigned char c : {' ', '\t', '\r', '\n', '{', '}', ':'}) table[c] = true;
    }
};
const WordEnds kWordEnds;
// The cast matters: where char is signed, a byte of 0x80 or above would give a negative index.
inline bool endsWord(char c) { return kWordEnds.table[static_cast<unsigned char>(c)]; }

} // namespace

ScriptTokenListPtr ScriptLexer::tokenize(const String& text, const String& source) {
    ScriptTokenListPtr result(new ScriptTokenList);
    // Material scripts hold about one token per six bytes; growing from there is cheap, tokens move.
    result->reserve(text.size() / 6 + 16);
    TokenSink sink(*result, source);
    const char* const data = text.data();
    const size_t n = text.size();
    uint32 line = 1;
    size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (isBlank(c)) {
            ++i;
        } else if (c == '\n') {
            sink.newline(line);
            ++line;
            ++i;
        } else if (c == '{' || c == '}' || c == ':') {
            sink.push(data + i, 1, line);
            ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            // The line feed that ends the comment is left for the main loop: it still ends the line.
            while (i < n && text[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            i += 2;
            // A block comment gives no newline token even when it spans lines, so the statement
            // around it goes on. Left open, it runs to the end of the text.
            while (i < n && !(text[i] == '*' && i + 1 < n && text[i + 1] == '/')) {
                if (text[i] == '\n') ++line;
                ++i;
            }
            i = (i < n) ? i + 2 : n;
        } else if (c == '"') {
            const uint32 startLine = line;
            String lexeme(1, '"');
            ++i;
            bool closed = false;
            while (i < n) {
                const char q = text[i];
                if (q == '\\' && i + 1 < n) {
                    // Only an escaped quote loses its backslash. Other pairs are kept whole and
                    // stepped over together, so after two backslashes a quote mark closes the
                    // token.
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
            lexeme += '"';
            // The lexeme keeps both marks, by which tokenTypeOf recognises a quote, and the line
            // is the one where it opened.
            sink.push(lexeme.data(), lexeme.size(), startLine);
        } else {
            // Words and variables alike run to the next separator.
            const size_t start = i;
            while (i < n && !endsWord(data[i])) ++i;
            sink.push(data + start, i - start, line);
        }
    }
    return result;
}

} // namespace Zorv
