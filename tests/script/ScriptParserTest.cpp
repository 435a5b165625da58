/*
 * Checks the tree that the parser builds from the lexer's tokens, and the errors it raises for
 * malformed scripts. Whole scripts go through parse, which runs lexer and parser in turn, and show
 * flattens the resulting tree into one string for comparison. The chunk test calls parseChunk
 * directly, as that entry point takes bare values instead of statements.
 */
#include <gtest/gtest.h>

#include "ZorvException.h"
#include "ZorvScriptParser.h"

using namespace Zorv;

namespace {

ConcreteNodeListPtr parse(const String& text) {
    ScriptLexer lexer;
    ScriptParser parser;
    return parser.parse(lexer.tokenize(text, "p.material"));
}

/// A compact picture of the tree: text(type)[children].
std::string show(const ConcreteNodeList& nodes) {
    // Each call starts with its own empty string, so the space goes only between siblings.
    std::string out;
    for (const ConcreteNodePtr& n : nodes) {
        if (!out.empty()) out += " ";
        out += n->token + "(" + std::to_string(n->type) + ")";
        if (!n->children.empty()) out += "[" + show(n->children) + "]";
    }
    return out;
}

TEST(Parser, ObjectsPropertiesImportsAndVariables) {
    ConcreteNodeListPtr nodes = parse("import * from \"base.material\"\n"
                                      "set $c \"1 0 0\"\n"
                                      "abstract material a : b\n"
                                      "{\n"
                                      "  technique { pass { diffuse $c } }\n"
                                      "  lod_values 1 2\n"
                                      "}\n"
                                      "\n");
    // The first word of a statement is the parent of the rest. For an object, both braces are its
    // children and the body hangs under the opening one. Quoted text loses its quotes and stays
    // one node, so "1 0 0" is a single type 4 value.
    EXPECT_EQ(show(*nodes), "import(3)[*(2) base.material(4)] "
                            "set(1)[$c(0) 1 0 0(4)] "
                            "abstract(2)[material(2) a(2) :(7) b(2) {(5)["
                            "technique(2)[{(5)[pass(2)[{(5)[diffuse(2)[$c(0)]] }(6)]] }(6)] "
                            "lod_values(2)[1(2) 2(2)]] }(6)]");
    // The blank line after the last brace adds no node, so back() is the material object.
    const ConcreteNode& obj = *nodes->back();
    EXPECT_EQ(obj.line, 3u);
    EXPECT_EQ(obj.children.back()->line, 7u);
    EXPECT_EQ(obj.children.front()->parent, &obj);
}

TEST(Parser, ChunkGivesOneNodePerValue) {
    ScriptLexer lexer;
    ScriptParser parser;
    // Values become siblings here, whereas in a statement those after the first would be its
    // children.
    EXPECT_EQ(show(*parser.parseChunk(lexer.tokenize("1 \"a b\" $v", "c"))), "1(2) a b(4) $v(0)");
    try {
        parser.parseChunk(lexer.tokenize("a {", "c"));
        FAIL();
    } catch (const InvalidStateException& e) {
        EXPECT_EQ(e.getDescription(), "unexpected token at line 1");
        EXPECT_EQ(e.getSource(), "ScriptParser::parseChunk");
    }
}

struct ParseError {
    const char* name;
    const char* text;
    const char* message;
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const ParseError& c, std::ostream* os) { *os << c.name; }

class ParserErrors : public ::testing::TestWithParam<ParseError> {};

TEST_P(ParserErrors, ThrowInvalidState) {
    try {
        parse(GetParam().text);
        FAIL() << "no exception";
    } catch (const InvalidStateException& e) {
        // The full message is compared, so the reported line is checked too.
        EXPECT_EQ(e.getDescription(), GetParam().message);
        EXPECT_EQ(e.getSource(), "ScriptParser::parse");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Parser, ParserErrors,
    ::testing::Values(ParseError{"ImportWithoutTarget", "\nimport { x }", "expected import target at line 2"},
                      ParseError{"ImportAtEnd", "a\nimport", "expected import target at line 2"},
                      ParseError{"ImportWithoutSource", "import a from\nb", "expected import source at line 1"},
                      ParseError{"SetWithoutVariable", "\n\nset x y", "expected variable name at line 3"},
                      ParseError{"SetWithoutValue", "set $x\n", "expected variable value at line 1"},
                      ParseError{"SetValueIsVariable", "set $x $y", "expected variable value at line 1"},
                      ParseError{"BraceWithoutHeader", "a\n{\n}\n{\n}", "expected object identifier at line 4"},
                      ParseError{"UnterminatedBlock", "material a\n{\n pass\n {\n", "no matching } found for { at line 4"},
                      ParseError{"StrayClosingBrace", "material a {\n}\n}", "unexpected } at line 3"},
                      ParseError{"ColonStartsStatement", "a\n: b", "unexpected : at line 2"}),
    [](const ::testing::TestParamInfo<ParseError>& info) { return std::string(info.param.name); });

TEST(Parser, DeepNestingIsRefusedNotOverflowed) {
    String text;
    for (int i = 0; i < 100000; ++i) text += "a {";
    // Nesting this deep must end in an exception, not exhaust the call stack.
    EXPECT_THROW(parse(text), InvalidStateException);
    String fine;
    for (int i = 0; i < 200; ++i) fine += "a {\n";
    for (int i = 0; i < 200; ++i) fine += "}\n";
    // 200 closed levels must still parse; each lies inside the one before, which leaves one
    // top-level node.
    EXPECT_EQ(parse(fine)->size(), 1u);
}

} // namespace
