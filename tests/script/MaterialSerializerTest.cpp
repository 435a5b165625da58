// The material script writer: defaults left out, listeners, the queue, and materials that read
// back equal to what was written.
#include <gtest/gtest.h>

#include <filesystem>

#include "MaterialTestSupport.h"
#include "ScriptTestSupport.h"
#include "ZorvException.h"
#include "ZorvMaterialSerializer.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvTextureUnitState.h"

using namespace Zorv;

namespace {

// Compares two units getter by getter. The EXPECTs carry on after a mismatch, so one run lists all
// the properties that differ; only a different number of effects ends the comparison early.
void expectSameUnit(const TextureUnitState& a, const TextureUnitState& b) {
    EXPECT_EQ(a.getName(), b.getName());
    EXPECT_EQ(a.getTextureNameAlias(), b.getTextureNameAlias());
    EXPECT_EQ(a.getNumFrames(), b.getNumFrames());
    // Bounded by both counts, because the EXPECT above does not stop the function when they differ
    // and the index must stay valid for the shorter list.
    for (unsigned i = 0; i < a.getNumFrames() && i < b.getNumFrames(); ++i)
        EXPECT_EQ(a.getFrameTextureName(i), b.getFrameTextureName(i));
    EXPECT_FLOAT_EQ(a.getAnimationDuration(), b.getAnimationDuration());
    EXPECT_EQ(a.isCubic(), b.isCubic());
    EXPECT_EQ(a.getTextureType(), b.getTextureType());
    EXPECT_EQ(a.getNumMipmaps(), b.getNumMipmaps());
    EXPECT_EQ(a.getIsAlpha(), b.getIsAlpha());
    EXPECT_EQ(a.isHardwareGammaEnabled(), b.isHardwareGammaEnabled());
    EXPECT_EQ(a.getDesiredFormat(), b.getDesiredFormat());
    EXPECT_EQ(a.getTextureCoordSet(), b.getTextureCoordSet());
    EXPECT_EQ(a.getTextureAddressingMode().u, b.getTextureAddressingMode().u);
    EXPECT_EQ(a.getTextureAddressingMode().v, b.getTextureAddressingMode().v);
    EXPECT_EQ(a.getTextureAddressingMode().w, b.getTextureAddressingMode().w);
    EXPECT_EQ(a.getTextureBorderColour(), b.getTextureBorderColour());
    for (FilterType f : {FT_MIN, FT_MAG, FT_MIP}) EXPECT_EQ(a.getTextureFiltering(f), b.getTextureFiltering(f));
    EXPECT_EQ(a.getTextureAnisotropy(), b.getTextureAnisotropy());
    EXPECT_FLOAT_EQ(a.getTextureMipmapBias(), b.getTextureMipmapBias());
    // The manual colours, alphas and factors below are compared whatever the sources are, so a
    // stray manual value fails even where the operation would not use it.
    const LayerBlendModeEx &ca = a.getColourBlendMode(), &cb = b.getColourBlendMode();
    EXPECT_EQ(ca.operation, cb.operation);
    EXPECT_EQ(ca.source1, cb.source1);
    EXPECT_EQ(ca.source2, cb.source2);
    EXPECT_EQ(ca.colourArg1, cb.colourArg1);
    EXPECT_EQ(ca.colourArg2, cb.colourArg2);
    EXPECT_FLOAT_EQ(ca.factor, cb.factor);
    const LayerBlendModeEx &aa = a.getAlphaBlendMode(), &ab = b.getAlphaBlendMode();
    EXPECT_EQ(aa.operation, ab.operation);
    EXPECT_EQ(aa.source1, ab.source1);
    EXPECT_EQ(aa.source2, ab.source2);
    EXPECT_FLOAT_EQ(aa.alphaArg1, ab.alphaArg1);
    EXPECT_FLOAT_EQ(aa.alphaArg2, ab.alphaArg2);
    EXPECT_FLOAT_EQ(aa.factor, ab.factor);
    EXPECT_EQ(a.getColourBlendFallbackSrc(), b.getColourBlendFallbackSrc());
    EXPECT_EQ(a.getColourBlendFallbackDest(), b.getColourBlendFallbackDest());
    // Scripts give the angle in degrees and the getter returns radians, so the round trip converts
    // both ways and may lose the last bits: 45 becomes about 0.785398. An absolute tolerance
    // absorbs that.
    EXPECT_NEAR(a.getTextureRotate().valueRadians(), b.getTextureRotate().valueRadians(), 1e-5f);
    EXPECT_FLOAT_EQ(a.getTextureUScroll(), b.getTextureUScroll());
    EXPECT_FLOAT_EQ(a.getTextureVScroll(), b.getTextureVScroll());
    EXPECT_FLOAT_EQ(a.getTextureUScale(), b.getTextureUScale());
    EXPECT_FLOAT_EQ(a.getTextureVScale(), b.getTextureVScale());
    // All 16 cells get an absolute tolerance, because EXPECT_FLOAT_EQ allows only 4 units in the
    // last place, which is next to nothing for a cell that should be 0 but carries rounding noise.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.getTextureTransform()[r][c], b.getTextureTransform()[r][c], 1e-5f);
    // This has to be an ASSERT: the loop below tests only the first iterator against its end, so a
    // shorter second map would be read past its end.
    ASSERT_EQ(a.getEffects().size(), b.getEffects().size());
    // Effects are paired by position in the two maps, so the copy must also hold them in the same
    // order. The key is not compared itself, but the type inside each effect is.
    for (auto i = a.getEffects().begin(), j = b.getEffects().begin(); i != a.getEffects().end(); ++i, ++j) {
        EXPECT_EQ(i->second.type, j->second.type);
        EXPECT_EQ(i->second.subtype, j->second.subtype);
        EXPECT_FLOAT_EQ(i->second.arg1, j->second.arg1);
        EXPECT_EQ(i->second.waveType, j->second.waveType);
        EXPECT_FLOAT_EQ(i->second.amplitude, j->second.amplitude);
    }
    EXPECT_EQ(a.getBindingType(), b.getBindingType());
    EXPECT_EQ(a.getContentType(), b.getContentType());
}

// Compares the pass's own state first and then descends into its texture units. Values that only
// matter when a switch is on are compared under that switch, which itself has been compared just
// before.
void expectSamePass(const Pass& a, const Pass& b) {
    EXPECT_EQ(a.getName(), b.getName());
    EXPECT_EQ(a.getAmbient(), b.getAmbient());
    EXPECT_EQ(a.getDiffuse(), b.getDiffuse());
    EXPECT_EQ(a.getSpecular(), b.getSpecular());
    EXPECT_EQ(a.getSelfIllumination(), b.getSelfIllumination());
    EXPECT_FLOAT_EQ(a.getShininess(), b.getShininess());
    EXPECT_EQ(a.getVertexColourTracking(), b.getVertexColourTracking());
    EXPECT_EQ(a.getLightingEnabled(), b.getLightingEnabled());
    EXPECT_EQ(a.getMaxSimultaneousLights(), b.getMaxSimultaneousLights());
    EXPECT_EQ(a.getStartLight(), b.getStartLight());
    EXPECT_EQ(a.getIteratePerLight(), b.getIteratePerLight());
    EXPECT_EQ(a.getRunOnlyForOneLightType(), b.getRunOnlyForOneLightType());
    // The light type has meaning only when the pass is limited to one type, so an unrestricted
    // pass may differ here without failing.
    if (a.getRunOnlyForOneLightType()) {
        EXPECT_EQ(a.getOnlyLightType(), b.getOnlyLightType());
    }
    EXPECT_EQ(a.getPassIterationCount(), b.getPassIterationCount());
    EXPECT_EQ(a.getLightCountPerIteration(), b.getLightCountPerIteration());
    EXPECT_EQ(a.getSourceBlendFactor(), b.getSourceBlendFactor());
    EXPECT_EQ(a.getDestBlendFactor(), b.getDestBlendFactor());
    EXPECT_EQ(a.hasSeparateSceneBlending(), b.hasSeparateSceneBlending());
    EXPECT_EQ(a.getSourceBlendFactorAlpha(), b.getSourceBlendFactorAlpha());
    EXPECT_EQ(a.getDestBlendFactorAlpha(), b.getDestBlendFactorAlpha());
    EXPECT_EQ(a.getSceneBlendingOperation(), b.getSceneBlendingOperation());
    EXPECT_EQ(a.getSceneBlendingOperationAlpha(), b.getSceneBlendingOperationAlpha());
    EXPECT_EQ(a.getDepthCheckEnabled(), b.getDepthCheckEnabled());
    EXPECT_EQ(a.getDepthWriteEnabled(), b.getDepthWriteEnabled());
    EXPECT_EQ(a.getDepthFunction(), b.getDepthFunction());
    EXPECT_FLOAT_EQ(a.getDepthBiasConstant(), b.getDepthBiasConstant());
    EXPECT_FLOAT_EQ(a.getDepthBiasSlopeScale(), b.getDepthBiasSlopeScale());
    EXPECT_FLOAT_EQ(a.getIterationDepthBias(), b.getIterationDepthBias());
    EXPECT_EQ(a.getAlphaRejectFunction(), b.getAlphaRejectFunction());
    EXPECT_EQ(a.getAlphaRejectValue(), b.getAlphaRejectValue());
    EXPECT_EQ(a.isAlphaToCoverageEnabled(), b.isAlphaToCoverageEnabled());
    EXPECT_EQ(a.getTransparentSortingEnabled(), b.getTransparentSortingEnabled());
    EXPECT_EQ(a.getTransparentSortingForced(), b.getTransparentSortingForced());
    EXPECT_EQ(a.getColourWriteEnabled(), b.getColourWriteEnabled());
    EXPECT_EQ(a.getCullingMode(), b.getCullingMode());
    EXPECT_EQ(a.getManualCullingMode(), b.getManualCullingMode());
    EXPECT_EQ(a.getShadingMode(), b.getShadingMode());
    EXPECT_EQ(a.getPolygonMode(), b.getPolygonMode());
    EXPECT_EQ(a.getPolygonModeOverrideable(), b.getPolygonModeOverrideable());
    EXPECT_EQ(a.getNormaliseNormals(), b.getNormaliseNormals());
    EXPECT_EQ(a.getLightScissoringEnabled(), b.getLightScissoringEnabled());
    EXPECT_EQ(a.getLightClipPlanesEnabled(), b.getLightClipPlanesEnabled());
    EXPECT_EQ(a.getIlluminationStage(), b.getIlluminationStage());
    EXPECT_EQ(a.getFogOverride(), b.getFogOverride());
    // Without an override the pass's fog values are not in force, so they are compared only when
    // the flag is set.
    if (a.getFogOverride()) {
        EXPECT_EQ(a.getFogMode(), b.getFogMode());
        EXPECT_FLOAT_EQ(a.getFogDensity(), b.getFogDensity());
    }
    EXPECT_FLOAT_EQ(a.getPointSize(), b.getPointSize());
    EXPECT_EQ(a.getPointSpritesEnabled(), b.getPointSpritesEnabled());
    EXPECT_EQ(a.isPointAttenuationEnabled(), b.isPointAttenuationEnabled());
    EXPECT_FLOAT_EQ(a.getPointAttenuationLinear(), b.getPointAttenuationLinear());
    EXPECT_FLOAT_EQ(a.getPointMinSize(), b.getPointMinSize());
    EXPECT_FLOAT_EQ(a.getPointMaxSize(), b.getPointMaxSize());
    EXPECT_EQ(a.getVertexProgramName(), b.getVertexProgramName());
    EXPECT_EQ(a.getGeometryProgramName(), b.getGeometryProgramName());
    EXPECT_EQ(a.getFragmentProgramName(), b.getFragmentProgramName());
    // Runs the same comparison for vertex and fragment parameters through a pointer to member
    // function. Both getters must keep the same signature, or the braced list no longer has a
    // single type to deduce.
    for (auto get : {&Pass::getVertexProgramParameters, &Pass::getFragmentProgramParameters}) {
        const bool has = get == &Pass::getVertexProgramParameters ? a.hasVertexProgram() : a.hasFragmentProgram();
        // Parameters are fetched only where the first pass has that program. The program names
        // were compared above, so a copy that lost its program has already been reported by then.
        if (!has) continue;
        GpuProgramParametersSharedPtr pa = (a.*get)(), pb = (b.*get)();
        // The constant lists are compared whole, so a difference in size or order fails as well as
        // a difference in value. Automatic constants are compared by number only.
        EXPECT_EQ(pa->getFloatConstantList(), pb->getFloatConstantList());
        EXPECT_EQ(pa->getIntConstantList(), pb->getIntConstantList());
        EXPECT_EQ(pa->getAutoConstantCount(), pb->getAutoConstantCount());
    }
    // The loop indexes both passes with the first one's count, so unequal counts must stop here.
    ASSERT_EQ(a.getNumTextureUnitStates(), b.getNumTextureUnitStates());
    for (unsigned short i = 0; i < a.getNumTextureUnitStates(); ++i) {
        // Adds the unit's index to every failure reported inside the helper, whose own lines are
        // the same for all units. The trace ends with the loop body.
        SCOPED_TRACE("texture unit " + std::to_string(i));
        expectSameUnit(*a.getTextureUnitState(i), *b.getTextureUnitState(i));
    }
}

// Walks materials, techniques and passes in parallel by index, so the order of techniques and
// passes counts too. An ASSERT that fails in a nested helper returns from that helper only, and
// the walk goes on with the next pass.
void expectSameMaterial(Material& a, Material& b) {
    EXPECT_EQ(a.getReceiveShadows(), b.getReceiveShadows());
    EXPECT_EQ(a.getTransparencyCastsShadows(), b.getTransparencyCastsShadows());
    // Copying both ranges into vectors checks length, order and values in one comparison, and lets
    // GoogleTest print both lists when they differ.
    EXPECT_EQ(std::vector<Real>(a.getUserLodValueIterator().begin(), a.getUserLodValueIterator().end()),
              std::vector<Real>(b.getUserLodValueIterator().begin(), b.getUserLodValueIterator().end()));
    ASSERT_EQ(a.getNumTechniques(), b.getNumTechniques());
    for (unsigned short t = 0; t < a.getNumTechniques(); ++t) {
        Technique *ta = a.getTechnique(t), *tb = b.getTechnique(t);
        EXPECT_EQ(ta->getName(), tb->getName());
        EXPECT_EQ(ta->getSchemeName(), tb->getSchemeName());
        EXPECT_EQ(ta->getLodIndex(), tb->getLodIndex());
        ASSERT_EQ(ta->getNumPasses(), tb->getNumPasses());
        for (unsigned short p = 0; p < ta->getNumPasses(); ++p) {
            SCOPED_TRACE("technique " + std::to_string(t) + " pass " + std::to_string(p));
            expectSamePass(*ta->getPass(p), *tb->getPass(p));
        }
    }
}

// Adds a compiler with a recording listener to the material fixture, so that a test can write a
// material, compile the text again and compare the result with the source.
struct SerializerTest : ZorvTest::MaterialFixture {
    void SetUp() override {
        MaterialFixture::SetUp();
        // A fatal failure in the base SetUp returns only from that function. Without this check
        // the code would go on to ask for a compiler from an environment that was not fully set
        // up.
        if (HasFatalFailure()) return;
        compiler = ScriptCompilerManager::getSingleton().getCompiler();
        compiler->setListener(&listener);
    }
    // The listener is a member of this fixture while the compiler is obtained from the manager, so
    // it is detached first, before the base class takes the environment down and the member is
    // destroyed.
    void TearDown() override {
        compiler->setListener(nullptr);
        MaterialFixture::TearDown();
    }
    MaterialPtr get(const String& name, const String& group = "General") {
        return MaterialManager::getSingleton().getByName(name, group).staticCast<Material>();
    }
    /// Writes `mat` under `copyName`, compiles the text and returns the copy.
    MaterialPtr roundTrip(const MaterialPtr& mat, const String& copyName, String* text = nullptr) {
        // A new serializer for each call starts with an empty queue, so the text holds this
        // material and nothing from an earlier round trip.
        MaterialSerializer ser;
        // Writing under another name makes the compiler create a second material, which leaves the
        // original in place to be compared with it.
        ser.queueForExport(mat, true, false, copyName);
        if (text) *text = ser.getQueuedAsString();
        // Errors from an earlier compile would otherwise be blamed on this text.
        listener.errors.clear();
        // Compiled into the original's group, because the lookup at the end searches that group
        // for the copy.
        compiler->compile(ser.getQueuedAsString(), "written.material", mat->getGroup());
        // An EXPECT rather than an ASSERT, since ASSERT macros need a function that returns void.
        // Callers therefore check the returned pointer themselves. The written text is printed
        // with the errors.
        EXPECT_EQ(listener.errors, std::vector<std::string>{}) << ser.getQueuedAsString();
        return get(copyName, mat->getGroup());
    }

