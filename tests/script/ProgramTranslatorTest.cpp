// Program declarations, program parameters in scripts, shared parameter sets, and resource groups
// whose initialisation creates the programs and materials of their scripts.
#include <gtest/gtest.h>

#include "MaterialTestSupport.h"
#include "ScriptTestSupport.h"
#include "ZorvGpuProgramManager.h"
#include "ZorvHighLevelGpuProgramManager.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvScriptCompiler.h"

using namespace Zorv;
typedef GpuProgramParameters GPP;

namespace {

// The text is used twice, as the source set in SetUp and as the zorv.glsl of the group test. main
// reads none of the uniforms; the scripts below refer to them by name, so a rename here has to be
// repeated there.
const char* const kVertexSource = "uniform vec4 tint; uniform float scale; uniform vec4 many[8];\n"
                                  "uniform mat4 wvp; uniform vec4 lightColour; uniform float t0; uniform float t1;\n"
                                  "void main() { gl_Position = vec4(0.0); }\n";

// Puts a program Zorv/Test/VS into General and this fixture's listener on the manager's compiler.
// Tests feed parameter lines through params, then read the outcome from the returned parameters or
// from firstError.
struct ProgramTranslatorTest : ZorvTest::MaterialFixture {
    void SetUp() override {
        MaterialFixture::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so its failure has to be
        // looked up here before the managers are used.
        if (HasFatalFailure()) return;
        compiler = ScriptCompilerManager::getSingleton().getCompiler();
        compiler->setListener(&listener);
        HighLevelGpuProgramManager::getSingleton()
            .createProgram("Zorv/Test/VS", "General", "glsl", GPT_VERTEX_PROGRAM)
            ->setSource(kVertexSource);
    }
    void TearDown() override {
        // The compiler belongs to the manager and the listener to this fixture, so the link is cut
        // first, before the base class undoes its own set-up.
        compiler->setListener(nullptr);
        MaterialFixture::TearDown();
    }
    /// The vertex program parameters of a pass referring to Zorv/Test/VS with `body`.
    GpuProgramParametersSharedPtr params(const String& body) {
        // Materials of earlier calls stay in General, so each call takes a fresh name, P1, P2 and
        // so on. With a fixed name the lookup below could return the material of a previous row.
        const String name = "P" + std::to_string(++counter);
        listener.errors.clear();
        compiler->compile("material " + name + "\n{\n technique\n {\n  pass\n  {\n   vertex_program_ref Zorv/Test/VS\n"
                          "   {\n" + body + "\n   }\n  }\n }\n}\n",
                          "p.material", "General");
        MaterialPtr m = MaterialManager::getSingleton().getByName(name, "General").staticCast<Material>();
        Pass* p = m->getTechnique(0)->getPass(0);
        // Null when the reference gave the pass no vertex program; callers assert on the result
        // before reading constants.
        return p->hasVertexProgram() ? p->getVertexProgramParameters() : GpuProgramParametersSharedPtr();
    }
    String firstError() const {
        if (listener.errors.empty()) return String();
        const String& e = listener.errors.front();
        return e.substr(0, e.find('@')) + " " + e.substr(e.find(' ') + 1);
    }
    // physicalIndex is an offset into one flat float list shared by the constants: a float4 at
    // offset 8 is elements 8 to 11. Nothing checks n against the constant's size, so it must not
    // reach past the end of the list.
    static std::vector<float> floats(const GpuProgramParametersSharedPtr& p, const String& name, size_t n) {
        const size_t at = p->getConstantDefinition(name).physicalIndex;
        return std::vector<float>(p->getFloatConstantList().begin() + long(at),
                                  p->getFloatConstantList().begin() + long(at + n));
    }

