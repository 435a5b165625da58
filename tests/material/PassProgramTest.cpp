// Program slots of passes: lookup, parameters, copies, the program hash, techniques whose
// programs cannot run, and the automatic constants a pass's surface colours feed.
#include <gtest/gtest.h>

#include <functional>

#include "NullRenderSystemFixture.h"
#include "ZorvAutoParamDataSource.h"
#include "ZorvException.h"
#include "ZorvHighLevelGpuProgramManager.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvPass.h"
#include "ZorvTechnique.h"

using namespace Zorv;
typedef GpuProgramParameters GPP;

namespace {

// Each test gets its own initialised root plus two GLSL programs, "vs" and "fs", which the tests
// assign to passes by name. The uniform names in their sources matter too: "colour" and "ambient"
// are later looked up as named constants.
struct PassProgramTest : ZorvTest::NullRenderSystemTest {
    void SetUp() override {
        NullRenderSystemTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the code below would run on a half-built root.
        if (HasFatalFailure()) return;
        root->initialise(true, "passes");
        program("vs", "uniform mat4 wvp;", GPT_VERTEX_PROGRAM);
        program("fs", "uniform vec4 colour; uniform vec4 ambient;", GPT_FRAGMENT_PROGRAM);
    }
    void TearDown() override {
        Pass::processPendingPassUpdates();
        NullRenderSystemTest::TearDown();
    }
    void program(const String& name, const String& source, GpuProgramType type) {
        HighLevelGpuProgramManager::getSingleton().createProgram(name, "General", "glsl", type)->setSource(source);
    }
    MaterialPtr material(const String& name) {
        return MaterialManager::getSingleton().create(name, "General").staticCast<Material>();
    }
};

TEST_F(PassProgramTest, SlotsHoldProgramsAndParametersAndCopyThem) {
    MaterialPtr mat = material("programmed");
    Pass* pass = mat->getTechnique(0)->getPass(0);
    EXPECT_TRUE(pass->getVertexProgram().isNull());
    EXPECT_EQ(pass->getVertexProgramName(), "");
    // One entry per call that needs a program in its slot first. The pass has none yet, so each
    // must throw with a message naming its own slot; the last entry is a setter and is handed a
    // null pointer.
    const struct {
        std::function<void()> call;
        const char* message;
    } missing[] = {
        {[&] { pass->getVertexProgramParameters(); }, "This pass does not have a vertex program assigned!"},
        {[&] { pass->getFragmentProgramParameters(); }, "This pass does not have a fragment program assigned!"},
        {[&] { pass->getGeometryProgramParameters(); }, "This pass does not have a geometry program assigned!"},
        {[&] { pass->setShadowReceiverFragmentProgramParameters(GpuProgramParametersSharedPtr()); },
         "This pass does not have a shadow receiver fragment program assigned!"},
    };
    for (const auto& m : missing) {
        // A try block is used instead of EXPECT_THROW because the description is compared as well.
        // A call that returns normally reaches ADD_FAILURE.
        try {
            m.call();
            ADD_FAILURE() << m.message;
        } catch (const InvalidParametersException& e) {
            EXPECT_EQ(e.getDescription(), m.message);
        }
    }
    // An unknown program name throws and must leave the slot empty, not half assigned.
    EXPECT_THROW(pass->setVertexProgram("nowhere"), ItemIdentityException);
    EXPECT_FALSE(pass->hasVertexProgram());

    pass->setVertexProgram("vs");
    pass->setFragmentProgram("fs");
    EXPECT_TRUE(pass->isProgrammable());
    EXPECT_EQ(pass->getFragmentProgramName(), "fs");
    pass->getFragmentProgramParameters()->setNamedConstant("colour", ColourValue(1, 0, 0, 1));

    // A copy has its own parameters with the same values.
    MaterialPtr copy = mat->clone("programmed copy");
    Pass* copied = copy->getTechnique(0)->getPass(0);
    EXPECT_EQ(copied->getVertexProgram(), pass->getVertexProgram());
    // The pointers must differ before the values are compared: with one shared object the next
    // check would pass whatever the copy did.
    ASSERT_NE(copied->getFragmentProgramParameters().get(), pass->getFragmentProgramParameters().get());
    EXPECT_EQ(copied->getFragmentProgramParameters()->getFloatConstantList(),
              pass->getFragmentProgramParameters()->getFloatConstantList());

    // Keeping the parameters carries named values to the new program.
    program("fs2", "uniform vec4 other; uniform vec4 colour;", GPT_FRAGMENT_PROGRAM);
    // The second argument false asks to keep the parameters. "colour" is declared first in "fs"
    // but second in "fs2", so its place is looked up again through the new definition; the float
    // there is the red 1 set earlier.
    pass->setFragmentProgram("fs2", false);
    GpuProgramParametersSharedPtr kept = pass->getFragmentProgramParameters();
    const size_t at = kept->getConstantDefinition("colour").physicalIndex;
    EXPECT_EQ(kept->getFloatConstantList()[at], 1.0f);

    // An empty name clears the slot.
    pass->setFragmentProgram("");
    EXPECT_FALSE(pass->hasFragmentProgram());
}

TEST_F(PassProgramTest, TheProgramHashGroupsPassesByProgram) {
    // The hash function is static and outlives this test, so the last line sets MIN_TEXTURE_CHANGE
    // again. The checks in between are EXPECTs, which let the test run on to that line when they
    // fail.
    Pass::setHashFunction(Pass::MIN_GPU_PROGRAM_CHANGE);
    MaterialPtr a = material("hash a"), b = material("hash b");
    a->load();
    b->load();
    Pass* pa = a->getTechnique(0)->getPass(0);
    Pass* pb = b->getTechnique(0)->getPass(0);
    pa->setVertexProgram("vs");
    pb->setVertexProgram("vs");
    pb->setFragmentProgram("fs");
    // Changing programs asks for a recompile: the new hashes are made as the materials load again.
    a->load();
    b->load();
    // Pending updates are flushed before the hashes are compared. At this point the first pass has
    // only "vs" while the second has "vs" and "fs", so the hashes must differ.
    Pass::processPendingPassUpdates();
    EXPECT_NE(pa->getHash(), pb->getHash());
    pa->setFragmentProgram("fs");
    // Only the first material changed, so only it is loaded again. Both passes now use "vs" and
    // "fs" and must hash alike although they belong to different materials.
    a->load();
    Pass::processPendingPassUpdates();
    EXPECT_EQ(pa->getHash(), pb->getHash());
    Pass::setHashFunction(Pass::MIN_TEXTURE_CHANGE);
}

TEST_F(PassProgramTest, ATechniqueWhoseProgramFailsToCompileIsUnsupported) {
    program("broken", "#error\n", GPT_FRAGMENT_PROGRAM);
    MaterialPtr mat = material("broken programs");
    // The new material already has technique 0 with a pass, so this one becomes technique 1. It
    // starts without passes and gets a plain one with no programs, which leaves nothing in it that
    // could fail to compile.
    Technique* fallback = mat->createTechnique();
    fallback->createPass();
    // Assigning the broken program does not throw; the error is expected in the explanation
    // gathered when the material is compiled.
    mat->getTechnique(0)->getPass(0)->setFragmentProgram("broken");
    mat->compile();
    EXPECT_NE(mat->getUnsupportedTechniquesExplanation().find(
                  "Pass 0: Fragment program broken cannot be used - compile error."),
              String::npos)
        << mat->getUnsupportedTechniquesExplanation();
    // This is an ASSERT because the next line indexes the supported list. That list has its own
    // numbering: its entry 0 is the material's technique 1.
    ASSERT_EQ(mat->getNumSupportedTechniques(), 1);
    EXPECT_EQ(mat->getSupportedTechnique(0), fallback);
}

TEST_F(PassProgramTest, AutomaticConstantsReadThePassesSurface) {
    MaterialPtr mat = material("surface");
    Pass* pass = mat->getTechnique(0)->getPass(0);
    pass->setAmbient(0.5f, 0.25f, 1.0f);
    pass->setSelfIllumination(0.1f, 0.1f, 0.1f);
    pass->setDiffuse(1, 1, 1, 0.75f);
    pass->setFragmentProgram("fs");
    GpuProgramParametersSharedPtr params = pass->getFragmentProgramParameters();
    // The program has to be assigned before this, since the parameters take their constant names
    // from it.
    params->setNamedAutoConstant("ambient", GPP::ACT_SURFACE_AMBIENT_COLOUR);
    params->setNamedAutoConstant("colour", GPP::ACT_DERIVED_SCENE_COLOUR);

    AutoParamDataSource source;
    source.setCurrentPass(pass);
    source.setAmbientLightColour(ColourValue(0.5f, 0.5f, 0.5f));
    // Binding a constant only says where its value comes from; this call reads the source and
    // writes the floats. The source therefore needs its pass and ambient light set first.
    pass->_updateAutoParams(&source, GPV_GLOBAL);
    // Copies the four floats of a vec4, starting at the constant's physical index. A shorter
    // constant would make it read into its neighbours.
    auto read = [&](const char* name) {
        const size_t at = params->getConstantDefinition(name).physicalIndex;
        return std::vector<float>(params->getFloatConstantList().begin() + at,
                                  params->getFloatConstantList().begin() + at + 4);
    };
    EXPECT_EQ(read("ambient"), (std::vector<float>{0.5f, 0.25f, 1.0f, 1.0f}));
    // Scene ambient times pass ambient, plus emissive; alpha from the diffuse colour.
    const std::vector<float> scene = read("colour");
    // Red is 0.5 * 0.5 + 0.1 = 0.35, green 0.5 * 0.25 + 0.1 = 0.225 and blue 0.5 * 1 + 0.1 = 0.6.
    // A tolerance is needed because 0.1 has no exact binary form; 0.75 has one, so alpha is
    // compared exactly.
    EXPECT_NEAR(scene[0], 0.35f, 1e-6);
    EXPECT_NEAR(scene[1], 0.225f, 1e-6);
    EXPECT_NEAR(scene[2], 0.6f, 1e-6);
    EXPECT_EQ(scene[3], 0.75f);
}

} // namespace
