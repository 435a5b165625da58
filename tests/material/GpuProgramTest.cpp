/*
 * Tests how GPU programs are created, loaded, chosen and bound, along with the parameter objects
 * they hand out. A test gets its programs from one of the two manager singletons, asks a program
 * for parameters, writes values by name and reads them back from the flat float list at the
 * physical index given by the constant's definition. Where calls on the render system matter,
 * recording is switched on just before the bind, and the recorded text is compared afterwards.
 * Failures show up in three ways that the tests keep apart: exceptions, a program that exists but
 * is unsupported, and log lines.
 */
#include <gtest/gtest.h>

#include "NullRenderSystemFixture.h"
#include "ZorvAutoParamDataSource.h"
#include "ZorvException.h"
#include "ZorvGpuProgramManager.h"
#include "ZorvGpuProgramUsage.h"
#include "ZorvHighLevelGpuProgramManager.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvUnifiedHighLevelGpuProgram.h"

using namespace Zorv;
typedef GpuProgramParameters GPP;

namespace {

// The tests use only the names, types and values of these uniforms, so main can stay empty. A
// vector, a single float and a matrix are enough for the lookups below.
const char* const kFragment = "uniform vec4 colour;\nuniform float scale;\nuniform mat4 wvp;\nvoid main() {}\n";

struct GpuProgramFixture : ZorvTest::NullRenderSystemTest {
    // The base class runs first because root is used straight after it. The managers are checked
    // with ASSERT, so a missing one ends the test before its body runs.
    void SetUp() override {
        NullRenderSystemTest::SetUp();
        root->initialise(false);
        ASSERT_NE(GpuProgramManager::getSingletonPtr(), nullptr);
        ASSERT_NE(HighLevelGpuProgramManager::getSingletonPtr(), nullptr);
    }
    // Stores the source without loading it, so a test decides when compilation happens. Callers
    // may drop the returned pointer, because the manager keeps the program and finds it again by
    // name.
    HighLevelGpuProgramPtr glsl(const String& name, const String& source, GpuProgramType t = GPT_FRAGMENT_PROGRAM) {
        HighLevelGpuProgramPtr p =
            HighLevelGpuProgramManager::getSingleton().createProgram(name, "General", "glsl", t);
        p->setSource(source);
        return p;
    }
};

} // namespace

TEST_F(GpuProgramFixture, SyntaxCodesComeFromTheRenderSystem) {
    GpuProgramManager& mgr = GpuProgramManager::getSingleton();
    EXPECT_TRUE(mgr.isSyntaxSupported("arbvp1"));
    EXPECT_TRUE(mgr.isSyntaxSupported("arbfp1"));
    EXPECT_TRUE(mgr.isSyntaxSupported("glsl"));
    EXPECT_FALSE(mgr.isSyntaxSupported("vs_3_0"));

    // An unknown syntax code is no error at creation. Both calls return a program, and the
    // difference shows only in isSupported.
    GpuProgramPtr supported = mgr.createProgramFromString("asm", "General", "!!ARBfp1.0\nEND\n",
                                                          GPT_FRAGMENT_PROGRAM, "arbfp1");
    GpuProgramPtr foreign = mgr.createProgramFromString("d3d", "General", "ps", GPT_FRAGMENT_PROGRAM, "ps_2_0");
    EXPECT_TRUE(supported->isSupported());
    EXPECT_FALSE(foreign->isSupported());
    EXPECT_EQ(supported->getLanguage(), "asm");
    // Text parameters and typed getters share one state: a flag set as text reads back as a bool,
    // and the type passed as an enum reads back as text.
    EXPECT_TRUE(supported->setParameter("includes_skeletal_animation", "true"));
    EXPECT_TRUE(supported->isSkeletalAnimationIncluded());
    EXPECT_EQ(supported->getParameter("type"), "fragment_program");
}

