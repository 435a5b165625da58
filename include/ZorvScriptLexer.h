/**
 * @file ZorvScriptLexer.h
 * @brief Splits the text of a material-style script into tokens.
 */
#ifndef ZORV_SCRIPTLEXER_H
#define ZORV_SCRIPTLEXER_H

#include "ZorvPrerequisites.h"
#include "ZorvSharedPtr.h"

#include <vector>

namespace Zorv {

/// The kinds of token; the values are part of the interface.
enum ScriptTokenType {
    TID_LBRACE = 0,   ///< "{"
    TID_RBRACE = 1,   ///< "}"
    TID_COLON = 2,    ///< ":"
    TID_VARIABLE = 3, ///< begins with "$"
    TID_WORD = 4,     ///< anything else
    TID_QUOTE = 5,    ///< a double-quoted string, both quotes kept
    TID_NEWLINE = 6   ///< one or more line breaks
};

/// @brief One token with where it came from.
struct ZORV_EXPORT ScriptToken {
    String lexeme;
    String file;
    uint32 line = 0; ///< counted from 1
    uint32 type = TID_WORD;
};
/// Tokens are held by value: a script has hundreds of thousands of them.
typedef std::vector<ScriptToken> ScriptTokenList;
typedef SharedPtr<ScriptTokenList> ScriptTokenListPtr;

/**
 * @brief Turns script text into tokens in one pass.
 *
 * Blanks separate tokens, runs of line feeds give one newline token, "//" and "/ *...* /" comments
 * are dropped, quoted strings keep their quotes and turn `\"` into `"`.
 */
class ZORV_EXPORT ScriptLexer {
public:
    /**
     * @brief The tokens of `text`; each records `source` and its line.
     * @throws InvalidStateException when a quoted string is not closed before the end of the text.
     */
    ScriptTokenListPtr tokenize(const String& text, const String& source);
};

} // namespace Zorv

#endif