    // Borrowed from the ScriptCompilerManager, not owned.
    ScriptCompiler* compiler = nullptr;
    ZorvTest::RecordingListener listener;
    int counter = 0;
};

TEST_F(ProgramTranslatorTest, ParametersOfAReferenceReachThePass) {
    GpuProgramParametersSharedPtr p = params("param_named tint float4 1 2 3 4\nparam_named scale float 0.5\n"
                                             "param_named_auto wvp WORLDVIEWPROJ_MATRIX\n"
                                             "param_named_auto t0 animation_parametric\n"
                                             "param_named_auto t1 animation_parametric\n"
                                             "param_named_auto lightColour light_diffuse_colour 2");
    ASSERT_TRUE(p);
    EXPECT_EQ(firstError(), "");
    EXPECT_EQ(floats(p, "tint", 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(floats(p, "scale", 1), (std::vector<float>{0.5f}));
    ASSERT_NE(p->findAutoConstantEntry("wvp"), nullptr); // written in capitals, bound by its lower-case name
    EXPECT_EQ(p->findAutoConstantEntry("wvp")->paramType, GPP::ACT_WORLDVIEWPROJ_MATRIX);
    // The script gives animation_parametric no number. The entries are numbered in the order they
    // appear, so t0 holds 0 and t1 holds 1, while lightColour keeps the 2 written after it.
    ASSERT_NE(p->findAutoConstantEntry("t1"), nullptr);
    EXPECT_EQ(p->findAutoConstantEntry("t0")->data, 0u);
    EXPECT_EQ(p->findAutoConstantEntry("t1")->data, 1u);
    EXPECT_EQ(p->findAutoConstantEntry("lightColour")->data, 2u);
}

TEST_F(ProgramTranslatorTest, MalformedAndOversizedParametersAreRejected) {
    const struct {
        const char* body;
        // Error code and message in the form firstError returns, without file and line.
        const char* error;
    } rows[] = {
        {"param_named tint float-4 1 2 3 4", "7 incorrect type specified; only variants of int and float allowed"},
        {"param_named many float99999999 1", "7 incorrect type specified; only variants of int and float allowed"},
        {"param_named tint double 1", "7 incorrect type specified; only variants of int and float allowed"},
        {"param_named tint float4 1 x", "1 incorrect float constant declaration"},
        {"param_named tint", "7 param_named and param_indexed properties requires at least 3 arguments"},
        {"param_indexed x float 1", "1 parameter index expected"},
        {"param_named_auto lightColour light_diffuse_colour",
         "1 extra parameters required by constant definition light_diffuse_colour"},
        {"param_named_auto lightColour no_such_constant", "7 "},
        {"shared_params_ref", "7 shared_params_ref requires a single parameter"},
        {"param_named wvp matrix4x4 1 2 x", "1 incorrect matrix4x4 declaration"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        // This call also does the compiling, so it must come before firstError. A non-null result
        // shows that a bad parameter line costs the pass that parameter and not its program.
        ASSERT_TRUE(params(row.body));
        EXPECT_EQ(firstError(), row.error);
    }
}

TEST_F(ProgramTranslatorTest, SharedParameterSetsCheckTypesSizesAndCounts) {
    listener.errors.clear();
    compiler->compile("shared_params Zorv/Test/Shared\n{\n shared_param_named colour float4 1 0 0 1\n"
                      " shared_param_named bones matrix3x4 [2]\n shared_param_named wrong matrix3x4 [2] 1 2 3 4 5 6 7 8 9 10 11 12\n"
                      " shared_param_named negative float4 [-1]\n shared_param_named empty float4 [0]\n"
                      " shared_param_named odd vector4 1\n}\n",
                      "s.program", "General");
    EXPECT_EQ(listener.errors,
              (std::vector<std::string>{"7@s.program:5 Wrong number of values supplied for parameter type",
                                        "1@s.program:6 invalid array size", "1@s.program:7 invalid array size",
                                        "7@s.program:8 invalid parameter type"}));
    GpuSharedParametersPtr set = GpuProgramManager::getSingleton().getSharedParameters("Zorv/Test/Shared");
    EXPECT_EQ(set->getConstantDefinition("bones").arraySize, 2u);
    EXPECT_EQ(set->getConstantDefinition("bones").constType, GCT_MATRIX_3X4);
    EXPECT_EQ(set->getFloatConstantList()[set->getConstantDefinition("colour").physicalIndex], 1.0f);
    // A refused array size must not leave a half-made definition behind.
    EXPECT_EQ(set->getConstantDefinitions().map.count("negative"), 0u);
}

TEST_F(ProgramTranslatorTest, ReferenceToAMissingProgramIsReportedAndReadsNoParameters) {
    listener.errors.clear();
    compiler->compile("material Zorv/Test/Missing\n{\n technique\n {\n  pass\n  {\n   fragment_program_ref Nowhere\n"
                      "   {\n    param_named x float 1\n   }\n  }\n }\n}\n",
                      "m.material", "General");
    EXPECT_EQ(listener.errors, (std::vector<std::string>{"12@m.material:7 "}));
}

TEST_F(ProgramTranslatorTest, GroupInitialisationCreatesProgramsThenMaterialsAndKeepsSharedSets) {
    ZorvTest::TempDir dir("scripts");
    dir.write("zorv.glsl", kVertexSource);
    // The material sorts before the program by name; programs still come first.
    dir.write("a.material", "material Zorv/Test/FromGroup\n{\n technique\n {\n  pass\n  {\n"
                            "   vertex_program_ref Zorv/Test/GroupVS\n   {\n    param_named scale float 3\n   }\n"
                            "  }\n }\n}\n");
    dir.write("b.program", "shared_params Zorv/Test/GroupShared\n{\n shared_param_named tint float4 0 1 0 1\n}\n"
                           "vertex_program Zorv/Test/GroupVS glsl\n{\n source zorv.glsl\n default_params\n {\n"
                           "  shared_params_ref Zorv/Test/GroupShared\n  param_named scale float 2\n }\n}\n");
    ResourceGroupManager& rgm = ResourceGroupManager::getSingleton();
    rgm.createResourceGroup("ZorvScripts");
    rgm.addResourceLocation(dir.path(), "FileSystem", "ZorvScripts");
    compiler->setListener(&listener);
    listener.errors.clear();
    rgm.initialiseResourceGroup("ZorvScripts");
    EXPECT_EQ(listener.errors, std::vector<std::string>{});
    MaterialPtr m = MaterialManager::getSingleton().getByName("Zorv/Test/FromGroup", "ZorvScripts").staticCast<Material>();
    ASSERT_TRUE(m);
    Pass* p = m->getTechnique(0)->getPass(0);
    ASSERT_TRUE(p->hasVertexProgram());
    EXPECT_EQ(p->getVertexProgramName(), "Zorv/Test/GroupVS");
    // default_params sets scale to 2 and the material sets 3; the value of the reference wins.
    EXPECT_EQ(floats(p->getVertexProgramParameters(), "scale", 1), (std::vector<float>{3}));
    // Kept across the clearing below, to compare identity and to read the new values through the
    // old pointer.
    GpuSharedParametersPtr shared = GpuProgramManager::getSingleton().getSharedParameters("Zorv/Test/GroupShared");

    // Cleared and initialised again: the set is declared a second time and redefined in place.
    rgm.clearResourceGroup("ZorvScripts");
    listener.errors.clear();
    EXPECT_NO_THROW(rgm.initialiseResourceGroup("ZorvScripts"));
    EXPECT_EQ(listener.errors, std::vector<std::string>{});
    EXPECT_EQ(GpuProgramManager::getSingleton().getSharedParameters("Zorv/Test/GroupShared"), shared);
    // tint is 0 1 0 1, so its second float is read: the first is 0 and could not be told from a
    // list that was never filled.
    EXPECT_EQ(shared->getFloatConstantList()[shared->getConstantDefinition("tint").physicalIndex + 1], 1.0f);
    EXPECT_TRUE(MaterialManager::getSingleton().getByName("Zorv/Test/FromGroup", "ZorvScripts"));
    rgm.destroyResourceGroup("ZorvScripts");
}

} // namespace