    ScriptCompiler* compiler = nullptr;
    ZorvTest::RecordingListener listener;
};

// Pins the exact text, tabs and blank lines included: a material, its technique and its pass
// appear even when empty, and a property left at its default adds no line.
TEST_F(SerializerTest, ADefaultMaterialWritesOnlyItsSkeleton) {
    MaterialPtr m = makeMaterial("M");
    MaterialSerializer ser;
    ser.queueForExport(m);
    EXPECT_EQ(ser.getQueuedAsString(), "\nmaterial M\n{\n\ttechnique\n\t{\n\t\tpass\n\t\t{\n\t\t}\n\n\t}\n\n}\n");
}

// Compiles a script that touches a wide range of properties, writes the result and compares the
// copy. A property that the writer drops comes back with its default: if "max_lights 3" were left
// out, the copy's light limit would no longer equal 3. The explicit transform matrix has a unit of
// its own, apart from the rotate, scroll and scale of the first unit, so the two forms do not mix.
TEST_F(SerializerTest, EveryPropertyFamilyReadsBackEqual) {
    ASSERT_TRUE(compiler->compile(
        "material Zorv/Test/Rich\n{\n lod_values 10 20\n receive_shadows off\n transparency_casts_shadows on\n"
        " technique Best\n {\n  scheme Fancy\n  lod_index 2\n  pass Main\n  {\n   ambient 0.1 0.2 0.3\n"
        "   diffuse vertexcolour\n   specular 1 0.5 0.25 0.5 30\n   emissive 0.1 0 0\n   max_lights 3\n   start_light 1\n"
        "   iteration 3 per_n_lights 2 directional\n   scene_blend src_alpha one\n   scene_blend_op subtract\n"
        "   depth_check on\n   depth_write off\n   depth_func greater\n   depth_bias 1 2\n   iteration_depth_bias 0.5\n"
        "   alpha_rejection greater 128\n   alpha_to_coverage on\n   transparent_sorting force\n   light_scissor on\n"
        "   light_clip_planes on\n   illumination_stage per_light\n   cull_hardware anticlockwise\n   cull_software none\n"
        "   shading flat\n   polygon_mode points\n   polygon_mode_overrideable off\n   normalise_normals on\n"
        "   colour_write off\n   fog_override true linear 1 0 0 0.01 5 50\n   point_size 3\n   point_sprites on\n"
        "   point_size_attenuation on 1 2 3\n   point_size_min 1\n   point_size_max 8\n"
        "   texture_unit Base\n   {\n    texture_alias Diffuse\n    texture wall.png 3d 4 alpha gamma\n    tex_coord_set 1\n"
        "    tex_address_mode clamp wrap\n    tex_border_colour 1 0 0 1\n    filtering anisotropic linear linear\n"
        "    max_anisotropy 4\n    mipmap_bias 0.5\n    colour_op_ex blend_manual src_manual src_manual 0.3 1 0 0 0 0 1\n"
        "    colour_op_multipass_fallback one one\n    alpha_op_ex blend_manual src_texture src_manual 0.4 0.6\n"
        "    rotate 45\n    scroll 0.1 0.2\n    scale 2 3\n    env_map planar\n    scroll_anim 0.5 -0.25\n"
        "    rotate_anim 0.1\n    wave_xform scale_y square 0 1 0.5 2\n    binding_type vertex\n   }\n"
        "   texture_unit\n   {\n    anim_texture a.png b.png c.png 1.5\n    tex_address_mode clamp clamp wrap\n"
        "    transform 1 0 0 0.5 0 1 0 0 0 0 1 0 0 0 0 1\n   }\n   texture_unit\n   {\n    cubic_texture sky.png combinedUVW\n"
        "   }\n   texture_unit\n   {\n    content_type shadow\n   }\n  }\n  pass\n  {\n   lighting off\n   separate_scene_blend one zero src_alpha one\n"
        "   separate_scene_blend_op add max\n   iteration once_per_light spot\n  }\n }\n}\n",
        "rich.material", "General"))
        << listener.errors.front();
    String text;
    MaterialPtr copy = roundTrip(get("Zorv/Test/Rich"), "Zorv/Test/RichCopy", &text);
    ASSERT_TRUE(copy);
    // Shows the written script beside each mismatch, which tells whether the writer or the reader
    // lost the value.
    SCOPED_TRACE(text);
    expectSameMaterial(*get("Zorv/Test/Rich"), *copy);
}

TEST_F(SerializerTest, EveryMediaMaterialReadsBackEqual) {
    // Goes two levels up from the test data directory: from root/tests/data to root, and then into
    // root/media.
    const std::string media =
        (std::filesystem::path(ZORV_TEST_DATA_DIR).parent_path().parent_path() / "media").string();
    ResourceGroupManager& rgm = ResourceGroupManager::getSingleton();
    // The order matters: the group must exist before it gets a location, and it needs the location
    // before initialising it can find and parse the scripts there.
    rgm.createResourceGroup("ZorvMedia");
    rgm.addResourceLocation(media, "FileSystem", "ZorvMedia");
    rgm.initialiseResourceGroup("ZorvMedia");
    // Collected before any round trip, because each one adds a material to the manager that is
    // being walked. The copies also join the same group, so a combined loop could pick them up as
    // originals.
    std::vector<MaterialPtr> originals;
    for (auto it = MaterialManager::getSingleton().getResourceIterator(); it.hasMoreElements();) {
        MaterialPtr m = it.getNext().staticCast<Material>();
        if (m->getGroup() == "ZorvMedia") originals.push_back(m);
    }
    // Keeps the test from passing on nothing: with a wrong media path the list would be empty and
    // the loop below would check no material at all.
    ASSERT_GE(originals.size(), 8u);
    for (const MaterialPtr& m : originals) {
        SCOPED_TRACE(m->getName());
        String text;
        MaterialPtr copy = roundTrip(m, "Copy/" + m->getName(), &text);
        ASSERT_TRUE(copy);
        SCOPED_TRACE(text);
        expectSameMaterial(*m, *copy);
    }
    rgm.destroyResourceGroup("ZorvMedia");
}

// Uses one material to check both sides of a program parameter: the reference shows what the
// material overrides, and the exported program definition shows the default it overrides.
TEST_F(SerializerTest, ProgramReferencesWriteWhatDiffersFromTheDefaultsAndTheDefinitions) {
    const std::string media =
        (std::filesystem::path(ZORV_TEST_DATA_DIR).parent_path().parent_path() / "media").string();
    ResourceGroupManager& rgm = ResourceGroupManager::getSingleton();
    rgm.createResourceGroup("ZorvMedia");
    rgm.addResourceLocation(media, "FileSystem", "ZorvMedia");
    rgm.initialiseResourceGroup("ZorvMedia");
    MaterialSerializer ser;
    ser.queueForExport(get("Zorv/Demo/PerPixel", "ZorvMedia"));
    const String text = ser.getQueuedAsString();
    // The vertex reference has an empty body, since none of its parameters differ from what the
    // definition already sets.
    EXPECT_NE(text.find("\t\t\tvertex_program_ref Zorv/PerPixel/VS\n\t\t\t{\n\t\t\t}"), String::npos) << text;
    // The material's own value of 64 is written because the definition's default is 32, as the
    // check on the program file below shows.
    EXPECT_NE(text.find("\t\t\t\tparam_named shininess float 64"), String::npos) << text;
    ZorvTest::TempDir dir("serializer");
    // Materials and program definitions go to separate files. The earlier read as a string left
    // the queue filled, so there is still something to export here.
    ser.exportQueued(dir.file("out.material"), false, dir.file("out.program"));
    const std::string programs = ZorvTest::readFile(dir.file("out.program"));
    EXPECT_NE(programs.find("fragment_program Zorv/PerPixel/FS glsl\n{\n\tsource zorv_perpixel.frag"), String::npos)
        << programs;
    EXPECT_NE(programs.find("\t\tparam_named shininess float 32"), String::npos) << programs;
    // The export above emptied the queue, so a second one must throw. ADD_FAILURE is reached only
    // if it does not, and an exception of another type escapes the handler and fails the test as
    // well.
    try {
        ser.exportQueued(dir.file("again.material"));
        ADD_FAILURE();
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(), "Queue is empty !");
    }
    rgm.destroyResourceGroup("ZorvMedia");
}

