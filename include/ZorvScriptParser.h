/**
 * @file ZorvScriptParser.h
 * @brief Builds the concrete syntax tree of a script from its tokens.
 */
#ifndef ZORV_SCRIPTPARSER_H
#define ZORV_SCRIPTPARSER_H

#include "ZorvScriptLexer.h"

#include <vector>

namespace Zorv {

/// The kinds of concrete node; the values are part of the interface.
enum ConcreteNodeType {
    CNT_VARIABLE = 0,
    CNT_VARIABLE_ASSIGN = 1,
    CNT_WORD = 2,
    CNT_IMPORT = 3,
    CNT_QUOTE = 4, ///< the text holds the string without its quotes
    CNT_LBRACE = 5,
    CNT_RBRACE = 6,
    CNT_COLON = 7
};

struct ConcreteNode;
typedef SharedPtr<ConcreteNode> ConcreteNodePtr;
typedef std::vector<ConcreteNodePtr> ConcreteNodeList;
typedef SharedPtr<ConcreteNodeList> ConcreteNodeListPtr;

/**
 * @brief One node of the concrete tree.
 *
 * An object is a header node whose last two children are a left brace (holding the body's
 * statements as its children) and a right brace. An import holds its target and source, a
 * variable assignment its variable and value. The parser's nodes live together in one block that
 * goes when the last pointer to any of them goes.
 */
struct ZORV_EXPORT ConcreteNode {
    String token;
    String file;
    uint32 line = 0;
    uint32 type = CNT_WORD;
    ConcreteNodeList children;
    ConcreteNode* parent = nullptr; ///< not owned
};

/**
 * @brief Parses token lists into concrete nodes.
 *
 * Every fault throws `InvalidStateException` with the line of the offending token. Objects may be
 * nested at most `MAX_NESTING` levels deep, so hostile input cannot exhaust the stack.
 */
class ZORV_EXPORT ScriptParser {
public:
    static const size_t MAX_NESTING = 256;

    /// The statements of a whole script.
    ConcreteNodeListPtr parse(const ScriptTokenListPtr& tokens);
    /// A flat node per word, quote and variable; used for the value of a variable.
    ConcreteNodeListPtr parseChunk(const ScriptTokenListPtr& tokens);
};

} // namespace Zorv

#endif
