#include "ZorvScriptParser.h"

#include "ZorvException.h"
#include "ZorvStringConverter.h"

namespace Zorv {

namespace {

const char* const kParse = "ScriptParser::parse";

[[noreturn]] void fail(const String& what, uint32 line, const char* source = kParse) {
    ZORV_EXCEPT(Exception::ERR_INVALID_STATE, what + " at line " + StringConverter::toString(line), source);
}

/// The text a concrete node keeps: quotes lose their surrounding double quotes.
String nodeText(const ScriptToken& token) {
    if (token.type == TID_QUOTE) return token.lexeme.substr(1, token.lexeme.size() - 2);
    return token.lexeme;
}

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

ConcreteNodePtr makeNode(const ScriptToken& token, ConcreteNode* parent) {
    ConcreteNodePtr node(new ConcreteNode);
    node->token = nodeText(token);
    node->file = token.file;
    node->line = token.line;
    node->type = nodeTypeOf(token.type);
    node->parent = parent;
    return node;
}

class Parser {
public:
    explicit Parser(const ScriptTokenList& tokens) : mTokens(tokens) {}

    /// Statements up to the end of the tokens (depth 0) or up to the "}" that closes the block.
    void statements(ConcreteNodeList& out, ConcreteNode* parent, size_t depth, const ScriptToken* opener) {
        for (;;) {
            skipNewlines();
            if (atEnd()) {
                if (opener) fail("no matching } found for {", opener->line);
                return;
            }
            const ScriptToken& token = peek();
            switch (token.type) {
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
    const ScriptToken& peek() const { return mTokens[mPos]; }
    const ScriptToken& next() { return mTokens[mPos++]; }
    void skipNewlines() {
        while (!atEnd() && peek().type == TID_NEWLINE) ++mPos;
    }
    static bool isValue(uint32 type) { return type == TID_WORD || type == TID_QUOTE; }

    ConcreteNodePtr importStatement(ConcreteNode* parent) {
        const ScriptToken& keyword = next();
        ConcreteNodePtr node = makeNode(keyword, parent);
        node->type = CNT_IMPORT;
        if (atEnd() || !isValue(peek().type)) fail("expected import target", lineHere(keyword));
        node->children.push_back(makeNode(next(), node.get()));
        // The word between target and source ("from") carries no meaning.
        if (!atEnd() && peek().type != TID_NEWLINE) ++mPos;
        if (atEnd() || !isValue(peek().type)) fail("expected import source", lineHere(keyword));
        node->children.push_back(makeNode(next(), node.get()));
        return node;
    }

    ConcreteNodePtr setStatement(ConcreteNode* parent) {
        const ScriptToken& keyword = next();
        ConcreteNodePtr node = makeNode(keyword, parent);
        node->type = CNT_VARIABLE_ASSIGN;
        if (atEnd() || peek().type != TID_VARIABLE) fail("expected variable name", lineHere(keyword));
        node->children.push_back(makeNode(next(), node.get()));
        if (atEnd() || !isValue(peek().type)) fail("expected variable value", lineHere(keyword));
        node->children.push_back(makeNode(next(), node.get()));
        return node;
    }

    ConcreteNodePtr nodeStatement(ConcreteNode* parent, size_t depth) {
        ConcreteNodePtr node = makeNode(next(), parent);
        while (!atEnd()) {
            const uint32 type = peek().type;
            if (type == TID_NEWLINE || type == TID_LBRACE || type == TID_RBRACE) break;
            node->children.push_back(makeNode(next(), node.get()));
        }
        // A body may open on a later line; anything else there starts the next statement.
        size_t look = mPos;
        while (look < mTokens.size() && mTokens[look].type == TID_NEWLINE) ++look;
        if (look >= mTokens.size() || mTokens[look].type != TID_LBRACE) return node;
        mPos = look;
        const ScriptToken& opener = next();
        if (depth + 1 > ScriptParser::MAX_NESTING)
            fail("objects nested deeper than " + StringConverter::toString(unsigned(ScriptParser::MAX_NESTING)) +
                     " levels",
                 opener.line);
        ConcreteNodePtr lbrace = makeNode(opener, node.get());
        node->children.push_back(lbrace);
        statements(lbrace->children, lbrace.get(), depth + 1, &opener);
        node->children.push_back(makeNode(next(), node.get()));
        return node;
    }

    /// The line of the token that is missing: the next one, or the keyword's at the end of the text.
    uint32 lineHere(const ScriptToken& keyword) const { return atEnd() ? keyword.line : peek().line; }

    const ScriptTokenList& mTokens;
    size_t mPos = 0;
};

} // namespace

ConcreteNodeListPtr ScriptParser::parse(const ScriptTokenListPtr& tokens) {
    ConcreteNodeListPtr nodes(new ConcreteNodeList);
    if (!tokens) return nodes;
    Parser parser(*tokens);
    parser.statements(*nodes, nullptr, 0, nullptr);
    return nodes;
}

ConcreteNodeListPtr ScriptParser::parseChunk(const ScriptTokenListPtr& tokens) {
    ConcreteNodeListPtr nodes(new ConcreteNodeList);
    if (!tokens) return nodes;
    for (const ScriptToken& token : *tokens) {
        if (token.type != TID_WORD && token.type != TID_QUOTE && token.type != TID_VARIABLE)
            fail("unexpected token", token.line, "ScriptParser::parseChunk");
        nodes->push_back(makeNode(token, nullptr));
    }
    return nodes;
}

} // namespace Zorv