TEST_F(GpuProgramFixture, HighLevelProgramsNameTheirParametersAndFailingOnesAreUnsupported) {
    HighLevelGpuProgramPtr good = glsl("good", kFragment);
    // Nothing has called load yet. Asking for parameters loads the program, since the names come
    // from its compiled source.
    GpuProgramParametersSharedPtr params = good->createParameters();
    EXPECT_TRUE(good->isLoaded());
    ASSERT_TRUE(params->hasNamedParameters());
    EXPECT_FALSE(params->hasLogicalIndexedParameters());
    params->setNamedConstant("colour", ColourValue(1, 0, 0, 1));
    EXPECT_EQ(params->getConstantDefinition("wvp").constType, GCT_MATRIX_4X4);

    HighLevelGpuProgramPtr bad = glsl("bad", "#error nope\n");
    // A failed compile does not throw. It leaves the error flag set, which makes the program
    // unsupported.
    bad->load();
    EXPECT_TRUE(bad->hasCompileError());
    EXPECT_FALSE(bad->isSupported());
    EXPECT_TRUE(log.contains("High-level program bad encountered an error during loading and is thus not supported."));

    // A language nobody compiles still parses: the program exists but never runs.
    HighLevelGpuProgramPtr nothing =
        HighLevelGpuProgramManager::getSingleton().createProgram("cg", "General", "cg", GPT_VERTEX_PROGRAM);
    EXPECT_EQ(nothing->getLanguage(), "null");
    EXPECT_FALSE(nothing->isSupported());
    EXPECT_TRUE(nothing->setParameter("anything", "at all"));
    EXPECT_NO_THROW(nothing->createParameters()->setNamedConstant("whatever", Real(1)));

    // The language is read from this list, and here it is empty. FAIL covers the case where
    // nothing is thrown, while the catch block checks the message, which EXPECT_THROW cannot do.
    NameValuePairList noLanguage;
    try {
        HighLevelGpuProgramManager::getSingleton().create("x", "General", false, nullptr, &noLanguage);
        FAIL();
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "You must supply a 'language' parameter");
    }
}

TEST_F(GpuProgramFixture, UsageLooksProgramsUpChecksTheSlotAndKeepsValuesOverAReload) {
    glsl("frag", kFragment);
    GpuProgramUsage usage(GPT_FRAGMENT_PROGRAM, nullptr);
    // With no program set there is nothing to take parameters from, so the call throws instead of
    // returning a null pointer.
    EXPECT_THROW(usage.getParameters(), InvalidParametersException);
    try {
        usage.setProgramName("missing");
        FAIL();
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ(e.getDescription(), "Unable to locate fragment program called missing.");
    }
    usage.setProgramName("frag");
    usage._load();
    usage.getParameters()->setNamedConstant("scale", Real(0.5f));
    usage.getParameters()->setNamedAutoConstant("wvp", GPP::ACT_WORLDVIEWPROJ_MATRIX);

    // The values were set before the reload and must survive it. The physical index is looked up
    // in the new parameters instead of being remembered from the old ones.
    usage.getProgram()->reload();
    GpuProgramParametersSharedPtr after = usage.getParameters();
    const GpuConstantDefinition& scale = after->getConstantDefinition("scale");
    EXPECT_EQ(after->getFloatConstantList()[scale.physicalIndex], 0.5f);
    EXPECT_NE(after->findAutoConstantEntry("wvp"), nullptr);

    GpuProgramUsage vertexSlot(GPT_VERTEX_PROGRAM, nullptr);
    // Naming a fragment program for the vertex slot is accepted here. The type is compared in
    // _load, which is why only that call sits inside the try block.
    vertexSlot.setProgramName("frag");
    try {
        vertexSlot._load();
        FAIL();
    } catch (const InvalidParametersException& e) {
        EXPECT_NE(e.getDescription().find("program slot. This is invalid."), String::npos);
    }
}

