/*
 * Turns the flat token list of a script into a tree of concrete nodes that live in a ScriptArena.
 * ScriptParser::parse creates the arena, and parseScriptTokens runs a recursive-descent Parser
 * over the tokens: statements loops over one block and picks a method for the next statement, and
 * nodeStatement calls back into statements for a nested body. The methods share one cursor, mPos,
 * which only moves forward and is left on the first token not yet consumed. A syntax error ends
 * the parse with an exception that names the line. parseChunk skips all this and builds a flat
 * list without parents.
 */
#include "ZorvScriptParser.h"

#include "ZorvAbstractTreeBuilder.h"
#include "ZorvException.h"
#include "ZorvScriptArena.h"
#include "ZorvStringConverter.h"

namespace Zorv {

namespace {

const char* const kParse = "ScriptParser::parse";

// Marked noreturn, so callers write no return or break after it; the brace and colon cases in
// statements would otherwise fall through.
[[noreturn]] void fail(const String& what, uint32 line, const char* source = kParse) {
    ZORV_EXCEPT(Exception::ERR_INVALID_STATE, what + " at line " + StringConverter::toString(line), source);
}


// Any token type without a case becomes a word. The keywords import and set come out as words too,
// and their statement methods then overwrite the type.
uint32 nodeTypeOf(uint32 tokenType) {
    switch (tokenType) {
    case TID_LBRACE: return CNT_LBRACE;
    case TID_RBRACE: return CNT_RBRACE;
    case TID_COLON: return CNT_COLON;
    case TID_VARIABLE: return CNT_VARIABLE;
    case TID_QUOTE: return CNT_QUOTE;
    default: return CNT_WORD;
    }
}

/// A node for storing in a list of the arena's (a view; see ScriptArena).
ConcreteNodePtr makeNode(ScriptArena& arena, const ScriptToken& token, ConcreteNode* parent) {
    ConcreteNodePtr node = arena.makeView<ConcreteNode>();
    // Quotes lose their surrounding double quotes.
    if (token.type == TID_QUOTE)
        node->token.assign(token.lexeme, 1, token.lexeme.size() - 2);
    else
        node->token = token.lexeme;
    node->file = token.file;
    node->line = token.line;
    node->type = nodeTypeOf(token.type);
    node->parent = parent;
    return node;
}

// Holds references to the token list and the arena, so both must outlive it. One instance serves
// one pass, as mPos is never reset.
class Parser {
public:
    Parser(const ScriptTokenList& tokens, ScriptArena& arena) : mTokens(tokens), mArena(arena) {}

    /// Statements up to the end of the tokens (depth 0) or up to the "}" that closes the block.
    void statements(ConcreteNodeList& out, ConcreteNode* parent, size_t depth, const ScriptToken* opener) {
        for (;;) {
            skipNewlines();
            if (atEnd()) {
                // A null opener marks the top level, where running out of tokens is the normal
                // end. Inside a block the error points at the opening brace.
                if (opener) fail("no matching } found for {", opener->line);
                return;
            }
            const ScriptToken& token = peek();
            switch (token.type) {
            // The closing brace is left unconsumed, because nodeStatement makes a node of it once
            // this call returns.
            case TID_RBRACE:
                if (!opener) fail("unexpected }", token.line);
                return;
            case TID_LBRACE:
                fail("expected object identifier", token.line);
            case TID_COLON:
                fail("unexpected :", token.line);
            default:
                break;
            }
            // Both keywords work at any depth, since nested bodies run through this same loop. A
            // quoted token fails the type test and starts an ordinary node.
            if (token.type == TID_WORD && token.lexeme == "import")
                out.push_back(importStatement(parent));
            else if (token.type == TID_WORD && token.lexeme == "set")
                out.push_back(setStatement(parent));
            else
                out.push_back(nodeStatement(parent, depth));
        }
    }

private:
    bool atEnd() const { return mPos >= mTokens.size(); }
    // Neither peek nor next checks bounds, so atEnd() has to be false before either is called.
    const ScriptToken& peek() const { return mTokens[mPos]; }
    const ScriptToken& next() { return mTokens[mPos++]; }
    void skipNewlines() {
        while (!atEnd() && peek().type == TID_NEWLINE) ++mPos;
    }
    static bool isValue(uint32 type) { return type == TID_WORD || type == TID_QUOTE; }

    ConcreteNodePtr importStatement(ConcreteNode* parent) {
        const ScriptToken& keyword = next();
        ConcreteNodePtr node = makeNode(mArena, keyword, parent);
        node->type = CNT_IMPORT;
        if (atEnd() || !isValue(peek().type)) fail("expected import target", lineHere(keyword));
        node->children.reserve(2);
        node->children.push_back(makeNode(mArena, next(), node.get()));
        // The word between target and source ("from") carries no meaning.
        if (!atEnd() && peek().type != TID_NEWLINE) ++mPos;
        if (atEnd() || !isValue(peek().type)) fail("expected import source", lineHere(keyword));
        node->children.push_back(makeNode(mArena, next(), node.get()));
        return node;
    }

