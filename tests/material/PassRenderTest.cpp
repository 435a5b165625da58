// A pass handed to the render system, as the scene manager does before drawing with it: the
// null render system's journal shows every call.
#include "MaterialTestSupport.h"

#include "ZorvSceneManager.h"
#include "ZorvStringConverter.h"

#include <sstream>
#include "ZorvTextureUnitState.h"

using namespace Zorv;

namespace ZorvTest {
namespace {

// Each test sets up the one pass of a new material, has the scene manager apply it, and compares
// the render system calls this causes with expected journal lines. In those lines enum arguments
// appear as their numeric values.
class PassRenderTest : public MaterialFixture {
protected:
    void SetUp() override {
        MaterialFixture::SetUp();
        if (HasFatalFailure()) return;
        sm = root->createSceneManager("DefaultSceneManager", "scene");
        mat = makeMaterial("Drawn");
        pass = mat->getTechnique(0)->getPass(0);
    }
    void TearDown() override {
        mat.setNull(); // before the fixture empties the pass graveyard
        MaterialFixture::TearDown();
    }
    // Clears the journal first and records only around _setPass, so setup calls made by a test
    // stay out of the result. The scene manager and render system keep their state between calls,
    // so what one recording shows can depend on the one before.
    std::vector<std::string> record() {
        control->clearJournal();
        control->setRecording(true);
        sm->_setPass(pass);
        control->setRecording(false);
        return control->getJournal();
    }