TEST_F(GpuProgramFixture, UnifiedProgramsPickTheFirstSupportedDelegateAndNeverRecurse) {
    // Loading now makes the compile error known before the delegates are tried.
    glsl("broken", "#error\n")->load();
    glsl("works", kFragment);
    HighLevelGpuProgramManager& hl = HighLevelGpuProgramManager::getSingleton();
    HighLevelGpuProgramPtr u = hl.createProgram("u", "General", "unified", GPT_FRAGMENT_PROGRAM);
    // The names are tried from left to right: missing does not exist and broken failed to compile,
    // so the third one is taken.
    EXPECT_TRUE(u->setParameter("delegate", "missing broken works"));
    // The cast is unchecked and relies on the manager creating this class for the language
    // "unified".
    UnifiedHighLevelGpuProgram* unified = static_cast<UnifiedHighLevelGpuProgram*>(u.get());
    ASSERT_FALSE(unified->_getDelegate().isNull());
    EXPECT_EQ(unified->_getDelegate()->getName(), "works");
    EXPECT_TRUE(u->isSupported());
    EXPECT_TRUE(u->createParameters()->hasNamedParameters());

    // Itself, and a cycle through another unified program.
    HighLevelGpuProgramPtr a = hl.createProgram("a", "General", "unified", GPT_FRAGMENT_PROGRAM);
    HighLevelGpuProgramPtr b = hl.createProgram("b", "General", "unified", GPT_FRAGMENT_PROGRAM);
    // Following these names would run from a to b and back to a without end. Neither program may
    // settle on a delegate, so both are unsupported and the binding delegate is null.
    a->setParameter("delegate", "a b");
    b->setParameter("delegate", "a");
    EXPECT_FALSE(a->isSupported());
    EXPECT_FALSE(b->isSupported());
    EXPECT_EQ(a->_getBindingDelegate(), nullptr);
    EXPECT_FALSE(a->isLoaded());
    EXPECT_NO_THROW(a->load());
}

