/*
 * Runs the script compiler on text that imports other scripts and checks the resulting tree and
 * the recorded errors. Each test writes files into a temporary folder, registers it as a resource
 * location when files are needed, compiles a main text and compares a flattened picture of the
 * nodes. The listener held by the fixture gathers the errors, so a failed import can be checked
 * next to the objects that still came through. The last test takes another path and lets a
 * resource group's initialisation start the compiling.
 */
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"
#include "ZorvArchiveManager.h"
#include "ZorvFileSystem.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvScriptTranslator.h"

using namespace Zorv;
using namespace ZorvTest;

namespace {

/// Files in a folder that is the only location of group "Scripts".
class ImportTest : public ::testing::Test {
protected:
    // The factory has to be registered before addLocation runs, because that call asks for an
    // archive of type "FileSystem".
    void SetUp() override {
        archives.reset(new ArchiveManager());
        groups.reset(new ResourceGroupManager());
        archives->addArchiveFactory(&fsFactory);
        compiler.setListener(&listener);
    }
    void TearDown() override {
        archives.reset();
        groups.reset();
    }
    void addLocation() { groups->addResourceLocation(dir.path(), "FileSystem", "Scripts"); }
    /// The children of the top-level object named `name` after a full compile.
    std::string childrenOf(const AbstractNodeList& nodes, const String& name) {
        for (const AbstractNodePtr& n : nodes)
            if (object(n) && object(n)->name == name) return show(object(n)->children);
        return "<none>";
    }
    AbstractNodeListPtr compile(const String& text) {
        // _generateAST keeps the current group, so compile once to set it.
        compiler.compile(String(), "main.material", "Scripts");
        return compiler._generateAST(text, "main.material", true, true, true);
    }

    // Members are destroyed in reverse order, so the log declared first outlives the rest, and the
    // listener and file system factory outlive the compiler and archive manager that were handed
    // their addresses.
    ScriptLog log;
    TempDir dir{"imports"};
    FileSystemArchiveFactory fsFactory;
    std::unique_ptr<ArchiveManager> archives;
    std::unique_ptr<ResourceGroupManager> groups;
    RecordingListener listener;
    ScriptCompiler compiler;
};

// Covers a wildcard import, a named import and an import nested in an imported file. Object d
// inherits from base, which inherits from deepest, so the root's lod_values comes first and base's
// technique after it.
TEST_F(ImportTest, BasesComeFromImportedFiles) {
    dir.write("base.material", "import * from deeper.material\n"
                               "material base : deepest { technique { pass { ambient 1 } } }\n"
                               "material other { x 1 }\n");
    dir.write("deeper.material", "material deepest { lod_values 5 }\n");
    dir.write("named.material", "material wanted { w 1 }\nmaterial unwanted { u 1 }\n");
    addLocation();
    AbstractNodeListPtr nodes = compile("import base from base.material\n"
                                        "import wanted from \"named.material\"\n"
                                        "material d : base {}\n"
                                        "material e : wanted {}\n"
                                        "material f : unwanted {}\n");
    EXPECT_EQ(childrenOf(*nodes, "d"), "lod_values(5) technique {pass {ambient(1)}}");
    EXPECT_EQ(childrenOf(*nodes, "e"), "w(1)");
    EXPECT_EQ(childrenOf(*nodes, "f"), "");
    EXPECT_EQ(listener.errors, (std::vector<std::string>{
                                   "10@main.material:5 base object named \"unwanted\" not found in script definition"}));
    // Imports leave the tree; only the file's own objects stay.
    EXPECT_EQ(nodes->size(), 3u);
}

// The imports form loops: main reads a, a reads b, b reads a and main again, and main also names
// itself. The chain m : b1 : a1 must still resolve, giving p from a1 and then q from b1.
TEST_F(ImportTest, FilesImportingEachOtherAreReadOnce) {
    dir.write("a.material", "import * from b.material\nmaterial a1 { p a }\n");
    dir.write("b.material", "import * from a.material\nimport * from main.material\nmaterial b1 : a1 { q b }\n");
    addLocation();
    AbstractNodeListPtr nodes = compile("import * from a.material\nimport * from main.material\nmaterial m : b1 {}\n");
    EXPECT_EQ(childrenOf(*nodes, "m"), "p(a) q(b)");
    // The streamed message is evaluated only if the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(listener.errors.empty()) << listener.errors.front();
}

TEST_F(ImportTest, MissingAndBrokenImportsAreErrorsNotAborts) {
    dir.write("broken.material", "material x { p \"open\n");
    addLocation();
    AbstractNodeListPtr nodes = compile("import * from missing.material\n"
                                        "import * from broken.material\n"
                                        "material m { p 1 }\n");
    EXPECT_EQ(childrenOf(*nodes, "m"), "p(1)");
    EXPECT_EQ(listener.errors,
              (std::vector<std::string>{
                  "12@main.material:1 import source \"missing.material\" not found in resource group \"Scripts\"",
                  "7@main.material:2 import source \"broken.material\": no matching \" found for \" at line 1"}));
}

// No location is added here, so the nodes can only come from the listener.
TEST_F(ImportTest, ListenerCanSupplyTheImport) {
    struct Supplier : RecordingListener {
        ConcreteNodeListPtr importFile(ScriptCompiler*, const String& name) override {
            asked.push_back(name);
            ScriptLexer lexer;
            ScriptParser parser;
            // Passing the requested name as the file name labels the supplied nodes as if they had
            // been read from that file.
            return parser.parse(lexer.tokenize("material given { g 1 }", name));
        }
        std::vector<String> asked;
    } supplier;
    compiler.setListener(&supplier);
    // The name arrives once, since the empty text that compile() runs first has no import to ask
    // about.
    AbstractNodeListPtr nodes = compile("import given from virtual.material\nmaterial m : given {}\n");
    EXPECT_EQ(childrenOf(*nodes, "m"), "g(1)");
    EXPECT_EQ(supplier.asked, (std::vector<String>{"virtual.material"}));
}

// Acts as its own single translator and hands itself out for every node, so whatever is sent for
// translation ends up in one ordered list as "file:name".
class CountingTranslatorManager : public ScriptTranslatorManager, public ScriptTranslator {
public:
    size_t getNumTranslators() const override { return 1; }
    ScriptTranslator* getTranslator(const AbstractNodePtr&) override { return this; }
    void translate(ScriptCompiler*, const AbstractNodePtr& node) override {
        // The cast is unchecked and relies on translate() being called with object nodes only.
        names.push_back(node->file + ":" + static_cast<ObjectAbstractNode&>(*node).name);
    }
    std::vector<String> names;
};

TEST_F(ImportTest, ManagerIsTheGroupsScriptLoader) {
    dir.write("one.material", "material one {}\n");
    dir.write("two.program", "import one from one.material\nvertex_program two : one {}\n");
    dir.write("skip.txt", "material never {}\n");
    addLocation();
    CountingTranslatorManager translators;
    {
        // The inner scope ends the manager's life before the last check, which expects its loader
        // registration to be gone by then.
        ScriptCompilerManager manager;
        manager.addTranslatorManager(&translators);
        // Initialising the group is what triggers the parsing. The object in skip.txt must not
        // show up in the list, as no script pattern covers that name.
        groups->initialiseResourceGroup("Scripts");
    }
    // Programs (first pattern) go before materials; an imported object is not translated again.
    EXPECT_EQ(translators.names, (std::vector<String>{"two.program:two", "one.material:one"}));
    EXPECT_EQ(groups->_findScriptLoader("*.material"), nullptr);
}

} // namespace