    SceneManager* sm = nullptr;
    MaterialPtr mat;
    // Not owned: the pass belongs to the material and is valid only while that material keeps it.
    Pass* pass = nullptr;
};

TEST_F(PassRenderTest, LayersAreSetUnitByUnitThenTheRestSwitchedOff) {
    TextureUnitState* base = pass->createTextureUnitState("base.png", 1);
    // Trilinear gives 2 for all three filter kinds in the journal. The second unit keeps its
    // default, whose last kind is 1.
    base->setTextureFiltering(TFO_TRILINEAR);
    base->setTextureAnisotropy(4);
    base->setTextureMipmapBias(-0.5f);
    // The border mode on one axis is enough for a border colour call to be expected. The second
    // unit wraps on every axis and has no such line.
    base->setTextureAddressingMode(TAM_CLAMP, TAM_BORDER, TAM_WRAP);
    base->setTextureBorderColour(ColourValue(1, 0, 0, 1));
    TextureUnitState* detail = pass->createTextureUnitState("detail.png");
    // Only the colour blend changes, to operation 5; the alpha blend of this unit stays at 2 as in
    // the first unit.
    detail->setColourOperation(LBO_ADD);
    detail->setEnvironmentMap(true, TextureUnitState::ENV_PLANAR);
    detail->setTextureUScale(2);

    // A pass with five layers came before: units 2 to 4 are switched off, no further.
    for (int i = 0; i < 5; ++i) rs->_setTexture(static_cast<size_t>(i), true, TexturePtr());
    // Marks units from 5 upwards as off. When the pass with two layers is set, only the gap
    // between its count and this mark, units 2 to 4, has to be switched off.
    rs->_disableTextureUnitsFrom(5);

    // The texture calls, with each blend mode cut to unit, kind, operation and sources.
    std::vector<std::string> units;
    for (const std::string& e : record()) {
        // rfind with position 0 tests for a prefix. "_setTexture" also begins the names of the
        // filtering, addressing, matrix and blend calls, so all of those are kept.
        if (e.rfind("_setTexture", 0) != 0 && e.rfind("_disableTextureUnitsFrom", 0) != 0) continue;
        if (e.rfind("_setTextureBlendMode", 0) == 0) {
            std::istringstream in(e);
            std::string word, cut;
            // Keeps the call name and five arguments, for example "_setTextureBlendMode 1 0 5 1
            // 0", and drops the rest.
            for (int i = 0; i < 6 && in >> word; ++i) cut += (i ? " " : "") + word;
            units.push_back(cut);
        } else {
            units.push_back(e);
        }
    }
    Matrix4 scaled = Matrix4::IDENTITY;
    // A scale of 2 halves the coordinate, and the offset keeps the centre fixed: 0.5 * 0.5 + 0.25
    // = 0.5.
    scaled[0][0] = 0.5f;
    scaled[0][3] = 0.25f;
    const std::vector<std::string> expected = {
        "_setTextureUnitSettings 0",
        "_setTexture 0 true none",
        "_setTextureCoordSet 0 1",
        "_setTextureUnitFiltering 0 0 2",
        "_setTextureUnitFiltering 0 1 2",
        "_setTextureUnitFiltering 0 2 2",
        "_setTextureLayerAnisotropy 0 4",
        "_setTextureMipmapBias 0 -0.5",
        "_setTextureBlendMode 0 0 2 1 0",
        "_setTextureBlendMode 0 1 2 1 0",
        "_setTextureAddressingMode 0 2 3 0",
        "_setTextureBorderColour 0 1 0 0 1",
        "_setTextureCoordCalculation 0 0 none",
        "_setTextureMatrix 0 " + StringConverter::toString(Matrix4::IDENTITY),
        "_setTextureUnitSettings 1",
        "_setTexture 1 true none",
        "_setTextureCoordSet 1 0",
        "_setTextureUnitFiltering 1 0 2",
        "_setTextureUnitFiltering 1 1 2",
        "_setTextureUnitFiltering 1 2 1",
        "_setTextureLayerAnisotropy 1 1",
        "_setTextureMipmapBias 1 0",
        "_setTextureBlendMode 1 0 5 1 0",
        "_setTextureBlendMode 1 1 2 1 0",
        "_setTextureAddressingMode 1 0 0 0",
        "_setTextureCoordCalculation 1 2 none",
        "_setTextureMatrix 1 " + StringConverter::toString(scaled),
        "_disableTextureUnitsFrom 2",
        "_setTexture 2 false none",
        "_setTexture 3 false none",
        "_setTexture 4 false none",
    };
    // Whole vectors are compared, so order, repeats and extra calls count as well as content.
    EXPECT_EQ(units, expected);

    std::vector<std::string> journal;
    // The next pass with one layer switches off only unit 1.
    pass->removeTextureUnitState(1);
    journal = record();
    EXPECT_NE(std::find(journal.begin(), journal.end(), "_setTexture 1 false none"), journal.end());
    EXPECT_EQ(std::find(journal.begin(), journal.end(), "_setTexture 2 false none"), journal.end());
}

TEST_F(PassRenderTest, SurfaceFogBlendingDepthAndCullingFollowThePass) {
    pass->setDiffuse(0.5f, 0.5f, 0.5f, 1);
    pass->setSeparateSceneBlending(SBF_ONE, SBF_ONE, SBF_ZERO, SBF_ONE);
    pass->setDepthWriteEnabled(false);
    pass->setDepthFunction(CMPF_GREATER);
    pass->setAlphaRejectSettings(CMPF_GREATER_EQUAL, 128);
    pass->setCullingMode(CULL_NONE);
    pass->setShadingMode(SO_FLAT);
    pass->setPolygonMode(PM_WIREFRAME);
    sm->setFog(FOG_LINEAR, ColourValue(0, 0, 1, 1), 0.5f, 10, 100);

    std::vector<std::string> journal = record();
    // The journal is captured by reference, so after it is assigned again below the same lambda
    // searches the new recording.
    auto has = [&](const std::string& call) {
        return std::find(journal.begin(), journal.end(), call) != journal.end();
    };
    // In order: ambient, diffuse, specular and emissive with four numbers each, then shininess and
    // vertex colour tracking. Only the diffuse was set here.
    EXPECT_TRUE(has("_setSurfaceParams 1 1 1 1 0.5 0.5 0.5 1 0 0 0 1 0 0 0 1 0 0"));
    EXPECT_TRUE(has("setLightingEnabled true"));
    EXPECT_TRUE(has("_setFog 3 0 0 1 1 0.5 10 100")) << "the scene's fog";
    // SBF_ONE is written as 0 and SBF_ZERO as 1, so the 1 in third place is the alpha source
    // factor. The last two numbers are the blend operations, left at their defaults.
    EXPECT_TRUE(has("_setSeparateSceneBlending 0 0 1 0 0 0"));
    EXPECT_TRUE(has("_setDepthBufferFunction 7"));
    EXPECT_TRUE(has("_setDepthBufferWriteEnabled false"));
    EXPECT_TRUE(has("_setAlphaRejectSettings 6 128 false"));
    EXPECT_TRUE(has("_setCullingMode 1"));
    EXPECT_TRUE(has("setShadingType 0"));
    EXPECT_TRUE(has("_setPolygonMode 2"));
    EXPECT_TRUE(has("_disableTextureUnitsFrom 0"));

    // The first argument makes the pass override the scene's fog, which is still set. Start and
    // end are not given and appear as 0 and 1.
    pass->setFog(true, FOG_EXP, ColourValue::White, 0.25f);
    pass->setLightingEnabled(false);
    journal = record();
    EXPECT_TRUE(has("_setFog 1 1 1 1 1 0.25 0 1")) << "the pass's own fog";
    EXPECT_TRUE(has("setLightingEnabled false"));
    // With lighting off the surface colours are not sent at all, so the call is matched by name,
    // whatever its arguments.
    EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                            [](const std::string& e) { return e.rfind("_setSurfaceParams", 0) == 0; }),
              0);

    sm->_suppressRenderStateChanges(true);
    EXPECT_TRUE(record().empty());
    // record() cannot be used here because it does not pass the second argument that forces the
    // change. It has just left the journal empty, so any entry must come from the forced call.
    control->setRecording(true);
    sm->_setPass(pass, true);
    control->setRecording(false);
    EXPECT_FALSE(control->getJournal().empty()) << "forced through the suppression";
}

} // namespace
} // namespace ZorvTest