TEST_F(GpuProgramFixture, SharedParameterSetsByNameInTwoPrograms) {
    GpuProgramManager& mgr = GpuProgramManager::getSingleton();
    GpuSharedParametersPtr shared = mgr.createSharedParameters("frame");
    // A constant has to be defined before it can be given a value by name.
    shared->addConstantDefinition("colour", GCT_FLOAT4);
    shared->setNamedConstant("colour", Vector4(0.25f, 0.5f, 0.75f, 1));
    try {
        mgr.createSharedParameters("frame");
        FAIL();
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "The shared parameter set 'frame' already exists!");
    }
    EXPECT_THROW(mgr.getSharedParameters("other"), InvalidParametersException);

    GpuProgramParametersSharedPtr p1 = glsl("one", kFragment)->createParameters();
    // The uniforms are declared in another order than in kFragment, so a copy by position instead
    // of by name could put colour in the wrong place.
    GpuProgramParametersSharedPtr p2 = glsl("two", "uniform float scale; uniform vec4 colour;")->createParameters();
    p1->addSharedParameters("frame");
    p2->addSharedParameters("frame");
    EXPECT_TRUE(p2->isUsingSharedParameters("frame"));

    // The render system copies the set in as it binds.
    control->setRecording(true);
    rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, p1, GPV_ALL);
    rs->bindGpuProgramParameters(GPT_VERTEX_PROGRAM, p2, GPV_ALL);
    // The values were written to the shared set alone, so finding them in each program's own list
    // proves the copy at bind time.
    for (const GpuProgramParametersSharedPtr& p : {p1, p2}) {
        const size_t at = p->getConstantDefinition("colour").physicalIndex;
        EXPECT_EQ(std::vector<float>(p->getFloatConstantList().begin() + at, p->getFloatConstantList().begin() + at + 4),
                  (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
    }
    EXPECT_EQ(calls("uploadGpuProgramParameters").size(), 2u);
}

TEST_F(GpuProgramFixture, TheRenderSystemRecordsBindsAndAdvancesPassIterations) {
    HighLevelGpuProgramPtr prog = glsl("iter", kFragment);
    GpuProgramParametersSharedPtr params = prog->createParameters();
    params->setNamedAutoConstant("scale", GPP::ACT_PASS_ITERATION_NUMBER);
    AutoParamDataSource source;
    params->_updateAutoParams(&source, GPV_ALL);

    control->setRecording(true);
    rs->bindGpuProgram(prog->_getBindingDelegate());
    EXPECT_TRUE(rs->isGpuProgramBound(GPT_FRAGMENT_PROGRAM));
    rs->bindGpuProgramParameters(GPT_FRAGMENT_PROGRAM, params, GPV_ALL);
    // A count of 3 allows two further iterations after the first. The calls raise the number to 1
    // and then 2, and the third finds none left and returns false, leaving the value at 2.
    rs->setCurrentPassIterationCount(3);
    EXPECT_TRUE(rs->updatePassIterationRenderState());
    EXPECT_TRUE(rs->updatePassIterationRenderState());
    EXPECT_FALSE(rs->updatePassIterationRenderState());
    EXPECT_EQ(params->getFloatConstantList()[params->getConstantDefinition("scale").physicalIndex], 2.0f);
    EXPECT_EQ(calls("bindGpuProgramPassIterationParameters"),
              (std::vector<std::string>{"bindGpuProgramPassIterationParameters 1",
                                        "bindGpuProgramPassIterationParameters 1"}));
    // The trailing space keeps longer call names that begin the same way, such as the pass
    // iteration one above, out of the result.
    EXPECT_EQ(calls("bindGpuProgram "), (std::vector<std::string>{"bindGpuProgram iter 1"}));

    rs->unbindGpuProgram(GPT_FRAGMENT_PROGRAM);
    EXPECT_FALSE(rs->isGpuProgramBound(GPT_FRAGMENT_PROGRAM));
    rs->setCurrentPassIterationCount(2);
    rs->updatePassIterationRenderState(); // nothing active any more: no rebind
    EXPECT_EQ(calls("bindGpuProgramPassIterationParameters").size(), 2u);
}

// A low-level program's names come from a named constants file in its group; a file that cannot
// be read leaves the program without names, logged.
TEST_F(GpuProgramFixture, ManualNamedConstantsFileGivesALowLevelProgramNames) {
    GpuNamedConstants names;
    GpuConstantDefinition tint;
    tint.constType = GCT_FLOAT4;
    tint.elementSize = 4;
    // The physical index 0 and the logical index 2 differ on purpose, so mixing them up would be
    // noticed below.
    tint.physicalIndex = 0;
    tint.logicalIndex = 2;
    names.map["tint"] = tint;
    names.floatBufferSize = 4;
    names.save(dir.file("tint.names"));
    dir.write("broken.names", "not a named constants file");
    // The programs give just a file name, so the directory must belong to their group before
    // parameters are created.
    ResourceGroupManager::getSingleton().addResourceLocation(dir.path(), "FileSystem", "General");

    GpuProgramManager& mgr = GpuProgramManager::getSingleton();
    GpuProgramPtr named = mgr.createProgramFromString("named asm", "General", "!!ARBfp1.0\nEND\n",
                                                      GPT_FRAGMENT_PROGRAM, "arbfp1");
    EXPECT_TRUE(named->setParameter("manual_named_constants", "tint.names"));
    GpuProgramParametersSharedPtr params = named->createParameters();
    ASSERT_TRUE(params->hasNamedParameters());
    params->setNamedConstant("tint", Vector4(1, 2, 3, 4));
    // The name and register 2 are the same values.
    const size_t physical = params->getFloatLogicalBufferStruct()->map.at(2).physicalIndex;
    // The fourth component of the vector written by name, 4, lies three floats after the start of
    // register 2.
    EXPECT_EQ(params->getFloatConstantList()[physical + 3], 4.0f);

    GpuProgramPtr broken = mgr.createProgramFromString("broken asm", "General", "!!ARBfp1.0\nEND\n",
                                                       GPT_FRAGMENT_PROGRAM, "arbfp1");
    broken->setManualNamedConstantsFile("broken.names");
    EXPECT_FALSE(broken->createParameters()->hasNamedParameters());
    EXPECT_TRUE(log.contains("Unable to load manual named constants for GpuProgram broken asm: "));
}