    ConcreteNodePtr setStatement(ConcreteNode* parent) {
        const ScriptToken& keyword = next();
        ConcreteNodePtr node = makeNode(mArena, keyword, parent);
        node->type = CNT_VARIABLE_ASSIGN;
        if (atEnd() || peek().type != TID_VARIABLE) fail("expected variable name", lineHere(keyword));
        node->children.reserve(2);
        node->children.push_back(makeNode(mArena, next(), node.get()));
        if (atEnd() || !isValue(peek().type)) fail("expected variable value", lineHere(keyword));
        node->children.push_back(makeNode(mArena, next(), node.get()));
        return node;
    }

    ConcreteNodePtr nodeStatement(ConcreteNode* parent, size_t depth) {
        ConcreteNodePtr node = makeNode(mArena, next(), parent);
        size_t end = mPos;
        // For the tokens "material Foo : Bar {" the cursor stands at 1 here and the scan stops at
        // 4, so room for 3 values and 2 braces is reserved.
        while (end < mTokens.size()) {
            const uint32 type = mTokens[end].type;
            if (type == TID_NEWLINE || type == TID_LBRACE || type == TID_RBRACE) break;
            ++end;
        }
        // Room for the header's values and the two braces of a body.
        node->children.reserve(end - mPos + 2);
        while (mPos < end) node->children.push_back(makeNode(mArena, next(), node.get()));
        // A body may open on a later line; anything else there starts the next statement.
        size_t look = mPos;
        while (look < mTokens.size() && mTokens[look].type == TID_NEWLINE) ++look;
        if (look >= mTokens.size() || mTokens[look].type != TID_LBRACE) return node;
        // The cursor passes the newlines only once a brace is known to follow; without one, the
        // return above leaves it right after the header.
        mPos = look;
        const ScriptToken& opener = next();
        // Checked before recursing, which bounds the call stack. A top-level object's body has
        // depth 1, and a body at exactly MAX_NESTING is still accepted.
        if (depth + 1 > ScriptParser::MAX_NESTING)
            fail("objects nested deeper than " + StringConverter::toString(unsigned(ScriptParser::MAX_NESTING)) +
                     " levels",
                 opener.line);
        node->children.push_back(makeNode(mArena, opener, node.get()));
        // The body's statements hang under the opening brace node, not under the object itself;
        // the closing brace becomes the opening brace's sibling.
        ConcreteNode* lbrace = node->children.back().get();
        statements(lbrace->children, lbrace, depth + 1, &opener);
        // With an opener given, statements returns only when the cursor is on a closing brace, so
        // next() has a token to take.
        node->children.push_back(makeNode(mArena, next(), node.get()));
        return node;
    }

    /// The line of the token that is missing: the next one, or the keyword's at the end of the text.
    uint32 lineHere(const ScriptToken& keyword) const { return atEnd() ? keyword.line : peek().line; }

    const ScriptTokenList& mTokens;
    ScriptArena& mArena;
    size_t mPos = 0;
};

} // namespace

ConcreteNodeListPtr parseScriptTokens(const ScriptTokenList& tokens, ScriptArena& arena) {
    ConcreteNodeListPtr nodes = arena.make<ConcreteNodeList>();
    Parser parser(tokens, arena);
    parser.statements(*nodes, nullptr, 0, nullptr);
    return nodes;
}

ConcreteNodeListPtr ScriptParser::parse(const ScriptTokenListPtr& tokens) {
    SharedPtr<ScriptArena> arena = ScriptArena::create();
    if (!tokens) return arena->make<ConcreteNodeList>();
    return parseScriptTokens(*tokens, *arena);
}

ConcreteNodeListPtr ScriptParser::parseChunk(const ScriptTokenListPtr& tokens) {
    SharedPtr<ScriptArena> arena = ScriptArena::create();
    ConcreteNodeListPtr nodes = arena->make<ConcreteNodeList>();
    if (!tokens) return nodes;
    nodes->reserve(tokens->size());
    for (const ScriptToken& token : *tokens) {
        // Newlines, braces and colons are refused here, since a chunk is a plain run of values
        // with no statement structure.
        if (token.type != TID_WORD && token.type != TID_QUOTE && token.type != TID_VARIABLE)
            fail("unexpected token", token.line, "ScriptParser::parseChunk");
        nodes->push_back(makeNode(*arena, token, nullptr));
    }
    return nodes;
}

} // namespace Zorv