TEST_F(SerializerTest, ListenersSeeEveryElementAndCanSkipIt) {
    // Overrides only the pass event. It records each event as an int, so that the expected
    // sequence can be written as plain numbers.
    struct SkipSecondPass : MaterialSerializer::Listener {
        void passEventRaised(MaterialSerializer*, MaterialSerializer::SerializeEvent event, bool& skip,
                             const Pass* pass) override {
            events.push_back(int(event));
            // The request to skip is made in the event raised before the pass is written, and only
            // for the pass at index 1.
            if (event == MaterialSerializer::MSE_PRE_WRITE && pass->getIndex() == 1) skip = true;
        }
        std::vector<int> events;
    } listener;
    MaterialPtr m = makeMaterial("Zorv/Test/Skip");
    // The name gives the second pass a word that can be searched for in the output.
    m->getTechnique(0)->createPass()->setName("Hidden");
    MaterialSerializer ser;
    // Added before queueing, because the events are raised by queueForExport: the check on them
    // below runs before any text is requested.
    ser.addListener(&listener);
    ser.queueForExport(m);
    // The first pass raises its four events, 0 to 3. The second raises only 0, the event before
    // writing, and once it is skipped nothing more follows for it.
    EXPECT_EQ(listener.events, (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(ser.getQueuedAsString().find("Hidden"), String::npos);
}

} // namespace
