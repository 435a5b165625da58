// ".compositor" scripts: every property against the definition it makes, every malformed line
// against its error, and the data model's own checks.
#include <gtest/gtest.h>

#include <functional>

#include "SceneRenderFixture.h"
#include "ScriptTestSupport.h"
#include "ZorvCompositionPass.h"
#include "ZorvCompositionTargetPass.h"
#include "ZorvCompositionTechnique.h"
#include "ZorvCompositor.h"
#include "ZorvCompositorManager.h"
#include "ZorvException.h"
#include "ZorvRenderSystemCapabilities.h"
#include "ZorvScriptCompiler.h"
#include "ZorvTexture.h"
#include "ZorvTextureManager.h"

using namespace Zorv;

namespace {

// Adds script compilation to the scene render fixture. The tests feed text to the shared script
// compiler, then read either the model held by the compositor named "C" or the error strings
// gathered by the listener, so a script whose result is wanted from compile() has to define a
// compositor of that name.
struct CompositorScriptTest : ZorvTest::SceneRenderTest {
    void SetUp() override {
        SceneRenderTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before any singleton is used.
        if (HasFatalFailure()) return;
        compiler = ScriptCompilerManager::getSingleton().getCompiler();
        // The compiler outlives this object's use of it and keeps a plain pointer to a member of
        // the fixture, so TearDown has to detach it again.
        compiler->setListener(&listener);
        // Scripts refer to this material by name. It has to exist for a render_quad pass to
        // resolve it, and for a technique using it to count as supported.
        makeMaterial("Zorv/Test/Quad");
    }
    void TearDown() override {
        // Detached first, before the base class takes the scene down, so that nothing reported
        // from then on reaches the listener.
        compiler->setListener(nullptr);
        SceneRenderTest::TearDown();
    }
    // Leaves only this script's errors in the listener and returns whatever "C" the manager holds
    // afterwards, or a null pointer if there is none. It does not remove an older "C", so a caller
    // that compiles twice in one test has to do that first, as technique() does.
    CompositorPtr compile(const String& text) {
        listener.errors.clear();
        compiler->compile(text, "test.compositor", "General");
        return CompositorManager::getSingleton().getByName("C", "General").staticCast<Compositor>();
    }
    /// Compiles `body` inside "compositor C { technique { ... } }" and returns the technique.
    CompositionTechnique* technique(const String& body) {
        // The malformed-line test calls this once per row within one test, so the "C" left by the
        // previous row has to go before the name is used again.
        CompositorManager::getSingleton().remove("C");
        CompositorPtr c = compile("compositor C\n{\n technique\n {\n" + body + "\n }\n}\n");
        // The plain pointer belongs to the compositor, which the manager keeps alive once the
        // local pointer is gone. It is valid until "C" is removed, which the next call to
        // technique() does.
        return c && c->getNumTechniques() ? c->getTechnique(0) : nullptr;
    }
    /// The first pass of the output target of a technique whose output target holds `body`.
    CompositionPass* outputPass(const String& body) {
        CompositionTechnique* t = technique(" target_output\n {\n" + body + "\n }\n");
        return t && t->getOutputTargetPass()->getNumPasses() ? t->getOutputTargetPass()->getPass(0) : nullptr;
    }
    // Can be streamed into a failure message even when nothing was reported; front() on an empty
    // container would be undefined.
    String firstError() const { return listener.errors.empty() ? String() : listener.errors.front(); }

