/*
 * Checks the script compiler stage by stage, from text to abstract tree to translator calls. Tree
 * tests call _generateAST and compare the result as text through show. Error tests run compile and
 * compare what a RecordingListener collected, written as "code@file:line message", in order of
 * occurrence. The last tests go through a ScriptCompilerManager, whose registered translator
 * managers decide which objects are translated. Listeners and translator managers are handed over
 * as plain pointers, so they have to be in place before the compile and stay alive during it.
 */
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"
#include "ZorvDataStream.h"
#include "ZorvScriptTranslator.h"

using namespace Zorv;
using namespace ZorvTest;

namespace {

class CompilerTest : public ::testing::Test {
protected:
    void SetUp() override { compiler.setListener(&listener); }
    // One flag drives three switches of _generateAST. With false the tree stays as written: bases
    // are just names and $v is still a variable. With true, bases are merged in and variables
    // replaced.
    AbstractNodeListPtr ast(const String& text, bool everything = true) {
        return compiler._generateAST(text, "c.material", everything, everything, everything);
    }
    // Members are destroyed in reverse order, so the compiler goes before the listener it points
    // to, and the log goes last.
    ScriptLog log;
    RecordingListener listener;
    ScriptCompiler compiler;
};

TEST_F(CompilerTest, BuildsObjectsWithNamesBasesIdsAndParents) {
    AbstractNodeListPtr nodes = ast("material a extra : b \"c d\"\n{\n lighting on\n texture \"x y.png\" $v\n}\n"
                                    "abstract pass p {}\n",
                                    false);
    ASSERT_EQ(nodes->size(), 2u);
    ObjectAbstractNode* mat = object(nodes->front());
    ASSERT_TRUE(mat);
    EXPECT_EQ(mat->cls, "material");
    // The manager test further down builds a node with this same id by hand to find the built-in
    // translator for materials, so the two numbers belong together.
    EXPECT_EQ(mat->id, 3u);
    EXPECT_EQ(mat->name, "a");
    EXPECT_EQ(mat->bases, (std::vector<String>{"b", "c d"}));
    // The first word after the class is the name; further words before the colon become values.
    EXPECT_EQ(show(mat->values), "extra");
    EXPECT_FALSE(mat->abstract);
    EXPECT_EQ(mat->line, 1u);
    ASSERT_EQ(mat->children.size(), 2u);
    const PropertyAbstractNode& lighting = static_cast<const PropertyAbstractNode&>(*mat->children.front());
    EXPECT_EQ(lighting.type, ANT_PROPERTY);
    EXPECT_EQ(lighting.id, 87u);
    EXPECT_EQ(lighting.line, 3u);
    EXPECT_EQ(lighting.parent, mat);
    const AtomAbstractNode& on = static_cast<const AtomAbstractNode&>(*lighting.values.front());
    EXPECT_EQ(on.id, 1u);
    EXPECT_EQ(on.parent, &lighting);
    const PropertyAbstractNode& texture = static_cast<const PropertyAbstractNode&>(*mat->children.back());
    EXPECT_EQ(show(texture.values), "x y.png $v");
    // A word the compiler has no id for, such as this file name, carries 0.
    EXPECT_EQ(static_cast<const AtomAbstractNode&>(*texture.values.front()).id, 0u);

    ObjectAbstractNode* pass = object(nodes->back());
    ASSERT_TRUE(pass);
    EXPECT_TRUE(pass->abstract);
    EXPECT_EQ(pass->cls, "pass");
    EXPECT_EQ(pass->name, "p");
}

TEST_F(CompilerTest, AKeptNodeOutlivesItsTreeAndTheNextCompile) {
    AbstractNodePtr kept;
    ObjectAbstractNode* pass = nullptr;
    {
        AbstractNodeListPtr nodes = ast("material base { technique t { pass { lighting on } } }\n"
                                        "material m : base { technique t { pass { depth_write off } } }\n");
        ObjectAbstractNode* technique = object(object(nodes->back())->children.front());
        ASSERT_TRUE(technique);
        // From here on this pointer is what keeps the node alive; pass is a bare pointer into it
        // and is valid only as long as kept is. The list and the technique go out of scope with
        // the block.
        kept = technique->children.front();
        pass = object(kept);
        ASSERT_TRUE(pass);
    }
    // Other compiles reuse the memory of trees nobody holds; this one is held through one node.
    ast("material x { technique { pass { lighting off } } }\n");
    // Both entry points are run, since each builds trees that could take over the memory. They
    // write lighting off, so reused memory would show up below as a changed value.
    compiler.compile("material y { technique { pass { lighting off } } }\n", "y.material", "General");
    EXPECT_EQ(pass->cls, "pass");
    // The pass holds the base's lighting first and its own depth_write after it, both still
    // intact.
    EXPECT_EQ(show(pass->children), "lighting(on) depth_write(off)");
}

TEST_F(CompilerTest, NameExclusionDependsOnTheEnclosingClass) {
    AbstractNodeListPtr nodes = ast("texture_source a {}\n"
                                    "material m { technique { pass { texture_unit { texture_source b {} } } } }\n"
                                    "particle_system ps { emitter Point { } affector Force {} }\n"
                                    "compositor c { technique { target_output { pass clear {} } } }\n"
                                    "material n { pass p {} }\n",
                                    false);
    // show prints a name bare after the class and values in parentheses. The same class can go
    // either way: texture_source keeps its name at top level but not inside a texture_unit, and
    // pass p is named in a material while pass clear in a target_output is not.
    EXPECT_EQ(show(*nodes), "texture_source a{} "
                            "material m{technique {pass {texture_unit {texture_source (b){}}}}} "
                            "particle_system ps{emitter (Point){} affector (Force){}} "
                            "compositor c{technique {target_output {pass (clear){}}}} "
                            "material n{pass p{}}");
}

TEST_F(CompilerTest, ListenerDecidesNameExclusionFirst) {
    struct Excluder : RecordingListener {
        bool handleEvent(ScriptCompiler*, ScriptCompilerEvent* evt, void* retval) override {
            // The type string is checked before the cast below, because the event arrives as its
            // base class.
            if (evt->mType != "processNameExclusion") return false;
            *static_cast<bool*>(retval) = static_cast<ProcessNameExclusionScriptCompilerEvent*>(evt)->mClass == "thing";
            // True says the event was handled; the answer itself travels through retval, true for
            // thing and false for emitter.
            return true;
        }
    } excluder;
    compiler.setListener(&excluder);
    EXPECT_EQ(show(*ast("thing a {}\nemitter b {}", false)), "thing (a){} emitter b{}");
}

TEST_F(CompilerTest, VariablesExpandFromTheNearestScope) {
    AbstractNodeListPtr nodes = ast("set $colour \"1 0 0\"\n"
                                    "material m {\n"
                                    " technique t1 { set $x \"$colour 0.5\"\n pass { diffuse $x\n ambient $colour } }\n"
                                    " technique t2 { pass { specular $x } }\n"
                                    "}\n");
    // $x holds another variable, so it expands twice: first to "$colour 0.5", then to the four
    // values 1 0 0 0.5. It was set inside t1 and is unknown in t2, where the property keeps the
    // text $x and an error is recorded.
    EXPECT_EQ(show(*nodes), "material m{technique t1{pass {diffuse(1 0 0 0.5) ambient(1 0 0)}} "
                            "technique t2{pass {specular($x)}}}");
    EXPECT_EQ(listener.errors, (std::vector<std::string>{"4@c.material:6 $x"}));
    const ObjectAbstractNode* pass =
        object(object(object(nodes->front())->children.front())->children.front());
    const PropertyAbstractNode& diffuse = static_cast<const PropertyAbstractNode&>(*pass->children.front());
    for (const AbstractNodePtr& v : diffuse.values) {
        EXPECT_EQ(v->parent, &diffuse);
        EXPECT_EQ(v->line, 4u);
    }
}

TEST_F(CompilerTest, InheritanceMergesPairsAndCopiesTechniques) {
    AbstractNodeListPtr nodes = ast("material base {\n"
                                    " lod_values 1\n"
                                    " technique hi { scheme a\n pass { ambient 1 } }\n"
                                    " technique { scheme unnamed }\n"
                                    " technique low { scheme b }\n"
                                    "}\n"
                                    "material derived : base {\n"
                                    " technique hi { pass { diffuse 2 } }\n"
                                    " technique { lod_index 3 }\n"
                                    " lod_values 9\n"
                                    "}\n");
    ASSERT_EQ(nodes->size(), 2u);
    // Base children come first, in base order. The two hi techniques merge by name, the unnamed
    // ones pair up with each other, and low is copied as it is. Properties are not matched, so the
    // derived lod_values 9 is added at the end and the inherited 1 stays in front of it.
    EXPECT_EQ(show(object(nodes->back())->children),
              "lod_values(1) "
              "technique hi{scheme(a) pass {ambient(1) diffuse(2)}} "
              "technique {scheme(unnamed) lod_index(3)} "
              "technique low{scheme(b)} "
              "lod_values(9)");
    EXPECT_TRUE(listener.errors.empty());
}

TEST_F(CompilerTest, WildcardNamesOverrideEveryMatchingBaseObject) {
    AbstractNodeListPtr nodes = ast("material base { technique hi_a { } technique hi_b { } technique lo { } technique { } }\n"
                                    "material d : base { technique hi_* { scheme x } }\n"
                                    "material e : base { technique * { lod_index 1 } }\n");
    // Skips the base; d is checked here and the ++it below moves on to e.
    auto it = std::next(nodes->begin());
    // hi_* is a pattern and not an object of its own: its scheme goes into hi_a and hi_b, and no
    // technique named hi_* is left. In the second material * matches the unnamed technique too.
    EXPECT_EQ(show(object(*it)->children),
              "technique hi_a{scheme(x)} technique hi_b{scheme(x)} technique lo{} technique {}");
    EXPECT_EQ(show(object(*++it)->children), "technique hi_a{lod_index(1)} technique hi_b{lod_index(1)} "
                                             "technique lo{lod_index(1)} technique {lod_index(1)}");
}

TEST_F(CompilerTest, BaseVariablesAreInheritedUnlessRedefined) {
    AbstractNodeListPtr nodes = ast("abstract material b { set $a one\n set $b two\n p $a $b }\n"
                                    "material d : b { set $b mine }\n");
    // The inherited property is expanded with the derived object's variables: $a comes from the
    // base, $b from the redefinition. This works only because the base is copied in with its
    // variables still unexpanded.
    EXPECT_EQ(show(object(nodes->back())->children), "p(one mine)");
}

TEST_F(CompilerTest, MutualInheritanceBetweenTopLevelObjectsIsFinite) {
    AbstractNodeListPtr nodes = ast("material x : y { q 1 }\nmaterial y : x { r 1 }\n");
    // x is worked out first and takes the r of a still unexpanded y, giving r q. Then y takes the
    // finished children of x and adds its own, giving r q r. Each base is copied once, so the loop
    // ends.
    EXPECT_EQ(show(object(nodes->front())->children), "r(1) q(1)");
    EXPECT_EQ(show(object(nodes->back())->children), "r(1) q(1) r(1)");
    EXPECT_TRUE(listener.errors.empty());
}

// ---------------------------------------------------------------------------------------------
struct ErrorCase {
    // Becomes part of the generated test's name, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    const char* text;
    // Expected errors in order, written as the RecordingListener stores them. Inner quotes and the
    // empty message count too, because whole strings are compared.
    std::vector<std::string> errors;
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class CompileErrors : public ::testing::TestWithParam<ErrorCase> {};

// The same errors are read in two ways, as the listener heard them and as getErrors keeps them,
// and both must match in number, order and text.
TEST_P(CompileErrors, AreRecordedWithCodeFileAndLine) {
    ScriptLog log;
    RecordingListener listener;
    ScriptCompiler compiler;
    compiler.setListener(&listener);
    EXPECT_FALSE(compiler.compile(GetParam().text, "e.material", "General"));
    EXPECT_EQ(listener.errors, GetParam().errors);
    std::vector<std::string> recorded;
    for (const ScriptCompiler::ErrorPtr& e : compiler.getErrors())
        recorded.push_back(std::to_string(e->code) + "@" + e->file + ":" + std::to_string(e->line) + " " + e->message);
    EXPECT_EQ(recorded, GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(
    Compiler, CompileErrors,
    ::testing::Values(
        ErrorCase{"UndefinedVariable", "material m {\n\n p $nope\n}", {"4@e.material:3 $nope"}},
        ErrorCase{"UndefinedVariableInValues", "material m $v {\n}", {"4@e.material:1 $v"}},
        ErrorCase{"MissingBaseStillCompilesTheRest", "material a : gone {\n}\nmaterial b : a2 {}",
                  {"10@e.material:1 base object named \"gone\" not found in script definition",
                   "10@e.material:3 base object named \"a2\" not found in script definition"}},
        ErrorCase{"MissingImport", "\nimport * from \"none.material\"\nmaterial a {}",
                  {"12@e.material:2 import source \"none.material\" not found in resource group \"General\""}},
        ErrorCase{"DuplicateOverride", "material b { technique t {} }\nmaterial d : b {\n technique t {}\n technique t {}\n}",
                  {"8@e.material:4 t"}},
        ErrorCase{"VariableReferringToItself", "set $a \"x $b\"\nset $b \"$a\"\nmaterial m { p $a }",
                  {"7@e.material:3 variable $a refers to itself"}},
        ErrorCase{"VariableValueThatIsNoChunk", "set $a \"x { y\"\n\nmaterial m { p $a }",
                  {"7@e.material:3 value of variable $a: unexpected token at line 1"}},
        ErrorCase{"InheritsItself", "material a : a { p 1 }", {"7@e.material:1 base object named \"a\" is inherited recursively"}},
        ErrorCase{"InheritsItsContainer", "material a {\n technique t : a {}\n}",
                  {"7@e.material:2 base object named \"a\" is inherited recursively"}},
        ErrorCase{"InheritsThroughACopyOfItself", "material m { technique : m2 {} }\nmaterial m2 { pass : m2 {} }",
                  {"7@e.material:2 base object named \"m2\" is inherited recursively",
                   "7@e.material:2 base object named \"m2\" is inherited recursively"}},
        ErrorCase{"AbstractWithoutClass", "\nabstract {\n}", {"0@e.material:2 abstract object without a class"}}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST(CompilerErrors, ExponentialVariableExpansionIsCut) {
    ScriptLog log;
    RecordingListener listener;
    ScriptCompiler compiler;
    compiler.setListener(&listener);
    String text = "set $v0 x\n";
    for (int i = 1; i <= 40; ++i)
        text += "set $v" + std::to_string(i) + " \"$v" + std::to_string(i - 1) + " $v" + std::to_string(i - 1) + "\"\n";
    text += "material m { p $v40 }\n";
    EXPECT_FALSE(compiler.compile(text, "x.material", "General"));
    EXPECT_EQ(listener.errors, (std::vector<std::string>{"7@x.material:42 variables expand to more than 262144 values"}));
}

TEST(CompilerErrors, ExponentialInheritanceIsCut) {
    ScriptLog log;
    RecordingListener listener;
    ScriptCompiler compiler;
    compiler.setListener(&listener);
    // Each material holds two copies of the one before it.
    String text = "material a0 { p 1 }\n";
    for (int i = 1; i <= 40; ++i)
        text += "material a" + std::to_string(i) + " { technique : a" + std::to_string(i - 1) + " {} pass : a" +
                std::to_string(i - 1) + " {} }\n";
    EXPECT_FALSE(compiler.compile(text, "x.material", "General"));
    EXPECT_EQ(listener.errors,
              (std::vector<std::string>{"7@x.material:11 base objects copy more than 2097152 nodes"}));
}

// Few nodes and values, but long strings: the byte budgets stop these, where the counts would not.
TEST(CompilerErrors, LongValuesRepeatedByVariablesAreCut) {
    ScriptLog log;
    RecordingListener listener;
    ScriptCompiler compiler;
    compiler.setListener(&listener);
    // $b holds 360 times 7000 bytes, about 2.5 million, and $c 360 times that, about 907 million,
    // against a limit of 16777216. The number of values stays at 360 times 360, or 129600, which
    // is below the 262144 at which the other limit would step in.
    String text = "set $a " + String(7000, 'w') + "\nset $b \"";
    for (int i = 0; i < 360; ++i) text += "$a ";
    text += "\"\nset $c \"";
    for (int i = 0; i < 360; ++i) text += "$b ";
    text += "\"\nmaterial m { p $c }\n";
    EXPECT_FALSE(compiler.compile(text, "x.material", "General"));
    EXPECT_EQ(listener.errors, (std::vector<std::string>{"7@x.material:4 variables expand to more than 16777216 bytes"}));
}

TEST(CompilerErrors, LongValuesCopiedByInheritanceAreCut) {
    ScriptLog log;
    RecordingListener listener;
    ScriptCompiler compiler;
    compiler.setListener(&listener);
    // 33554432 bytes are used up after some 11184 copies of this value, far fewer than the 2097152
    // nodes the other limit allows. Twenty-two levels are therefore plenty.
    String text = "material a0 { p \"" + String(3000, 'v') + "\" }\n";
    for (int i = 1; i <= 22; ++i)
        text += "material a" + std::to_string(i) + " { technique : a" + std::to_string(i - 1) + " {} pass : a" +
                std::to_string(i - 1) + " {} }\n";
    EXPECT_FALSE(compiler.compile(text, "x.material", "General"));
    // ASSERT, since the next check reads element 0.
    ASSERT_EQ(listener.errors.size(), 1u);
    // Only the message is compared, so the line on which the budget runs out is left open here.
    EXPECT_NE(listener.errors[0].find("base objects copy more than 33554432 bytes"), std::string::npos)
        << listener.errors[0];
}

TEST(CompilerErrors, AreLoggedWithoutAListener) {
    ScriptLog log;
    ScriptCompiler compiler;
    // One error from a variable and one from inheritance; the log puts the code's text first, then
    // file and line, then the message. The missing base has code 10, whose text is "unknown
    // error", so its message is what tells a reader what went wrong.
    EXPECT_FALSE(compiler.compile("a $x\nmaterial b : c {}", "f.material", "General"));
    EXPECT_TRUE(log.listener.contains("Compiler error: undefined variable in f.material(1): $x"));
    EXPECT_TRUE(log.listener.contains(
        "Compiler error: unknown error in f.material(2): base object named \"c\" not found in script definition"));
    compiler.addError(ScriptCompiler::CE_OBJECTALLOCATIONERROR, "g", 7);
    EXPECT_TRUE(log.listener.contains("Compiler error: object allocation error in g(7)"));
    // Without a message the log line ends after the place, with no dangling colon.
    EXPECT_FALSE(log.listener.contains("Compiler error: object allocation error in g(7):"));
    // The next compile starts with a clean slate.
    EXPECT_TRUE(compiler.compile("material ok {}", "f.material", "General"));
    EXPECT_TRUE(compiler.getErrors().empty());
}

TEST(CompilerErrors, CodesFormatAsTheirTexts) {
    // The position in the array is the error code. Codes 9 and 10 share one text, so the text
    // alone does not identify the code.
    const char* texts[] = {"string expected", "number expected", "fewer parameters expected", "variable expected",
                           "undefined variable", "object name expected", "object allocation error",
                           "invalid parameters", "duplicate object override", "unknown error", "unknown error",
                           "object unsupported by render system", "reference to a non existing object"};
    for (uint32 code = 0; code < 13; ++code) EXPECT_EQ(ScriptCompiler::formatErrorCode(code), texts[code]);
    // 13 is one past the last code and falls back to the text of the unknown error.
    EXPECT_EQ(ScriptCompiler::formatErrorCode(13), "unknown error");
}

TEST(CompilerErrors, HandBuiltConcreteTreesAreCheckedToo) {
    ScriptLog log;
    RecordingListener listener;
    ScriptCompiler compiler;
    compiler.setListener(&listener);
    // Fills in by hand what a node from the parser would carry; the line number is what tells the
    // five errors below apart.
    auto node = [](uint32 type, const String& text, uint32 line) {
        ConcreteNodePtr n(new ConcreteNode);
        n->type = type;
        n->token = text;
        n->file = "h";
        n->line = line;
        return n;
    };
    // Ready-made nodes skip the parser, so shapes can be tried that reach the tree builder with
    // parts missing or in the wrong place.
    ConcreteNodeListPtr nodes(new ConcreteNodeList);
    ConcreteNodePtr set1 = node(CNT_VARIABLE_ASSIGN, "set", 1);
    set1->children.push_back(node(CNT_VARIABLE, "$a", 1));
    ConcreteNodePtr set2 = node(CNT_VARIABLE_ASSIGN, "set", 2);
    set2->children.push_back(node(CNT_WORD, "a", 2));
    set2->children.push_back(node(CNT_WORD, "b", 2));
    ConcreteNodePtr set3 = node(CNT_VARIABLE_ASSIGN, "set", 3);
    set3->children.push_back(node(CNT_VARIABLE, "$a", 3));
    set3->children.push_back(node(CNT_LBRACE, "{", 3));
    ConcreteNodePtr imp = node(CNT_IMPORT, "import", 4);
    imp->children.push_back(node(CNT_WORD, "*", 4));
    *nodes = {set1, set2, set3, imp, node(CNT_RBRACE, "}", 5)};
    EXPECT_FALSE(compiler.compile(nodes, "General"));
    // In order: a set without a value, a set whose first child is no variable, a set whose value
    // is a brace, an import without a source, and a closing brace on its own. Each bad node is
    // reported and passed over, so the later ones are still checked.
    EXPECT_EQ(listener.errors, (std::vector<std::string>{"2@h:1 ", "3@h:2 ", "0@h:3 ", "2@h:4 ",
                                                         "9@h:5 token \"}\" is not recognized"}));
}

// ---------------------------------------------------------------------------------------------
class RecordingTranslator : public ScriptTranslator {
public:
    // Children go back through processNode instead of being visited directly, so the manager
    // chooses a translator for each of them anew. Objects are noted as class, space and name,
    // which makes an unnamed pass "pass " with the space at its end.
    void translate(ScriptCompiler* compiler, const AbstractNodePtr& node) override {
        const ObjectAbstractNode* obj = object(node);
        seen.push_back(obj ? obj->cls + " " + obj->name : node->getValue());
        if (obj)
            for (const AbstractNodePtr& child : obj->children) processNode(compiler, child);
    }
    std::vector<std::string> seen;
};

// Answers for one class and returns null for the rest, which leaves the node to the other
// managers. The translator is a member, so a pointer handed out is good only while this object
// lives.
class RecordingTranslatorManager : public ScriptTranslatorManager {
public:
    explicit RecordingTranslatorManager(const String& cls) : mCls(cls) {}
    size_t getNumTranslators() const override { return 1; }
    ScriptTranslator* getTranslator(const AbstractNodePtr& node) override {
        const ObjectAbstractNode* obj = object(node);
        return obj && obj->cls == mCls ? &translator : nullptr;
    }
    RecordingTranslator translator;

private:
    String mCls;
};

TEST(CompilerManager, TranslatesConcreteObjectsThroughTheLatestManager) {
    ScriptLog log;
    ScriptCompilerManager manager;
    EXPECT_EQ(manager.getScriptPatterns(),
              (StringVector{"*.program", "*.material", "*.particle", "*.compositor", "*.os"}));
    EXPECT_EQ(manager.getLoadingOrder(), 90.0f);
    RecordingListener listener;
    manager.setListener(&listener);
    EXPECT_EQ(manager.getCompiler()->getListener(), &listener);

    // The built-in translators come registered; this test watches its own managers only.
    ObjectAbstractNode* materialNode = new ObjectAbstractNode(nullptr);
    // No compiler has filled in this node, so the id is set by hand; it is what the built-in
    // manager picks the translator by.
    materialNode->id = 3;
    const AbstractNodePtr material(materialNode);
    EXPECT_EQ(manager.getTranslator(material), manager.getBuiltinTranslatorManager()->getTranslator(material));
    EXPECT_NE(manager.getTranslator(material), nullptr);
    manager.clearTranslatorManagers();

    RecordingTranslatorManager materials("material"), passes("pass"), materialsToo("material");
    manager.addTranslatorManager(&materials);
    manager.addTranslatorManager(&passes);
    manager.addTranslatorManager(&materialsToo);
    // Removing and adding again checks that a removed manager can come back. It ends up last in
    // the list, and as the latest one it is asked before the first manager for the same class.
    manager.removeTranslatorManager(&materialsToo);
    manager.addTranslatorManager(&materialsToo);

    // The script mixes abstract objects, which are left out of translation, with objects no
    // manager knows. The top-level orphan passes without an error, while the technique nested in a
    // is reported.
    const String text = "abstract material base { pass {} }\n"
                        "material a : base { abstract texture_unit hidden {}\n technique {} }\n"
                        "orphan {}\n"
                        "material lonely : nowhere {}\n";
    // The constructor takes a non-const pointer, hence the cast; text stays in scope until parsing
    // is over.
    DataStreamPtr stream(new MemoryDataStream("m.material", const_cast<char*>(text.data()), text.size()));
    manager.parseScript(stream, "General");
    EXPECT_TRUE(materials.translator.seen.empty());
    // A missing base is an error, but the object is still translated.
    EXPECT_EQ(materialsToo.translator.seen, (std::vector<std::string>{"material a", "material lonely"}));
    // This is the pass that a took over from base. The abstract base is not translated itself, so
    // there is one entry and not two.
    EXPECT_EQ(passes.translator.seen, (std::vector<std::string>{"pass "}));
    EXPECT_EQ(listener.errors,
              (std::vector<std::string>{"10@m.material:5 base object named \"nowhere\" not found in script definition",
                                        "9@m.material:3 token \"technique\" is not recognized"}));

    // The recording managers were declared after the manager and are destroyed before it, so they
    // are taken out first.
    manager.clearTranslatorManagers();
    EXPECT_EQ(manager.getTranslator(AbstractNodePtr(new ObjectAbstractNode(nullptr))), nullptr);
}

TEST(CompilerManager, PostConversionCanStopTranslation) {
    ScriptLog log;
    ScriptCompilerManager manager;
    struct Stopper : RecordingListener {
        // Called once the tree is complete and before translation. False stops there without
        // counting as an error, which is why the compile below still returns true.
        bool postConversion(ScriptCompiler*, const AbstractNodeListPtr& nodes) override {
            count = nodes->size();
            return false;
        }
        // Number of top-level nodes seen; 2 proves that the tree was built and the hook was
        // reached.
        size_t count = 0;
    } stopper;
    manager.setListener(&stopper);
    RecordingTranslatorManager materials("material");
    manager.addTranslatorManager(&materials);
    EXPECT_TRUE(manager.getCompiler()->compile("material a {}\nmaterial b {}", "s", "General"));
    EXPECT_EQ(stopper.count, 2u);
    EXPECT_TRUE(materials.translator.seen.empty());
}

} // namespace

namespace {

TEST(CompilerEvents, GoToTheListenerOnly) {
    ScriptCompiler compiler;
    ProcessResourceNameScriptCompilerEvent evt(ProcessResourceNameScriptCompilerEvent::TEXTURE, "a.png");
    // Nobody is listening, so the event comes back unhandled.
    EXPECT_FALSE(compiler._fireEvent(&evt, nullptr));
    struct Renamer : ScriptCompilerListener {
        bool handleEvent(ScriptCompiler*, ScriptCompilerEvent* e, void*) override {
            if (e->mType != "processResourceName") return false;
            // The answer is written into the event itself, so whoever fired it reads mName again
            // afterwards.
            static_cast<ProcessResourceNameScriptCompilerEvent*>(e)->mName = "b.png";
            return true;
        }
    } renamer;
    compiler.setListener(&renamer);
    EXPECT_TRUE(compiler._fireEvent(&evt, nullptr));
    EXPECT_EQ(evt.mName, "b.png");
    CreateMaterialScriptCompilerEvent create("f", "m", "g");
    EXPECT_EQ(create.mType, "createMaterial");
    // A listener is set, but it declines this type, so the result is false just as without one.
    EXPECT_FALSE(compiler._fireEvent(&create, nullptr));
}

} // namespace

TEST(CompilerManager, ProgramsWithoutARenderSystemAreReportedNotCrashed) {
    ScriptLog log;
    ScriptCompilerManager manager;
    RecordingListener listener;
    manager.setListener(&listener);
    const String text = "vertex_program Zorv/NoDevice glsl\n{\n source a.vert\n}\nshared_params Zorv/NoSet\n{\n}\n";
    DataStreamPtr stream(new MemoryDataStream("p.program", const_cast<char*>(text.data()), text.size()));
    manager.parseScript(stream, "General");
    EXPECT_EQ(listener.errors, (std::vector<std::string>{"11@p.program:1 no render system to create programs",
                                                         "11@p.program:5 no render system to create programs"}));
}
