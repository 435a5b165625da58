// Material script translators: snippets against the objects they make, malformed snippets against
// their exact errors, and the inputs whose counts or sizes must not wrap, hang or grow without limit.
#include <gtest/gtest.h>

#include <functional>

#include "MaterialTestSupport.h"
#include "ScriptTestSupport.h"
#include "ZorvScriptCompiler.h"
#include "ZorvExternalTextureSource.h"
#include "ZorvLodStrategy.h"
#include "ZorvTextureUnitState.h"

using namespace Zorv;

namespace {

// Turns short script snippets into live objects. compile() feeds the compiler, pass() and unit()
// wrap a body in the blocks around it and return what was made, and the listener keeps the errors
// of the latest compile for the checks.
struct TranslatorTest : ZorvTest::MaterialFixture {
    void SetUp() override {
        MaterialFixture::SetUp();
        // The base SetUp may have stopped at a fatal failure, which does not stop this function by
        // itself.
        if (HasFatalFailure()) return;
        compiler = ScriptCompilerManager::getSingleton().getCompiler();
        compiler->setListener(&listener);
    }
    void TearDown() override {
        // Detached before the base teardown, because the listener is destroyed with this fixture
        // and the compiler must not keep a pointer to it.
        compiler->setListener(nullptr);
        MaterialFixture::TearDown();
    }
    bool compile(const String& text, const String& file = "test.material") {
        listener.errors.clear();
        return compiler->compile(text, file, "General");
    }
    MaterialPtr get(const String& name) {
        return MaterialManager::getSingleton().getByName(name, "General").staticCast<Material>();
    }
    /// Compiles `body` as the only pass of a fresh material and returns that pass.
    Pass* pass(const String& body) {
        // Each call uses a new name, T1, T2 and so on, so every snippet starts from a default
        // material and cannot see what an earlier one set.
        const String name = "T" + std::to_string(++counter);
        // The result is ignored on purpose: the error tests send malformed bodies through here and
        // then look at the listener, and a bad property may still leave a usable pass.
        compile("material " + name + "\n{\n technique\n {\n  pass\n  {\n" + body + "\n  }\n }\n}\n");
        MaterialPtr m = get(name);
        // Checks each level before indexing into it, so a script that failed before making a pass
        // gives null instead of an invalid access.
        if (!m || !m->getNumTechniques() || !m->getTechnique(0)->getNumPasses()) return nullptr;
        return m->getTechnique(0)->getPass(0);
    }
    // Wraps the body once more and relies on pass() for the rest. Null means that either the pass
    // or its texture unit was not created.
    TextureUnitState* unit(const String& body) {
        Pass* p = pass("texture_unit\n{\n" + body + "\n}\n");
        return p && p->getNumTextureUnitStates() ? p->getTextureUnitState(0) : nullptr;
    }
    // An empty string stands for no errors, so tests can compare with "" and have the message
    // printed when one turns up.
    String firstError() const { return listener.errors.empty() ? String() : listener.errors.front(); }