    ScriptCompiler* compiler = nullptr;
    // Each entry reads "code@file:line message", which lets a test check the code and the position
    // together.
    ZorvTest::RecordingListener listener;
};

// One technique holds a line for each form of size, format list, option and scope, so the lines
// also have to parse side by side without disturbing each other.
TEST_F(CompositorScriptTest, TextureLinesMakeTheDefinitionsTheyDescribe) {
    CompositionTechnique* t = technique(
        "  texture rt0 target_width target_height PF_A8R8G8B8\n"
        "  texture half target_width_scaled 0.5 target_height_scaled 0.25 pf_r8g8b8 pooled gamma no_fsaa\n"
        "  texture fixed 256 128 PF_FLOAT32_R chain_scope\n"
        "  texture mrt 64 64 PF_A8R8G8B8 PF_FLOAT16_RGBA global_scope\n"
        "  texture_ref shared Other theirs\n"
        "  scheme Fancy\n"
        "  compositor_logic Zorv/Logic\n");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(listener.errors.empty()) << firstError();
    // Four texture lines and one texture_ref line: a reference is stored as a definition too.
    ASSERT_EQ(t->getNumTextureDefinitions(), 5u);
    const CompositionTechnique::TextureDefinition* rt0 = t->getTextureDefinition("rt0");
    // An absolute size of 0 means that the size follows the target. The factor then applies to the
    // target's size, and target_width alone gives a factor of 1.
    EXPECT_EQ(rt0->width, 0u);
    EXPECT_EQ(rt0->height, 0u);
    EXPECT_FLOAT_EQ(rt0->widthFactor, 1);
    EXPECT_EQ(rt0->formatList, PixelFormatList{PF_A8R8G8B8});
    // The line names no options, so this and the scope below are the defaults: FSAA on and local
    // scope.
    EXPECT_TRUE(rt0->fsaa);
    EXPECT_EQ(rt0->scope, CompositionTechnique::TS_LOCAL);
    const CompositionTechnique::TextureDefinition* half = t->getTextureDefinition("half");
    // Each scaled keyword takes the number after it. Different factors, 0.5 and 0.25, would show
    // up a mix-up of width and height.
    EXPECT_FLOAT_EQ(half->widthFactor, 0.5f);
    EXPECT_FLOAT_EQ(half->heightFactor, 0.25f);
    EXPECT_EQ(half->formatList, PixelFormatList{PF_R8G8B8}); // names ignore case
    EXPECT_TRUE(half->pooled && half->hwGammaWrite && !half->fsaa);
    const CompositionTechnique::TextureDefinition* fixed = t->getTextureDefinition("fixed");
    EXPECT_EQ(fixed->width, 256u);
    EXPECT_EQ(fixed->height, 128u);
    EXPECT_EQ(fixed->scope, CompositionTechnique::TS_CHAIN);
    const CompositionTechnique::TextureDefinition* mrt = t->getTextureDefinition("mrt");
    // Formats are collected in the order written until a word that is an option, here
    // global_scope, so two formats make a two-entry list.
    EXPECT_EQ(mrt->formatList, (PixelFormatList{PF_A8R8G8B8, PF_FLOAT16_RGBA}));
    EXPECT_EQ(mrt->scope, CompositionTechnique::TS_GLOBAL);
    const CompositionTechnique::TextureDefinition* ref = t->getTextureDefinition("shared");
    // The three arguments are the local name, the compositor referred to and the texture's name
    // there. The definition is found under the first, "shared".
    EXPECT_EQ(ref->refCompName, "Other");
    EXPECT_EQ(ref->refTexName, "theirs");
    EXPECT_EQ(t->getSchemeName(), "Fancy");
    EXPECT_EQ(t->getCompositorLogicName(), "Zorv/Logic");
}

// Covers the properties of a target and of the scene, clear, stencil, quad and custom passes in
// one script. Most values differ from one another, so a property stored in the wrong field is
// likely to show.
TEST_F(CompositorScriptTest, TargetsAndPassesTakeTheirProperties) {
    CompositionTechnique* t = technique(
        "  texture rt0 target_width target_height PF_A8R8G8B8\n"
        "  target rt0\n  {\n   input previous\n   only_initial on\n   visibility_mask 5\n   lod_bias 2.5\n"
        "   material_scheme Cheap\n   shadows off\n"
        "   pass render_scene\n   {\n    first_render_queue 10\n    last_render_queue 20\n"
        "    material_scheme Glow\n    identifier 7\n   }\n  }\n"
        "  target_output\n  {\n   input none\n"
        "   pass clear\n   {\n    clear\n    {\n     buffers colour stencil\n     colour_value 0.5 0.25 1\n"
        "     depth_value 0.5\n     stencil_value 3\n    }\n   }\n"
        "   pass stencil\n   {\n    stencil\n    {\n     check on\n     comp_func less_equal\n     ref_value 2\n"
        "     mask 255\n     fail_op invert\n     depth_fail_op increment_wrap\n     pass_op replace\n"
        "     two_sided true\n    }\n   }\n"
        "   pass render_quad\n   {\n    material Zorv/Test/Quad\n    input 0 rt0\n    input 3 rt0 1\n"
        "    quad_normals camera_far_corners_view_space\n   }\n"
        "   pass render_custom Zorv/Custom\n   {\n   }\n  }\n");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(listener.errors.empty()) << firstError();
    // The script has two target blocks, but target_output is kept apart and reached through
    // getOutputTargetPass(), so only rt0 is counted.
    ASSERT_EQ(t->getNumTargetPasses(), 1u);
    CompositionTargetPass* target = t->getTargetPass(0);
    EXPECT_EQ(target->getOutputName(), "rt0");
    EXPECT_EQ(target->getInputMode(), CompositionTargetPass::IM_PREVIOUS);
    EXPECT_TRUE(target->getOnlyInitial());
    EXPECT_EQ(target->getVisibilityMask(), 5u);
    EXPECT_FLOAT_EQ(target->getLodBias(), 2.5f);
    EXPECT_EQ(target->getMaterialScheme(), "Cheap");
    EXPECT_FALSE(target->getShadowsEnabled());
    CompositionPass* scene = target->getPass(0);
    EXPECT_EQ(scene->getType(), CompositionPass::PT_RENDERSCENE);
    EXPECT_EQ(scene->getFirstRenderQueue(), 10);
    EXPECT_EQ(scene->getLastRenderQueue(), 20);
    // The same keyword is accepted at two levels. The pass keeps "Glow" while its target keeps
    // "Cheap", so neither overwrites the other.
    EXPECT_EQ(scene->getMaterialScheme(), "Glow");
    EXPECT_EQ(scene->getIdentifier(), 7u);

    CompositionTargetPass* out = t->getOutputTargetPass();
    ASSERT_EQ(out->getNumPasses(), 4u);
    CompositionPass* clear = out->getPass(0);
    EXPECT_EQ(clear->getType(), CompositionPass::PT_CLEAR);
    // The depth bit stays out although the block sets depth_value: the buffers line alone picks
    // what is cleared, and the values are stored whether or not their buffer is listed.
    EXPECT_EQ(clear->getClearBuffers(), uint32(FBT_COLOUR | FBT_STENCIL));
    // The script gives three components, 0.5 0.25 1, and alpha is filled in as 1.
    EXPECT_EQ(clear->getClearColour(), ColourValue(0.5f, 0.25f, 1, 1));
    EXPECT_FLOAT_EQ(clear->getClearDepth(), 0.5f);
    EXPECT_EQ(clear->getClearStencil(), 3u);
    CompositionPass* stencil = out->getPass(1);
    EXPECT_TRUE(stencil->getStencilCheck());
    EXPECT_EQ(stencil->getStencilFunc(), CMPF_LESS_EQUAL);
    EXPECT_EQ(stencil->getStencilRefValue(), 2u);
    EXPECT_EQ(stencil->getStencilMask(), 255u);
    EXPECT_EQ(stencil->getStencilFailOp(), SOP_INVERT);
    EXPECT_EQ(stencil->getStencilDepthFailOp(), SOP_INCREMENT_WRAP);
    EXPECT_EQ(stencil->getStencilPassOp(), SOP_REPLACE);
    // Written as "true" where the check property uses "on"; both spellings are read as a boolean.
    EXPECT_TRUE(stencil->getStencilTwoSidedOperation());
    CompositionPass* quad = out->getPass(2);
    EXPECT_EQ(quad->getType(), CompositionPass::PT_RENDERQUAD);
    ASSERT_FALSE(quad->getMaterial().isNull());
    EXPECT_EQ(quad->getMaterial()->getName(), "Zorv/Test/Quad");
    // Only slots 0 and 3 are set. The count is the highest used slot plus one, 3 + 1 = 4, so the
    // unset slots 1 and 2 are included.
    EXPECT_EQ(quad->getNumInputs(), 4u);
    EXPECT_EQ(quad->getInput(3).name, "rt0");
    // The optional third argument of an input line picks one surface of a multiple render target,
    // counted from 0.
    EXPECT_EQ(quad->getInput(3).mrtIndex, 1u);
    // The view space keyword turns on both flags: far corners are supplied, and they are in view
    // space.
    EXPECT_TRUE(quad->getQuadFarCorners());
    EXPECT_TRUE(quad->getQuadFarCornersViewSpace());
    EXPECT_EQ(out->getPass(3)->getType(), CompositionPass::PT_RENDERCUSTOM);
    // The second word after "pass" is the custom type, which only a render_custom pass needs; the
    // table of malformed lines shows it being left out.
    EXPECT_EQ(out->getPass(3)->getCustomType(), "Zorv/Custom");
}

// Runs every row as a script of its own and compares only the first error, so errors that follow
// from it do not matter here.
TEST_F(CompositorScriptTest, MalformedLinesReportTheirErrors) {
    // Each row: the technique body, the expected first error ("code@file:line message" prefix).
    const struct {
        const char* body;
        const char* error;
    } rows[] = {
        {"texture rt0 512 PF_A8R8G8B8", "0@test.compositor:5"},
        {"texture rt0 target_width target_height", "0@test.compositor:5"},
        {"texture rt0 target_width target_height PF_NOPE", "7@test.compositor:5 token \"PF_NOPE\" is not"},
        {"texture rt0 target_width target_height 64 PF_R8G8B8", "7@test.compositor:5 texture size \"64\""},
        {"texture rt0 target_width_scaled PF_R8G8B8 target_height", "7@test.compositor:5 target_width_scaled must"},
        {"texture rt0 100000 100000 PF_R8G8B8", "7@test.compositor:5 texture size"},
        {"texture rt0 -4 4 PF_R8G8B8", "7@test.compositor:5 texture size"},
        {"texture_ref a b", "7@test.compositor:5 texture_ref must have 3 string arguments"},
        {"texture_ref a b c d", "7@test.compositor:5 texture_ref only supports 3 argument"},
        {"texture_ref", "0@test.compositor:5"},
        {"scheme", "0@test.compositor:5"},
        {"scheme a b", "2@test.compositor:5 scheme only supports 1 argument"},
        {"compositor_logic a b", "2@test.compositor:5 compositor logic only supports 1 argument"},
        {"lod_bias 2", "9@test.compositor:5 token \"lod_bias\" is not recognized"},
        {"target_output\n{\ninput sideways\n}", "7@test.compositor:7"},
        {"target_output\n{\nonly_initial\n}", "0@test.compositor:7"},
        {"target_output\n{\nshadows on off\n}", "2@test.compositor:7"},
        {"target_output\n{\nvisibility_mask -3\n}", "7@test.compositor:7"},
        {"target_output\n{\nfirst_render_queue 3\n}", "9@test.compositor:7 token \"first_render_queue\""},
        {"target_output\n{\npass\n{\n}\n}", "0@test.compositor:7"},
        {"target_output\n{\npass render_something\n{\n}\n}", "7@test.compositor:7 pass types must be"},
        {"target_output\n{\npass render_custom\n{\n}\n}", "0@test.compositor:7"},
        {"target_output\n{\npass render_quad\n{\ninput 0\n}\n}", "0@test.compositor:9"},
        {"target_output\n{\npass render_quad\n{\ninput 0 a 1 2\n}\n}", "2@test.compositor:9"},
        {"target_output\n{\npass render_quad\n{\ninput 16 a\n}\n}", "7@test.compositor:9"},
        {"target_output\n{\npass render_quad\n{\ninput 1 a b\n}\n}", "1@test.compositor:9"},
        {"target_output\n{\npass render_scene\n{\nlast_render_queue 300\n}\n}", "7@test.compositor:9"},
        {"target_output\n{\npass render_quad\n{\nquad_normals sideways\n}\n}", "7@test.compositor:9"},
        {"target_output\n{\npass clear\n{\nclear extra\n{\n}\n}\n}", "9@test.compositor:9"},
        {"target_output\n{\npass clear\n{\nclear\n{\nbuffers colour sky\n}\n}\n}", "7@test.compositor:11"},
        {"target_output\n{\npass clear\n{\nclear\n{\ncolour_value 1 0\n}\n}\n}", "7@test.compositor:11"},
        {"target_output\n{\npass clear\n{\nclear\n{\ndepth_value\n}\n}\n}", "1@test.compositor:11"},
        {"target_output\n{\npass clear\n{\nclear\n{\nfog on\n}\n}\n}", "9@test.compositor:11"},
        {"target_output\n{\npass stencil\n{\nstencil\n{\ncomp_func sometimes\n}\n}\n}", "7@test.compositor:11"},
        {"target_output\n{\npass stencil\n{\nstencil\n{\nref_value\n}\n}\n}", "1@test.compositor:11"},
        {"target_output\n{\npass stencil\n{\nstencil\n{\npass_op explode\n}\n}\n}", "7@test.compositor:11"},
    };
    for (const auto& row : rows) {
        // Adds the row's script to any failure reported in this pass of the loop, since all rows
        // share the same checks.
        SCOPED_TRACE(row.body);
        // The returned technique is ignored: it may or may not exist after an error, and the row
        // is judged by the listener alone.
        technique(row.body);
        // Has to be fatal, because the next line reads front().
        ASSERT_FALSE(listener.errors.empty());
        // compare() looks at only as many characters as the expected text has and gives 0 on a
        // match, so a row may stop after the line number or go on into the message.
        EXPECT_EQ(listener.errors.front().compare(0, strlen(row.error), row.error), 0) << listener.errors.front();
    }
}

// A bad texture line stops the reading of its technique, but what was read before it is kept.
TEST_F(CompositorScriptTest, ABadTextureLineEndsItsTechnique) {
    CompositionTechnique* t = technique("texture ok 4 4 PF_R8G8B8\ntexture rt0 512 PF_A8R8G8B8\n"
                                        "texture later 4 4 PF_R8G8B8\ntarget_output\n{\n}\n");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(listener.errors.size(), 1u) << firstError();
    // "ok" was stored, "rt0" failed for want of a height, and "later" was never reached. Reading
    // on past the error would give 2.
    EXPECT_EQ(t->getNumTextureDefinitions(), 1u);
}

TEST_F(CompositorScriptTest, CompositorObjectsOutsideTheirPlaceAreRejected) {
    // A "clear" inside a material pass, a target inside a material technique, a compositor
    // without a name, and a property directly in a compositor.
    listener.errors.clear();
    compiler->compile("material M\n{\n technique\n {\n  target rt\n  {\n  }\n  pass\n  {\n   clear\n   {\n"
                      "    buffers colour\n   }\n  }\n }\n}\n"
                      "compositor\n{\n}\ncompositor C\n{\n lod_bias 1\n}\n",
                      "test.compositor", "General");
    // Exactly four: a rejected block is dropped whole, so the buffers line inside the stray clear
    // adds no error of its own.
    ASSERT_EQ(listener.errors.size(), 4u);
    EXPECT_EQ(listener.errors[0], "9@test.compositor:5 token \"target\" is not recognized");
    EXPECT_EQ(listener.errors[1], "9@test.compositor:10 token \"clear\" is not recognized");
    // The first 20 characters are just the code, file and line; the wording of this message is
    // left open.
    EXPECT_EQ(listener.errors[2].substr(0, 20), "5@test.compositor:17");
    EXPECT_EQ(listener.errors[3], "9@test.compositor:22 token not recognized");
}

// Builds the model by hand, without a script, to show that the classes check their indices
// themselves and do not rely on the compiler having done so.
TEST_F(CompositorScriptTest, IndexAccessorsAndInputSlotsAreChecked) {
    CompositorPtr c = CompositorManager::getSingleton().create("Zorv/Test/Checked", "General").staticCast<Compositor>();
    EXPECT_THROW(c->getTechnique(0), InvalidParametersException);
    CompositionTechnique* t = c->createTechnique();
    EXPECT_THROW(t->getTargetPass(0), InvalidParametersException);
    EXPECT_THROW(t->removeTextureDefinition(0), InvalidParametersException);
    // The output target exists as soon as the technique does, but it starts without passes, so
    // index 0 is refused.
    EXPECT_THROW(t->getOutputTargetPass()->getPass(0), InvalidParametersException);
    CompositionPass* p = t->getOutputTargetPass()->createPass();
    EXPECT_EQ(p->getNumInputs(), 0u);
    // Slots run from 0 to 15. Setting the last one on an empty pass raises the count straight from
    // 0 to 16.
    p->setInput(15, "last");
    EXPECT_EQ(p->getNumInputs(), 16u);
    EXPECT_THROW(p->setInput(16, "beyond"), InvalidParametersException);
    EXPECT_THROW(p->getInput(16), InvalidParametersException);
    // getSupportedTechnique() also takes a scheme name, and a variable of type size_t plainly
    // selects the version that takes an index.
    const size_t first = 0;
    // The compositor has a technique, but compile() has not been called on it, so its list of
    // supported techniques has no entry 0.
    EXPECT_THROW(c->getSupportedTechnique(first), InvalidParametersException);
}

// The three techniques differ in what decides support and choice: the first has a missing
// material, the second names a scheme, and the third is usable and has no scheme.
TEST_F(CompositorScriptTest, SupportedTechniquesFollowTheirSchemesAndMaterials) {
    CompositorPtr c = compile("compositor C\n{\n"
                              " technique\n {\n  target_output\n  {\n   pass render_quad\n   {\n    material Missing\n"
                              "   }\n  }\n }\n"
                              " technique\n {\n  scheme Fancy\n  target_output\n  {\n  }\n }\n"
                              " technique\n {\n  texture rt 8 8 PF_A8R8G8B8\n  target_output\n  {\n   pass render_quad\n"
                              "   {\n    material Zorv/Test/Quad\n   }\n  }\n }\n}\n");
    ASSERT_FALSE(c.isNull());
    // Builds the supported list from all techniques. getTechnique() keeps counting the full list,
    // so its index 1 is the first supported one.
    c->compile();
    ASSERT_EQ(c->getNumSupportedTechniques(), 2u); // the first one's material is missing
    EXPECT_EQ(c->getSupportedTechnique("Fancy"), c->getTechnique(1));
    // No technique has the scheme "Other", so the lookup falls back to one without a scheme. The
    // first technique has none either but is not supported, which leaves index 2.
    EXPECT_EQ(c->getSupportedTechnique("Other"), c->getTechnique(2));
    EXPECT_EQ(c->getSupportedTechnique(""), c->getTechnique(2));
    // A device with fewer render targets than a definition's formats cannot run it.
    PixelFormatList& formats = c->getTechnique(2)->getTextureDefinition("rt")->formatList;
    // The reference reaches into the definition, so this changes the technique itself. With a
    // limit of 8 targets, for example, the list grows to 9 formats, one more than the device can
    // bind.
    formats.resize(rs->getCapabilities()->getNumMultiRenderTargets() + 1u, PF_R8G8B8);
    // Tried with both values of the argument, since neither may relax the limit on the number of
    // targets.
    EXPECT_FALSE(c->getTechnique(2)->isSupported(false));
    EXPECT_FALSE(c->getTechnique(2)->isSupported(true));
}

// Follows a global texture from load() to unload(), then checks two layouts that compile as
// scripts but are refused on loading.
TEST_F(CompositorScriptTest, GlobalTexturesAreCreatedOnLoadAndChecked) {
    CompositorPtr c = compile("compositor C\n{\n technique\n {\n  texture g 32 16 PF_A8R8G8B8 global_scope\n"
                              "  target_output\n  {\n  }\n }\n}\n");
    ASSERT_FALSE(c.isNull());
    c->load();
    TexturePtr g = c->getTextureInstance("g", 0);
    ASSERT_FALSE(g.isNull());
    EXPECT_EQ(g->getWidth(), 32u);
    EXPECT_EQ(g->getHeight(), 16u);
    // "/C/g" has four characters, so finding it at size - 4 means that the name ends with it. What
    // stands before it is left open.
    EXPECT_EQ(g->getName().find("/C/g"), g->getName().size() - 4);
    EXPECT_NE(c->getRenderTarget("g"), nullptr);
    EXPECT_THROW(c->getTextureInstance("nothing", 0), InvalidParametersException);
    // Copied out because the texture is looked up by name after the test has given up its pointer.
    const String name = g->getName();
    // Releases the test's own reference before unloading, so that it cannot be what keeps the
    // texture alive.
    g.setNull();
    c->unload();
    EXPECT_TRUE(TextureManager::getSingleton().getByName(name).isNull());

    const struct {
        const char* techniques;
        const char* message;
    } rows[] = {
        {" technique\n {\n  texture g target_width 16 PF_A8R8G8B8 global_scope\n }\n",
         "Global compositor texture definition must have absolute size"},
        {" technique\n {\n  texture g 8 8 PF_A8R8G8B8 global_scope\n }\n technique\n {\n  scheme S\n }\n",
         "Different composition techniques define different global textures"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        CompositorManager::getSingleton().remove("C");
        CompositorPtr bad = compile(String("compositor C\n{\n") + row.techniques + "}\n");
        // The script compiler accepts both layouts; the rules on global textures are applied by
        // load().
        ASSERT_FALSE(bad.isNull());
        try {
            bad->load();
            // Records the failure and carries on with the next row, whereas FAIL() would leave the
            // whole test.
            ADD_FAILURE() << "no exception";
        } catch (const InvalidStateException& e) {
            EXPECT_EQ(e.getDescription(), row.message);
        }
    }
}

} // namespace
