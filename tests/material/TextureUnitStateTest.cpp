// Texture layers: frame names, the texture matrix, effects and their controllers, filtering
// defaults and aliases.
#include "MaterialTestSupport.h"

#include "ZorvControllerManager.h"
#include "ZorvException.h"
#include "ZorvTextureManager.h"
#include "ZorvTextureUnitState.h"

#include <algorithm>

using namespace Zorv;

namespace ZorvTest {
namespace {

// Reads the names back through the public getters, so one comparison covers the frame count, the
// order and the text of each name. A layer with no frames gives an empty list.
StringVector frameNames(const TextureUnitState& t) {
    StringVector out;
    for (unsigned int i = 0; i < t.getNumFrames(); ++i) out.push_back(t.getFrameTextureName(i));
    return out;
}

// One layer goes through the naming calls in turn, so each block also shows that the names, type
// and cubic state of the block before are replaced and not added to.
TEST(TextureUnitStateNamesTest, CubicAndAnimatedNamesAreDerivedFromOneName) {
    TextureUnitState t(nullptr);
    // With false the faces are separate 2D textures. The suffix goes in front of the extension, so
    // sky.jpg gives sky_fr.jpg and not sky.jpg_fr, and the frame index picks the face in the order
    // fr, bk, lf, rt, up, dn.
    t.setCubicTextureName("sky.jpg", false);
    EXPECT_EQ(frameNames(t), (StringVector{"sky_fr.jpg", "sky_bk.jpg", "sky_lf.jpg", "sky_rt.jpg", "sky_up.jpg",
                                           "sky_dn.jpg"}));
    EXPECT_EQ(t.getTextureType(), TEX_TYPE_2D);
    EXPECT_TRUE(t.isCubic());
    // With true the one name stands for a texture that already holds the faces. It is therefore
    // kept without a suffix, and the frame count falls from six to one.
    t.setCubicTextureName("sky.jpg", true);
    EXPECT_EQ(frameNames(t), StringVector{"sky.jpg"});
    EXPECT_EQ(t.getTextureType(), TEX_TYPE_CUBE_MAP);
    EXPECT_TRUE(t.is3D());
    // Two names are given for six faces. The frame count still comes out as six, so an index from
    // 2 to 5 stays in range and returns an empty string.
    t.setCubicTextureName(StringVector{"a", "b"}, false);
    EXPECT_EQ(frameNames(t), (StringVector{"a", "b", "", "", "", ""})) << "missing faces stay blank";

    // Frames are numbered from 0 and the number goes in front of the extension, so three frames
    // end at flame_2.png. The cubic state left by the calls above has to be cleared here as well.
    t.setAnimatedTextureName("flame.png", 3, 1.5f);
    EXPECT_EQ(frameNames(t), (StringVector{"flame_0.png", "flame_1.png", "flame_2.png"}));
    EXPECT_FALSE(t.isCubic());
    EXPECT_FLOAT_EQ(t.getAnimationDuration(), 1.5f);
    // Without a dot there is no extension to keep behind the number, so the suffix simply goes at
    // the end.
    t.setAnimatedTextureName("noext", 2);
    EXPECT_EQ(frameNames(t), (StringVector{"noext_0", "noext_1"}));
    const String names[] = {"x.png", "y.png"};
    // Asks for five frames from a list of two. The count is cut to the length of the list, so no
    // frame is left without a name.
    t.setAnimatedTextureName(StringVector(names, names + 2), 5);
    EXPECT_EQ(frameNames(t), (StringVector{"x.png", "y.png"})) << "no more frames than names";

    // getTextureName follows the current frame, so frame 1 gives the second name.
    t.setCurrentFrame(1);
    EXPECT_EQ(t.getTextureName(), "y.png");
    // A plain name leaves one frame. The current frame was 1 and must go back to 0, or it would
    // point past the only name that is left.
    t.setTextureName("plain.png");
    EXPECT_EQ(t.getCurrentFrame(), 0u);
    EXPECT_EQ(frameNames(t), StringVector{"plain.png"});
    EXPECT_FALSE(t.isBlank());
    t.setBlank();
    EXPECT_TRUE(t.isBlank());
}

// With one name stored, 0 is the only valid index and 1 is the smallest that has to fail. Testing
// 1 catches a check that compares with "greater than" instead of "greater or equal".
TEST(TextureUnitStateNamesTest, FrameIndicesOutOfRangeAreRefused) {
    TextureUnitState t(nullptr);
    t.setTextureName("one.png");
    // Pairs a call with the source string its exception must carry, so a check that reports
    // another method's name fails too. The lambdas hold the layer by reference and run one after
    // another on the same object, so a refused call must leave the single frame as it was: a name
    // added by one case would bring a later index into range.
    struct Case {
        const char* source;
        std::function<void()> call;
    } cases[] = {
        {"TextureUnitState::setCurrentFrame", [&] { t.setCurrentFrame(1); }},
        {"TextureUnitState::getFrameTextureName", [&] { t.getFrameTextureName(1); }},
        {"TextureUnitState::setFrameTextureName", [&] { t.setFrameTextureName("x", 3); }},
        {"TextureUnitState::deleteFrameTextureName", [&] { t.deleteFrameTextureName(1); }},
        {"TextureUnitState::_getTexturePtr", [&] { t._getTexturePtr(2); }},
        {"TextureUnitState::getTextureDimensions", [&] { t.getTextureDimensions(4); }},
    };
    for (const Case& c : cases) {
        // Only the expected exception type is caught, so a different one escapes and fails the
        // test. ADD_FAILURE records the miss and lets the loop go on to the remaining calls, where
        // FAIL would leave the test.
        try {
            c.call();
            ADD_FAILURE() << c.source << " accepted an index past the frames";
        } catch (const InvalidParametersException& e) {
            // Compared in full, character by character, so a change to the message text has to be
            // made here as well.
            EXPECT_EQ(e.getDescription(), "frameNumber paramter value exceeds number of stored frames.");
            EXPECT_EQ(e.getSource(), c.source);
        }
    }
    // Shadow layers have no names but one texture slot, filled from outside.
    t.setContentType(TextureUnitState::CONTENT_SHADOW);
    EXPECT_EQ(t.getNumFrames(), 0u);
    // The frame count is 0 here, yet slot 0 can be read and set. The range check on the texture
    // pointers therefore can't rest on the number of names alone for such a layer.
    EXPECT_TRUE(t._getTexturePtr(0).isNull());
    EXPECT_NO_THROW(t._setTexturePtr(TexturePtr(), 0));
}

// The setters work on shared state and the matrix combines them, so each block first puts the
// previous component back to its neutral value.
TEST(TextureUnitStateTransformTest, MatrixScalesScrollsAndRotatesAboutTheCentre) {
    TextureUnitState t(nullptr);
    t.setTextureUScale(2);
    Matrix4 m = t.getTextureTransform();
    // A scale of 2 makes the texture look twice as large, so u is multiplied by 1/2. The offset
    // 0.5 - 0.5 * 0.5 = 0.25 keeps the centre in place: 0.5 * 0.5 + 0.25 = 0.5. V was not scaled
    // and stays at 1.
    EXPECT_FLOAT_EQ(m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(m[0][3], 0.25f);
    EXPECT_FLOAT_EQ(m[1][1], 1.0f);

    // Unit scale takes the 0.25 centring offset out again, so the last column holds the scroll
    // alone.
    t.setTextureScale(1, 1);
    t.setTextureScroll(0.25f, -0.5f);
    m = t.getTextureTransform();
    EXPECT_FLOAT_EQ(m[0][3], 0.25f);
    EXPECT_FLOAT_EQ(m[1][3], -0.5f);

    // A quarter turn maps the texture centre onto itself and (1, 0.5) onto (0.5, 1).
    t.setTextureScroll(0, 0);
    t.setTextureRotate(Radian(Math::HALF_PI));
    m = t.getTextureTransform();
    // The sine and cosine of a rounded half pi are not exact in single precision, hence the
    // tolerance instead of an exact comparison.
    Vector3 centre = m * Vector3(0.5f, 0.5f, 0);
    EXPECT_NEAR(centre.x, 0.5f, 1e-6f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-6f);
    // Relative to the centre the point is (0.5, 0). A quarter turn makes that (0, 0.5), and adding
    // the centre back gives (0.5, 1). A turn in the other direction would give (0.5, 0).
    Vector3 edge = m * Vector3(1.0f, 0.5f, 0);
    EXPECT_NEAR(edge.x, 0.5f, 1e-6f);
    EXPECT_NEAR(edge.y, 1.0f, 1e-6f);

    // The quarter turn from above is still set when this matrix is given. Getting exactly the same
    // matrix back, with the 7 in the z row, shows that a given matrix is used as it is and not
    // combined with the rotation.
    Matrix4 given = Matrix4::IDENTITY;
    given[2][3] = 7;
    t.setTextureTransform(given);
    EXPECT_EQ(t.getTextureTransform(), given);
}

// The effects are stored by type and one type can occur more than once, so the checks use both the
// count of a type and the total size. The size shows whether an older effect of another type was
// left behind.
TEST(TextureUnitStateEffectsTest, EffectsReplaceTheirKindExceptTransforms) {
    TextureUnitState t(nullptr);
    auto count = [&](TextureUnitState::TextureEffectType type) { return t.getEffects().count(type); };
    // Equal speeds on both axes are kept as one combined effect. The next call scrolls along U
    // only, and has to remove the combined effect as well as add its own.
    t.setScrollAnimation(0.5f, 0.5f);
    EXPECT_EQ(count(TextureUnitState::ET_UVSCROLL), 1u);
    EXPECT_EQ(t.getEffects().size(), 1u);
    t.setScrollAnimation(0.5f, 0);
    EXPECT_EQ(count(TextureUnitState::ET_USCROLL), 1u);
    EXPECT_EQ(t.getEffects().size(), 1u);
    // Two zero speeds mean no scrolling: the old effect is removed and no new one takes its place.
    t.setScrollAnimation(0, 0);
    EXPECT_TRUE(t.getEffects().empty());

    // Transform effects replace one another only when they change the same component. The two
    // sines stand side by side, and the square wave takes the place of the first one, so three
    // calls leave two effects.
    t.setTransformAnimation(TextureUnitState::TT_SCALE_U, WFT_SINE, 0, 1, 0, 1);
    t.setTransformAnimation(TextureUnitState::TT_ROTATE, WFT_SINE, 0, 1, 0, 1);
    t.setTransformAnimation(TextureUnitState::TT_SCALE_U, WFT_SQUARE, 1, 2, 0, 1);
    EXPECT_EQ(count(TextureUnitState::ET_TRANSFORM), 2u);
    // Zeros in all four numbers remove the effect for that component. The one left must be the
    // square wave, which shows both that the rotation went and that the earlier replacement kept
    // the newer settings. The count is asserted because begin() of an empty container must not be
    // dereferenced.
    t.setTransformAnimation(TextureUnitState::TT_ROTATE, WFT_SINE, 0, 0, 0, 0);
    ASSERT_EQ(count(TextureUnitState::ET_TRANSFORM), 1u);
    EXPECT_EQ(t.getEffects().begin()->second.waveType, WFT_SQUARE);

    // Planar and reflection maps are the same kind of effect, so the second call replaces the
    // first. The answer changes from false to true between them, so the kind of map decides it and
    // not the mere presence of an environment map.
    t.setEnvironmentMap(true, TextureUnitState::ENV_PLANAR);
    EXPECT_FALSE(t.hasViewRelativeTextureCoordinateGeneration());
    t.setEnvironmentMap(true, TextureUnitState::ENV_REFLECTION);
    EXPECT_EQ(count(TextureUnitState::ET_ENVIRONMENT_MAP), 1u);
    EXPECT_TRUE(t.hasViewRelativeTextureCoordinateGeneration());
    // With the environment map off, projection is the only effect that can make the answer true.
    // The effect counts even though the frustum passed with it is null.
    t.setEnvironmentMap(false);
    t.setProjectiveTexturing(true, nullptr);
    EXPECT_TRUE(t.hasViewRelativeTextureCoordinateGeneration());
    t.removeAllEffects();
    EXPECT_TRUE(t.getEffects().empty());
}

TEST(TextureUnitStateBlendTest, SimpleOperationsSetTheirCombinerAndFallback) {
    TextureUnitState t(nullptr);
    // A new layer multiplies. The fallback factors describe the same result as a blend with the
    // frame: source * destination colour + destination * 0.
    EXPECT_EQ(t.getColourBlendMode().operation, LBX_MODULATE);
    EXPECT_EQ(t.getColourBlendMode().blendType, LBT_COLOUR);
    EXPECT_EQ(t.getAlphaBlendMode().blendType, LBT_ALPHA);
    EXPECT_EQ(t.getColourBlendFallbackSrc(), SBF_DEST_COLOUR);
    EXPECT_EQ(t.getColourBlendFallbackDest(), SBF_ZERO);
    // Each row holds a simple operation, the combiner operation it must turn into, and the two
    // blend factors that give the same result in the frame buffer. Adding, for example, is source
    // * 1 + destination * 1, and alpha blending is source * a + destination * (1 - a).
    struct Case {
        LayerBlendOperation op;
        LayerBlendOperationEx ex;
        SceneBlendFactor src, dest;
    } cases[] = {{LBO_REPLACE, LBX_SOURCE1, SBF_ONE, SBF_ZERO},
                 {LBO_ADD, LBX_ADD, SBF_ONE, SBF_ONE},
                 {LBO_MODULATE, LBX_MODULATE, SBF_DEST_COLOUR, SBF_ZERO},
                 {LBO_ALPHA_BLEND, LBX_BLEND_TEXTURE_ALPHA, SBF_SOURCE_ALPHA, SBF_ONE_MINUS_SOURCE_ALPHA}};
    for (const Case& c : cases) {
        // Puts other values into the sources, the arguments and the factor first. Without this the
        // checks below would also pass if setColourOperation changed the operation and left the
        // remaining fields alone.
        t.setColourOperationEx(LBX_DOTPRODUCT, LBS_MANUAL, LBS_DIFFUSE, ColourValue::Black, ColourValue::Black, 0.5f);
        t.setColourOperation(c.op);
        EXPECT_EQ(t.getColourBlendMode().operation, c.ex);
        EXPECT_EQ(t.getColourBlendMode().source1, LBS_TEXTURE);
        EXPECT_EQ(t.getColourBlendMode().source2, LBS_CURRENT);
        EXPECT_EQ(t.getColourBlendMode().colourArg1, ColourValue::White);
        EXPECT_FLOAT_EQ(t.getColourBlendMode().factor, 0.0f);
        EXPECT_EQ(t.getColourBlendFallbackSrc(), c.src);
        EXPECT_EQ(t.getColourBlendFallbackDest(), c.dest);
    }
}

// These cases need the manager singletons, materials that can be loaded and the captured log,
// which the fixture provides. The tests above get by with a layer that has no parent pass.
class TextureUnitStateManagedTest : public MaterialFixture {};

TEST_F(TextureUnitStateManagedTest, DefaultFilteringFollowsTheManagerUntilSetExplicitly) {
    MaterialManager& mm = MaterialManager::getSingleton();
    TextureUnitState t(nullptr);
    EXPECT_EQ(t.getTextureFiltering(FT_MIP), FO_POINT);
    mm.setDefaultTextureFiltering(TFO_ANISOTROPIC);
    mm.setDefaultAnisotropy(8);
    // The one setting stands for several filters: anisotropic for minification but linear between
    // mip levels. No call was made on the layer, so the new values come from the manager at the
    // time of asking.
    EXPECT_EQ(t.getTextureFiltering(FT_MIN), FO_ANISOTROPIC);
    EXPECT_EQ(t.getTextureFiltering(FT_MIP), FO_LINEAR);
    EXPECT_EQ(t.getTextureAnisotropy(), 8u);

    // Setting a single filter ends the link to the manager for the others too. Minification then
    // reads the layer's own linear value, neither the anisotropic default in force at this call
    // nor the TFO_NONE set after it.
    t.setTextureFiltering(FT_MAG, FO_POINT);
    mm.setDefaultTextureFiltering(TFO_NONE);
    EXPECT_EQ(t.getTextureFiltering(FT_MAG), FO_POINT);
    EXPECT_EQ(t.getTextureFiltering(FT_MIN), FO_LINEAR) << "the layer's own filters from now on";
    // Anisotropy breaks away from the manager by its own setter, in the same way as the filters
    // do.
    t.setTextureAnisotropy(2);
    mm.setDefaultAnisotropy(1);
    EXPECT_EQ(t.getTextureAnisotropy(), 2u);
    // The default belongs to the manager and not to this layer, so it is set back after the test
    // has changed it.
    mm.setDefaultTextureFiltering(TFO_BILINEAR);
}

TEST_F(TextureUnitStateManagedTest, ControllersExistWhileTheLayerIsLoaded) {
    ControllerManager& cm = ControllerManager::getSingleton();
    // Other controllers may exist already, so the checks below count from this number and not from
    // zero.
    size_t before = cm.getControllers().size();
    MaterialPtr mat = makeMaterial("Animated");
    Pass* p = mat->getTechnique(0)->getPass(0);
    TextureUnitState* t = p->createTextureUnitState();
    t->setAnimatedTextureName("missing.png", 3, 2.0f); // textures that cannot load: still animated
    t->setScrollAnimation(0.1f, 0.2f);
    t->setRotateAnimation(0.5f);
    TextureUnitState* none = p->createTextureUnitState();
    none->setAnimatedTextureName("empty.png", 0, 2.0f);
    // Effects set on a layer that is not loaded are only recorded; their controllers come with
    // load().
    EXPECT_EQ(cm.getControllers().size(), before);

    mat->load();
    ASSERT_TRUE(mat->isLoaded());
    EXPECT_NE(t->_getAnimController(), nullptr);
    EXPECT_EQ(none->_getAnimController(), nullptr) << "no frames, nothing to animate";
    // The four are one for the frames, two for scrolling, since the speeds 0.1 and 0.2 differ and
    // U and V get an effect each, and one for the rotation. The layer without frames adds none.
    EXPECT_EQ(cm.getControllers().size(), before + 4);
    for (const auto& e : t->getEffects()) EXPECT_NE(e.second.controller, nullptr);

    // An effect added to a loaded layer gets its controller at once.
    t->setTransformAnimation(TextureUnitState::TT_SCALE_U, WFT_SINE, 1, 1, 0, 0.5f);
    EXPECT_EQ(cm.getControllers().size(), before + 5);
    t->setScrollAnimation(0, 0);
    // Dropping the two scroll effects also destroys their controllers: 5 - 2 = 3, which leaves
    // those for the frames, the rotation and the scale.
    EXPECT_EQ(cm.getControllers().size(), before + 3);

    mat->unload();
    EXPECT_EQ(cm.getControllers().size(), before);
    // The count alone would not show a pointer kept to a destroyed controller, so the pointer is
    // checked as well.
    EXPECT_EQ(t->_getAnimController(), nullptr);
}

TEST_F(TextureUnitStateManagedTest, LoadingTakesTexturesFromTheManagerAndUnloadingLetsThemGo) {
    // Registers a texture by name, so the lookups below succeed without an image file. Width and
    // height differ, which would show up a swapped pair.
    TexturePtr wall = TextureManager::getSingleton().createManual("wall", "General", TEX_TYPE_2D, 8, 4, 0,
                                                                  PF_A8R8G8B8);
    MaterialPtr mat = makeMaterial("Textured");
    Pass* p = mat->getTechnique(0)->getPass(0);
    TextureUnitState* t = p->createTextureUnitState("wall");
    EXPECT_TRUE(t->_getTexturePtr().isNull());
    EXPECT_EQ(t->getTextureDimensions(), std::make_pair(size_t(8), size_t(4))) << "found by name while unloaded";

    mat->load();
    EXPECT_EQ(t->_getTexturePtr(), wall);
    // A name set on a loaded layer loads at once.
    TexturePtr floor = TextureManager::getSingleton().createManual("floor", "General", TEX_TYPE_2D, 2, 2, 0,
                                                                   PF_A8R8G8B8);
    t->setTextureName("floor");
    EXPECT_EQ(t->_getTexturePtr(), floor);
    mat->unload();
    // The test still holds floor itself, so a null pointer here means that the layer dropped its
    // reference, not that the texture was destroyed.
    EXPECT_TRUE(t->_getTexturePtr().isNull());

    // The layer is unloaded, so an unknown name is accepted at this point. The failure comes when
    // the dimensions are asked for and the texture has to be found.
    t->setTextureName("nowhere");
    try {
        t->getTextureDimensions();
        FAIL() << "a texture nobody has gave dimensions";
    } catch (const ItemIdentityException& e) {
        EXPECT_EQ(e.getDescription(), "Could not find texture nowhere");
        EXPECT_EQ(e.getSource(), "TextureUnitState::getTextureDimensions");
    }

    // Left loaded with its texture: shutting Root down must let go of it before the render
    // system that made the texture goes.
    t->setTextureName("wall");
    mat->load();
    EXPECT_EQ(t->_getTexturePtr(), wall);
}

TEST_F(TextureUnitStateManagedTest, AMissingTextureIsReportedOnceAndLeavesTheLayerBlank) {
    MaterialPtr mat = makeMaterial("Missing");
    TextureUnitState* t = mat->getTechnique(0)->getPass(0)->createTextureUnitState("missing.png");
    // Counts the log entries that start with this text: rfind with position 0 can match nowhere
    // but at the start. The exception text that follows is left open, and the log is read again at
    // each call.
    auto reports = [&] {
        return std::count_if(log.entries.begin(), log.entries.end(), [](const CapturingLogListener::Entry& e) {
            return e.message.rfind("Error loading texture missing.png. Texture layer will be blank. Loading the "
                                   "texture failed with the following exception: ",
                                   0) == 0;
        });
    };
    mat->load();
    EXPECT_EQ(reports(), 1);
    EXPECT_TRUE(t->isBlank());
    EXPECT_TRUE(t->isTextureLoadFailing());
    // The failure is remembered across the unload, so the second load makes no new attempt and the
    // count stays at 1.
    mat->unload();
    mat->load();
    EXPECT_EQ(reports(), 1) << "not retried until the name is set again";
    // Setting a name clears the remembered failure, even when it is the same name. The material is
    // loaded, so the new attempt and its report come at once, without another load().
    t->setTextureName("missing.png");
    EXPECT_EQ(reports(), 2);
}

TEST_F(TextureUnitStateManagedTest, AliasesReplaceTexturesOfTheMatchingLayers) {
    MaterialPtr mat = makeMaterial("Aliased");
    Pass* p = mat->getTechnique(0)->getPass(0);
    // Named before joining the pass, so its alias is its name rather than its index.
    TextureUnitState* diffuse = new TextureUnitState(nullptr);
    diffuse->setName("DiffuseMap");
    diffuse->setTextureName("stone.png");
    p->addTextureUnitState(diffuse);
    TextureUnitState* anim = p->createTextureUnitState();
    anim->setTextureNameAlias("Fire");
    anim->setAnimatedTextureName("fire.png", 2, 1.0f);
    TextureUnitState* unnamed = p->createTextureUnitState("keep.png");
    EXPECT_EQ(unnamed->getName(), "2") << "unnamed layers are named after their index";
    EXPECT_EQ(diffuse->getTextureNameAlias(), "DiffuseMap");

    // The third layer's alias is not in the map, so its texture has to come through unchanged.
    std::map<String, String> aliases{{"DiffuseMap", "wood.png"}, {"Fire", "smoke.png"}};
    // With false this is a trial run: it answers whether some layer matches, and stone.png stays
    // in place.
    EXPECT_TRUE(mat->applyTextureAliases(aliases, false));
    EXPECT_EQ(diffuse->getTextureName(), "stone.png");
    EXPECT_TRUE(mat->applyTextureAliases(aliases, true));
    EXPECT_EQ(diffuse->getTextureName(), "wood.png");
    // An animated layer takes the replacement as its base name and keeps its two frames, so
    // smoke.png is expanded in the same way as fire.png was.
    EXPECT_EQ(frameNames(*anim), (StringVector{"smoke_0.png", "smoke_1.png"}));
    EXPECT_EQ(unnamed->getTextureName(), "keep.png");
    EXPECT_FALSE(mat->applyTextureAliases({{"Other", "x.png"}}));
}

} // namespace
} // namespace ZorvTest