    ScriptCompiler* compiler = nullptr;
    ZorvTest::RecordingListener listener;
    int counter = 0;
};

// Each row pairs a pass body with a check on the pass it produces. Add a property by adding a row;
// the loop at the end does the compiling and asserts that there were no errors.
TEST_F(TranslatorTest, PassPropertiesProduceThePassTheyDescribe) {
    const struct {
        const char* body;
        std::function<void(const Pass&)> check;
    } rows[] = {
        {"ambient 0.1 0.2 0.3\ndiffuse 0.4 0.5 0.6 0.7\nemissive 1 0 0",
         [](const Pass& p) {
             // Three components leave alpha at 1, while the four given to diffuse set it to 0.7.
             EXPECT_EQ(p.getAmbient(), ColourValue(0.1f, 0.2f, 0.3f, 1));
             EXPECT_EQ(p.getDiffuse(), ColourValue(0.4f, 0.5f, 0.6f, 0.7f));
             EXPECT_EQ(p.getSelfIllumination(), ColourValue(1, 0, 0, 1));
         }},
        {"ambient vertexcolour\ndiffuse vertexcolour",
         [](const Pass& p) {
             // The two directives add up: each sets its own flag, and the second does not clear
             // the first.
             EXPECT_EQ(p.getVertexColourTracking(), TrackVertexColourType(TVC_AMBIENT | TVC_DIFFUSE));
             EXPECT_EQ(p.getAmbient(), ColourValue::White); // untouched by the directive
         }},
        {"specular 1 1 1 40",
         [](const Pass& p) {
             // With four numbers the last is the shininess and alpha stays 1. The next row has
             // five, so its fourth number, 0.5, is the alpha and 40 is still the shininess.
             EXPECT_EQ(p.getSpecular(), ColourValue(1, 1, 1, 1));
             EXPECT_FLOAT_EQ(p.getShininess(), 40);
         }},
        {"specular 1 1 1 0.5 40",
         [](const Pass& p) {
             EXPECT_EQ(p.getSpecular(), ColourValue(1, 1, 1, 0.5f));
             EXPECT_FLOAT_EQ(p.getShininess(), 40);
         }},
        {"scene_blend one zero",
         [](const Pass& p) {
             EXPECT_EQ(p.getSourceBlendFactor(), SBF_ONE);
             EXPECT_EQ(p.getDestBlendFactor(), SBF_ZERO);
         }},
        {"scene_blend alpha_blend\nscene_blend_op reverse_subtract",
         [](const Pass& p) {
             // One word stands for a pair of factors here, unlike the row above, which names the
             // source and destination factors separately.
             EXPECT_EQ(p.getSourceBlendFactor(), SBF_SOURCE_ALPHA);
             EXPECT_EQ(p.getDestBlendFactor(), SBF_ONE_MINUS_SOURCE_ALPHA);
             EXPECT_EQ(p.getSceneBlendingOperation(), SBO_REVERSE_SUBTRACT);
         }},
        {"separate_scene_blend add modulate\nseparate_scene_blend_op min max",
         [](const Pass& p) {
             EXPECT_TRUE(p.hasSeparateSceneBlending());
             // The first word sets the colour blend and the second the alpha blend, so the alpha
             // source factor comes from "modulate". In the same way, of "min max" the alpha
             // operation takes max.
             EXPECT_EQ(p.getSourceBlendFactorAlpha(), SBF_DEST_COLOUR);
             EXPECT_EQ(p.getSceneBlendingOperationAlpha(), SBO_MAX);
         }},
        {"depth_check off\ndepth_write no\ndepth_func greater_equal\ndepth_bias 2 3\niteration_depth_bias 0.5",
         [](const Pass& p) {
             // "off" and "no" are both accepted as false, which these two lines cover together.
             EXPECT_FALSE(p.getDepthCheckEnabled());
             EXPECT_FALSE(p.getDepthWriteEnabled());
             EXPECT_EQ(p.getDepthFunction(), CMPF_GREATER_EQUAL);
             EXPECT_FLOAT_EQ(p.getDepthBiasConstant(), 2);
             EXPECT_FLOAT_EQ(p.getDepthBiasSlopeScale(), 3);
             EXPECT_FLOAT_EQ(p.getIterationDepthBias(), 0.5f);
         }},
        {"alpha_rejection greater 384\nalpha_to_coverage on",
         [](const Pass& p) {
             EXPECT_EQ(p.getAlphaRejectFunction(), CMPF_GREATER);
             // 384 is 256 + 128, so dropping everything above the low byte leaves 128.
             EXPECT_EQ(p.getAlphaRejectValue(), 128); // the low eight bits
             EXPECT_TRUE(p.isAlphaToCoverageEnabled());
         }},
        {"light_scissor on\nlight_clip_planes on\ntransparent_sorting force\nillumination_stage decal",
         [](const Pass& p) {
             EXPECT_TRUE(p.getLightScissoringEnabled());
             EXPECT_TRUE(p.getLightClipPlanesEnabled());
             EXPECT_TRUE(p.getTransparentSortingForced());
             EXPECT_EQ(p.getIlluminationStage(), IS_DECAL);
         }},
        {"cull_hardware anticlockwise\ncull_software front\nnormalise_normals on\nlighting off\nshading phong\n"
         "polygon_mode wireframe\npolygon_mode_overrideable false\ncolour_write off",
         [](const Pass& p) {
             EXPECT_EQ(p.getCullingMode(), CULL_ANTICLOCKWISE);
             EXPECT_EQ(p.getManualCullingMode(), MANUAL_CULL_FRONT);
             EXPECT_TRUE(p.getNormaliseNormals());
             EXPECT_FALSE(p.getLightingEnabled());
             EXPECT_EQ(p.getShadingMode(), SO_PHONG);
             EXPECT_EQ(p.getPolygonMode(), PM_WIREFRAME);
             EXPECT_FALSE(p.getPolygonModeOverrideable());
             EXPECT_FALSE(p.getColourWriteEnabled());
         }},
        {"fog_override true exp 1 0 0 0.002",
         [](const Pass& p) {
             EXPECT_TRUE(p.getFogOverride());
             EXPECT_EQ(p.getFogMode(), FOG_EXP);
             EXPECT_EQ(p.getFogColour(), ColourValue(1, 0, 0, 1));
             EXPECT_FLOAT_EQ(p.getFogDensity(), 0.002f);
             // The directive stops after the density, so start and end take the values 0 and 1.
             EXPECT_FLOAT_EQ(p.getFogStart(), 0);
             EXPECT_FLOAT_EQ(p.getFogEnd(), 1);
         }},
        {"max_lights 3\nstart_light 2\niteration 1 per_n_lights 4 point",
         [](const Pass& p) {
             EXPECT_EQ(p.getMaxSimultaneousLights(), 3);
             EXPECT_EQ(p.getStartLight(), 2);
             // Reads as one iteration for each group of four lights, counting point lights only:
             // the leading 1 is the iteration count and the 4 is the group size.
             EXPECT_EQ(p.getPassIterationCount(), 1u);
             EXPECT_EQ(p.getLightCountPerIteration(), 4);
             EXPECT_TRUE(p.getIteratePerLight());
             EXPECT_TRUE(p.getRunOnlyForOneLightType());
             EXPECT_EQ(p.getOnlyLightType(), Light::LT_POINT);
         }},
        {"iteration 3",
         [](const Pass& p) {
             EXPECT_EQ(p.getPassIterationCount(), 3u);
             // A bare number repeats the pass without tying it to lights, in contrast to the rows
             // on either side.
             EXPECT_FALSE(p.getIteratePerLight());
         }},
        {"iteration once_per_light spot",
         [](const Pass& p) {
             EXPECT_TRUE(p.getIteratePerLight());
             EXPECT_EQ(p.getOnlyLightType(), Light::LT_SPOTLIGHT);
         }},
        {"point_size 4\npoint_sprites on\npoint_size_attenuation on 1 2\npoint_size_min 1\npoint_size_max 9",
         [](const Pass& p) {
             EXPECT_FLOAT_EQ(p.getPointSize(), 4);
             EXPECT_TRUE(p.getPointSpritesEnabled());
             EXPECT_TRUE(p.isPointAttenuationEnabled());
             EXPECT_FLOAT_EQ(p.getPointAttenuationConstant(), 1);
             EXPECT_FLOAT_EQ(p.getPointAttenuationLinear(), 2);
             // Only the constant and linear terms are given, and the missing quadratic term reads
             // as 0.
             EXPECT_FLOAT_EQ(p.getPointAttenuationQuadratic(), 0);
             EXPECT_FLOAT_EQ(p.getPointMinSize(), 1);
             EXPECT_FLOAT_EQ(p.getPointMaxSize(), 9);
         }},
    };
    for (const auto& row : rows) {
        // Names the snippet in every failure, including those raised inside the row's check.
        SCOPED_TRACE(row.body);
        Pass* p = pass(row.body);
        // An ASSERT, because the check below dereferences the pointer.
        ASSERT_NE(p, nullptr);
        // Checked before the values, so a snippet that no longer parses shows its error message
        // and not just a list of wrong values.
        EXPECT_EQ(firstError(), "");
        row.check(*p);
    }
}

// Works like the table for passes, but each body goes inside a texture unit and the check receives
// that unit.
TEST_F(TranslatorTest, TextureUnitPropertiesProduceTheLayerTheyDescribe) {
    const struct {
        const char* body;
        std::function<void(const TextureUnitState&)> check;
    } rows[] = {
        {"texture ground.png 3d 5 alpha PF_L8\ntex_coord_set 2\ntexture_alias Base",
         [](const TextureUnitState& u) {
             // The words after the name are told apart by their form: "3d" is the type, 5 the
             // mipmap count, "alpha" a flag and PF_L8 the format.
             EXPECT_EQ(u.getTextureName(), "ground.png");
             EXPECT_EQ(u.getTextureType(), TEX_TYPE_3D);
             EXPECT_EQ(u.getNumMipmaps(), 5);
             EXPECT_TRUE(u.getIsAlpha());
             EXPECT_EQ(u.getDesiredFormat(), PF_L8);
             EXPECT_EQ(u.getTextureCoordSet(), 2u);
             EXPECT_EQ(u.getTextureNameAlias(), "Base");
         }},
        {"texture sky.png unlimited gamma",
         [](const TextureUnitState& u) {
             EXPECT_EQ(u.getNumMipmaps(), MIP_UNLIMITED);
             EXPECT_TRUE(u.isHardwareGammaEnabled());
         }},
        {"anim_texture flame.png 5 2.5",
         [](const TextureUnitState& u) {
             // A number after the name asks for generated frame names: 5 gives flame_0.png to
             // flame_4.png, so index 4 is the last one. The final 2.5 is the duration.
             EXPECT_EQ(u.getNumFrames(), 5u);
             EXPECT_EQ(u.getFrameTextureName(4), "flame_4.png");
             EXPECT_FLOAT_EQ(u.getAnimationDuration(), 2.5f);
         }},
        {"anim_texture a.png b.png c.png 2",
         [](const TextureUnitState& u) {
             // Here the frames are listed by name. The last argument is the duration, which leaves
             // three frames out of four arguments.
             EXPECT_EQ(u.getNumFrames(), 3u);
             EXPECT_EQ(u.getFrameTextureName(2), "c.png");
         }},
        {"cubic_texture box.png separateUV", [](const TextureUnitState& u) {
             // A separate-face cube map is flagged as cubic but keeps the 2D type; only
             // combinedUVW, in the next row, gives the cube map type.
             EXPECT_TRUE(u.isCubic());
             EXPECT_EQ(u.getTextureType(), TEX_TYPE_2D);
         }},
        {"cubic_texture box.png combinedUVW", [](const TextureUnitState& u) { EXPECT_EQ(u.getTextureType(), TEX_TYPE_CUBE_MAP); }},
        {"tex_address_mode clamp wrap\ntex_border_colour 1 0 0",
         [](const TextureUnitState& u) {
             EXPECT_EQ(u.getTextureAddressingMode().u, TAM_CLAMP);
             EXPECT_EQ(u.getTextureAddressingMode().v, TAM_WRAP);
             // With two modes given, w follows u and not v: "clamp wrap" comes out as clamp, wrap,
             // clamp.
             EXPECT_EQ(u.getTextureAddressingMode().w, TAM_CLAMP);
             EXPECT_EQ(u.getTextureBorderColour(), ColourValue(1, 0, 0, 1));
         }},
        {"filtering linear linear point\nmax_anisotropy 8\nmipmap_bias -1",
         [](const TextureUnitState& u) {
             // The three words apply to minification, magnification and mipmaps, in that order.
             EXPECT_EQ(u.getTextureFiltering(FT_MIN), FO_LINEAR);
             EXPECT_EQ(u.getTextureFiltering(FT_MAG), FO_LINEAR);
             EXPECT_EQ(u.getTextureFiltering(FT_MIP), FO_POINT);
             EXPECT_EQ(u.getTextureAnisotropy(), 8u);
             EXPECT_FLOAT_EQ(u.getTextureMipmapBias(), -1);
         }},
        {"colour_op_ex blend_manual src_manual src_manual 0.25 1 0 0 0 1 0\nalpha_op_ex modulate src_texture src_manual 0.5",
         [](const TextureUnitState& u) {
             const LayerBlendModeEx& c = u.getColourBlendMode();
             EXPECT_EQ(c.operation, LBX_BLEND_MANUAL);
             // The numbers are consumed in order: 0.25 is the blend factor, "1 0 0" the first
             // colour and "0 1 0" the second. Neither colour has a fourth component, so both get
             // an alpha of 1.
             EXPECT_FLOAT_EQ(c.factor, 0.25f);
             EXPECT_EQ(c.colourArg1, ColourValue(1, 0, 0, 1));
             EXPECT_EQ(c.colourArg2, ColourValue(0, 1, 0, 1)); // read after colour 1
             const LayerBlendModeEx& a = u.getAlphaBlendMode();
             EXPECT_EQ(a.source2, LBS_MANUAL);
             // Only the second source is manual, so the single number belongs to the second
             // argument. It would be wrong to store it in the first.
             EXPECT_FLOAT_EQ(a.alphaArg2, 0.5f);
         }},
        {"colour_op add\ncolour_op_multipass_fallback one_minus_dest_alpha src_alpha",
         [](const TextureUnitState& u) {
             EXPECT_EQ(u.getColourBlendMode().operation, LBX_ADD);
             EXPECT_EQ(u.getColourBlendFallbackSrc(), SBF_ONE_MINUS_DEST_ALPHA);
             EXPECT_EQ(u.getColourBlendFallbackDest(), SBF_SOURCE_ALPHA);
         }},
        {"scroll 0.5 0.25\nscale 2 4\nrotate 90",
         [](const TextureUnitState& u) {
             EXPECT_FLOAT_EQ(u.getTextureUScroll(), 0.5f);
             EXPECT_FLOAT_EQ(u.getTextureVScale(), 4);
             // The script's 90 is in degrees, and the getter returns radians, about pi / 2.
             EXPECT_NEAR(u.getTextureRotate().valueRadians(), 1.5707963f, 1e-5f);
         }},
        {"env_map cubic_reflection\nscroll_anim 0.1 0\nrotate_anim 0.5\nwave_xform scale_x sine 1 2 0 0.5",
         [](const TextureUnitState& u) {
             // Each animation or mapping directive becomes one entry in the effects map under its
             // type. The nonzero 0.1 of scroll_anim is the horizontal speed and so is filed under
             // ET_USCROLL.
             EXPECT_EQ(u.getEffects().count(TextureUnitState::ET_ENVIRONMENT_MAP), 1u);
             EXPECT_EQ(u.getEffects().count(TextureUnitState::ET_USCROLL), 1u);
             EXPECT_EQ(u.getEffects().count(TextureUnitState::ET_ROTATE), 1u);
             EXPECT_EQ(u.getEffects().count(TextureUnitState::ET_TRANSFORM), 1u);
         }},
        {"binding_type vertex\ncontent_type compositor Glow glowTex 2",
         [](const TextureUnitState& u) {
             EXPECT_EQ(u.getBindingType(), TextureUnitState::BT_VERTEX);
             EXPECT_EQ(u.getContentType(), TextureUnitState::CONTENT_COMPOSITOR);
             // The words after "compositor" are the compositor's name, the texture's name and the
             // index of the render target within it, in that order.
             EXPECT_EQ(u.getReferencedCompositorName(), "Glow");
             EXPECT_EQ(u.getReferencedTextureName(), "glowTex");
             EXPECT_EQ(u.getReferencedMRTIndex(), 2u);
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        TextureUnitState* u = unit(row.body);
        // unit() returns null when no unit was made, and the check below dereferences the pointer.
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(firstError(), "");
        row.check(*u);
    }
}

// Compiles one script with properties at both levels, then checks the material's own settings, the
// technique's, and the two kinds of GPU rule.
TEST_F(TranslatorTest, MaterialAndTechniquePropertiesProduceWhatTheyDescribe) {
    ASSERT_TRUE(compile("material Zorv/Test/Lod\n{\n lod_distances 10 40\n receive_shadows off\n"
                        " transparency_casts_shadows on\n technique High\n {\n  scheme Fancy\n  lod_index 1\n"
                        "  shadow_caster_material Zorv/Test/Caster\n  gpu_vendor_rule exclude ati\n"
                        "  gpu_device_rule include *Zorv* true\n  pass Main\n  {\n  }\n }\n}\n"))
        << firstError();
    MaterialPtr m = get("Zorv/Test/Lod");
    ASSERT_TRUE(m);
    EXPECT_FALSE(m->getReceiveShadows());
    EXPECT_TRUE(m->getTransparencyCastsShadows());
    // The script never names a strategy: writing the levels with "lod_distances" is what selects
    // it.
    EXPECT_EQ(m->getLodStrategy()->getName(), "Distance");
    std::vector<Real> lods(m->getUserLodValueIterator().begin(), m->getUserLodValueIterator().end());
    // Two distances in the script therefore give three values here.
    EXPECT_EQ(lods, (std::vector<Real>{0, 10, 40})); // the base level comes first
    Technique* t = m->getTechnique(0);
    EXPECT_EQ(t->getName(), "High");
    EXPECT_EQ(t->getSchemeName(), "Fancy");
    EXPECT_EQ(t->getLodIndex(), 1);
    EXPECT_EQ(t->getPass(0)->getName(), "Main");
    auto vendors = t->getGPUVendorRuleIterator();
    // Guards the peeks below, which need an element to read. peekNext does not advance, so both of
    // them look at the same rule.
    ASSERT_TRUE(vendors.hasMoreElements());
    EXPECT_EQ(vendors.peekNext().vendor, GPU_ATI);
    EXPECT_EQ(vendors.peekNext().includeOrExclude, Technique::EXCLUDE);
    auto devices = t->getGPUDeviceNameRuleIterator();
    ASSERT_TRUE(devices.hasMoreElements());
    EXPECT_EQ(devices.peekNext().devicePattern, "*Zorv*");
    // The trailing "true" of the device rule is its flag for matching case.
    EXPECT_TRUE(devices.peekNext().caseSensitive);
}

// Each row gives a malformed body and the first error it must report, as the numeric code, a space
// and the message. A row that ends after the space expects an empty message. The texts are
// compared in full, so rewording a message in the compiler means changing its row. Quotes count
// too: a quoted "true" is a string and is refused as a boolean.
TEST_F(TranslatorTest, MalformedPropertiesReportTheirExactErrors) {
    const struct {
        const char* body;
        const char* error;
    } rows[] = {
        {"scene_blend replace", "7 scene_blend does not support \"replace\" for argument 1"},
        {"scene_blend one two three", "2 scene_blend supports at most 2 arguments"},
        {"specular 1 1 1", "1 specular expects at least 4 arguments"},
        {"specular a 1 1 5", "7 specular must have first 3 arguments be a valid colour"},
        {"ambient", "1 "},
        {"ambient 1 2 3 4 5", "2 ambient must have at most 4 parameters"},
        {"diffuse red", "7 diffuse requires 3 or 4 colour arguments, or a \"vertexcolour\" directive"},
        {"depth_check maybe", "7 depth_check third argument must be \"true\", \"false\", \"yes\", \"no\", \"on\", or \"off\""},
        {"depth_func sometimes", "7 sometimes is not a valid CompareFunction"},
        {"lighting \"true\"", "7 true is not a valid boolean"},
        {"shading smooth", "7 smooth is not a valid shading mode (flat, gouraud, or phong)"},
        {"fog_override true foggy", "7 foggy is not a valid FogMode"},
        {"iteration 1 per_n_lights x", "1 x is not a valid number"},
        {"iteration once_per_light torch", "7 torch is not a valid light type (point, directional, or spot)"},
        {"wobble 1", "9 token \"wobble\" is not recognized"},
        {"texture_unit\n{\ntexture\n}", "0 "},
        {"texture_unit\n{\ntex_address_mode sideways\n}",
         "7 sideways not supported as first argument (must be \"wrap\", \"clamp\", \"mirror\", or \"border\")"},
        {"texture_unit\n{\nfiltering linear\n}",
         "7 linear not supported as first argument (must be \"none\", \"bilinear\", \"trilinear\", or \"anisotropic\")"},
        {"texture_unit\n{\nfiltering a b\n}", "2 filtering must have either 1 or 3 arguments"},
        {"texture_unit\n{\ncolour_op_ex add src_texture\n}", "0 colour_op_ex must have at least 3 arguments"},
        {"texture_unit\n{\ncolour_op_ex blend_manual src_texture src_current\n}",
         "1 fourth argument expected when blend_manual is used"},
        {"texture_unit\n{\nscroll 1 x\n}", "7 1 and/or x is invalid; both must be numbers"},
        {"texture_unit\n{\nscale 1 x\n}",
         "7 first and second arguments must both be valid number values (received 1, x)"},
        {"texture_unit\n{\ncubic_texture a b c\n}", "2 cubic_texture must have at most 7 arguments"},
        {"texture_unit\n{\nbinding_type both\n}", "7 both is not a valid binding type (must be \"vertex\" or \"fragment\")"},
        {"texture_unit\n{\nanim_texture a.png b.png soon\n}", "1 soon is not supported for the duration argument"},
        {"vertex_program_ref Zorv/Missing\n{\n}", "12 "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        // The returned pass is not needed here; the call is made for the errors it leaves in the
        // listener.
        pass(row.body);
        // Stops before front() is called on an empty list.
        ASSERT_FALSE(listener.errors.empty());
        const String& e = listener.errors.front();
        // "code@file:line message" without the place
        const String code = e.substr(0, e.find('@'));
        const String message = e.substr(e.find(' ') + 1);
        EXPECT_EQ(code + " " + message, row.error);
    }
}

// Feeds counts that are negative, zero or huge, and expects both an error and an object left as it
// was. Stored in 32 unsigned bits, -1 would become 4294967295 and repeat the pass billions of
// times, so both spellings are tried. A frame count of 99999999 would likewise build that many
// names, and the limit of 4096 stops it.
TEST_F(TranslatorTest, CountsFromScriptsCannotWrapOrGrowWithoutLimit) {
    const struct {
        const char* body;
        const char* error;
        // Runs after the error has been checked and confirms that the refused value was not stored
        // in part: the iteration count is still 1, or the unit still has no frames.
        std::function<void(const Pass&)> unchanged;
    } rows[] = {
        {"iteration -1", "7 ", [](const Pass& p) { EXPECT_EQ(p.getPassIterationCount(), 1u); }},
        {"iteration 4294967295", "7 ", [](const Pass& p) { EXPECT_EQ(p.getPassIterationCount(), 1u); }},
        {"iteration 1 per_n_lights 0", "7 0 is not a valid light count (1 to 65535)",
         [](const Pass& p) { EXPECT_FALSE(p.getIteratePerLight()); }},
        {"texture_unit\n{\nanim_texture flame.png 0 2\n}", "7 0 is not a valid frame count (1 to 4096)",
         [](const Pass& p) { EXPECT_EQ(p.getTextureUnitState(0)->getNumFrames(), 0u); }},
        {"texture_unit\n{\nanim_texture flame.png -1 2\n}", "7 -1 is not a valid frame count (1 to 4096)",
         [](const Pass& p) { EXPECT_EQ(p.getTextureUnitState(0)->getNumFrames(), 0u); }},
        {"texture_unit\n{\nanim_texture flame.png 99999999 2\n}", "7 99999999 is not a valid frame count (1 to 4096)",
         [](const Pass& p) { EXPECT_EQ(p.getTextureUnitState(0)->getNumFrames(), 0u); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        Pass* p = pass(row.body);
        // The bad property must not cost the script its pass, which is needed for the check at the
        // end of the loop.
        ASSERT_NE(p, nullptr);
        ASSERT_FALSE(listener.errors.empty());
        const String& e = listener.errors.front();
        // Strips the file and line from the error in the same way as the malformed-property test,
        // leaving the code and the message.
        EXPECT_EQ(e.substr(0, e.find('@')) + " " + e.substr(e.find(' ') + 1), row.error);
        row.unchanged(*p);
    }
}

// Checks when aliases are applied and whose they are: in the first script the alias follows the
// texture unit it changes, and in the second an inherited copy sets one that its base must not
// see.
TEST_F(TranslatorTest, TextureAliasesApplyAfterTheMaterialAndOnCopies) {
    // The alias pair comes after the technique it affects.
    ASSERT_TRUE(compile("material Zorv/Test/Aliased\n{\n technique\n {\n  pass\n  {\n   texture_unit\n   {\n"
                        "    texture_alias Diffuse\n    texture old.png\n   }\n  }\n }\n"
                        " set_texture_alias Diffuse new.png\n set_texture_alias Diffuse ignored.png\n}\n"))
        << firstError();
    MaterialPtr m = get("Zorv/Test/Aliased");
    ASSERT_TRUE(m);
    // Of two aliases with the same name the first is kept, so "ignored.png" has no effect.
    EXPECT_EQ(m->getTechnique(0)->getPass(0)->getTextureUnitState(0)->getTextureName(), "new.png");

    // A copy made by inheritance takes its own aliases.
    ASSERT_TRUE(compile("material Zorv/Test/Base\n{\n technique\n {\n  pass\n  {\n   texture_unit\n   {\n"
                        "    texture_alias Diffuse\n    texture base.png\n   }\n  }\n }\n}\n"
                        "material Zorv/Test/Copy : Zorv/Test/Base\n{\n set_texture_alias Diffuse copy.png\n}\n"))
        << firstError();
    // Checked together with the copy below: inheritance has to duplicate the texture unit, because
    // a shared one would show copy.png here as well.
    EXPECT_EQ(get("Zorv/Test/Base")->getTechnique(0)->getPass(0)->getTextureUnitState(0)->getTextureName(),
              "base.png");
    EXPECT_EQ(get("Zorv/Test/Copy")->getTechnique(0)->getPass(0)->getTextureUnitState(0)->getTextureName(),
              "copy.png");
}

// Places a complete material inside another one, between the outer material's alias and its
// remaining properties. If the translator kept a single set of state, the inner material would
// overwrite the outer's alias and receive the properties that follow it.
TEST_F(TranslatorTest, NestedMaterialKeepsItsParentsState) {
    ASSERT_TRUE(compile("material Zorv/Test/Outer\n{\n set_texture_alias Diffuse outer.png\n"
                        " material Zorv/Test/Inner\n {\n  set_texture_alias Diffuse inner.png\n }\n"
                        " receive_shadows off\n technique\n {\n  pass\n  {\n   texture_unit\n   {\n"
                        "    texture_alias Diffuse\n   }\n  }\n }\n}\n"))
        << firstError();
    MaterialPtr outer = get("Zorv/Test/Outer");
    ASSERT_TRUE(outer);
    ASSERT_TRUE(get("Zorv/Test/Inner"));
    // Properties after the nested material still reach the outer one, with its own aliases.
    EXPECT_FALSE(outer->getReceiveShadows());
    // Still at its default, which shows that "receive_shadows off" after the inner block did not
    // go to the inner material.
    EXPECT_TRUE(get("Zorv/Test/Inner")->getReceiveShadows());
    // The unit names an alias but no texture, so its texture can come only from an alias pair:
    // outer.png from its own material, or inner.png if the inner pair had leaked out.
    EXPECT_EQ(outer->getTechnique(0)->getPass(0)->getTextureUnitState(0)->getTextureName(), "outer.png");
}

} // namespace

namespace {

/// Records what a "texture_source" block hands its plug-in.
class RecordingTextureSource : public ExternalTextureSource {
public:
    RecordingTextureSource() {
        // The same word is used in the script after "texture_source" and when the object is
        // registered in the test below.
        mPluginName = "recording";
        mDictionaryName = "ZorvRecordingTextureSource";
        // Registers the parameters common to all texture sources, through which the properties in
        // the script block reach this object. Both names are set before this call.
        addBaseParams();
    }
    // Counts the calls and reports success in one step: the incremented value is at least 1, so
    // the result is true.
    bool initialise() override { return ++initialised > 0; }
    void shutDown() override {}
    void createDefinedTexture(const String& materialName, const String& groupName) override {
        // Joins the material and group names, so one string comparison covers both arguments.
        created.push_back(materialName + "@" + groupName);
    }
    void destroyAdvancedTexture(const String&, const String&) override {}
    int initialised = 0;
    std::vector<String> created;
};

// Follows a texture source block from the script to its plug-in: the plug-in is initialised, gets
// the block's properties as parameters, and is then asked to create the texture for the material.
// Two smaller scripts cover an unknown type and a missing one.
TEST_F(TranslatorTest, TextureSourceBlocksConfigureTheirPlugIn) {
    RecordingTextureSource source;
    // Registered before compiling, because the translator finds the plug-in by the name that the
    // script gives.
    ExternalTextureSourceManager::getSingleton().setExternalTextureSource("recording", &source);
    ASSERT_TRUE(compile("material Zorv/Test/Video\n{\n technique\n {\n  pass\n  {\n  }\n  pass\n  {\n   texture_unit\n   {\n"
                        "   }\n   texture_unit\n   {\n    texture_source recording\n    {\n     filename clip.ogv\n"
                        "     play_mode loop\n     frames_per_second 30\n    }\n   }\n  }\n }\n}\n"))
        << firstError();
    // Exactly one call is expected for the one block in the script.
    EXPECT_EQ(source.initialised, 1);
    // The indices of the technique, pass and texture unit that hold the block. The script puts an
    // empty pass and an empty unit in front of it, so pass and unit are 1 and a translator that
    // always sent 0 would fail.
    EXPECT_EQ(source.getParameter("set_T_P_S"), "0 1 1");
    EXPECT_EQ(source.getInputName(), "clip.ogv");
    EXPECT_EQ(source.getParameter("play_mode"), "loop");
    EXPECT_EQ(source.getFPS(), 30);
    // Comparing the whole list also shows that the texture was created only once.
    EXPECT_EQ(source.created, std::vector<String>{"Zorv/Test/Video@General"});

    // An unknown type translates nothing inside; no type at all is an error.
    EXPECT_TRUE(compile("material Zorv/Test/NoVideo\n{\n technique\n {\n  pass\n  {\n   texture_unit\n   {\n"
                        "    texture_source nothing\n    {\n     wobble 1\n    }\n   }\n  }\n }\n}\n"));
    EXPECT_FALSE(compile("material Zorv/Test/NoType\n{\n technique\n {\n  pass\n  {\n   texture_unit\n   {\n"
                         "    texture_source\n    {\n    }\n   }\n  }\n }\n}\n"));
    // The type is missing on the ninth line of this script, counting "material" as the first, and
    // the error points there. compile() cleared the list, so the error comes from this script and
    // not from the two before it.
    EXPECT_EQ(firstError(), "0@test.material:9 texture_source requires a type value");
}

} // namespace
