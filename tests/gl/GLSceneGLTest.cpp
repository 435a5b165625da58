// Whole scenes drawn by a scene manager through the GL render system into a render texture, with
// pixels checked against the fixed-function lighting and texturing equations worked out by hand.
#include "GLTestEnvironment.h"

#include <cmath>

#include "ZorvEntity.h"
#include "ZorvMeshManager.h"
#include "ZorvRenderTexture.h"
#include "ZorvSceneNode.h"
#include "ZorvSubEntity.h"

using namespace Zorv;
using namespace ZorvGLTest;

namespace {

const unsigned int kSize = 32;

class GLSceneTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        rs = gl().rs;
        rs->_endFrame();
        sm = gl().root->createSceneManager("DefaultSceneManager", "zorv_gl_scene");
        camera = sm->createCamera("zorv_gl_scene_camera");
        camera->setPosition(0, 0, 10);
        camera->lookAt(Vector3::ZERO);
        camera->setNearClipDistance(1);
        camera->setFarClipDistance(100);
        camera->setAspectRatio(1);
        target = TextureManager::getSingleton().createManual("zorv_gl_scene_target", "General", TEX_TYPE_2D, kSize,
                                                            kSize, 1, 0, PF_A8R8G8B8, TU_RENDERTARGET);
        rtt = target->getBuffer()->getRenderTarget();
        Viewport* vp = rtt->addViewport(camera);
        vp->setBackgroundColour(ColourValue::Black);
        vp->setOverlaysEnabled(false);
        // A plane facing the camera that fills the view: 20 x 20 at distance 10 with a 45 degree view.
        MeshManager::getSingleton().createPlane("zorv_gl_scene_plane", "General", Plane(Vector3::UNIT_Z, 0), 20, 20);
        MeshManager::getSingleton().createPlane("zorv_gl_scene_front", "General", Plane(Vector3::UNIT_Z, -1), 20, 20);
        sm->setAmbientLight(ColourValue(0.2f, 0.2f, 0.2f));
    }
    void TearDown() override {
        gl().root->destroySceneManager(sm);
        for (const char* m : {"zorv_gl_scene_plane", "zorv_gl_scene_front"}) MeshManager::getSingleton().remove(m);
        rtt = nullptr;
        TextureManager::getSingleton().remove("zorv_gl_scene_target");
        target.setNull();
        for (const String& t : mTextures) TextureManager::getSingleton().remove(t);
        for (const String& m : mMaterials) MaterialManager::getSingleton().remove(m);
        rs->_setViewport(gl().viewport);
        rs->_beginFrame();
        GLTest::TearDown();
    }

    /// A 4 x 4 texture of one colour.
    String solidTexture(const String& name, uint8 r, uint8 g, uint8 b) {
        std::vector<uint32> texels(16, uint32(255) << 24 | uint32(r) << 16 | uint32(g) << 8 | b);
        Image img;
        img.loadDynamicImage(reinterpret_cast<uchar*>(texels.data()), 4, 4, PF_A8R8G8B8);
        TextureManager::getSingleton().loadImage(name, "General", img);
        mTextures.push_back(name);
        return name;
    }

    /// A lit material whose ambient and diffuse reflectance are white, with an optional texture.
    MaterialPtr material(const String& name, const String& texture) {
        MaterialPtr m = MaterialManager::getSingleton().create(name, "General").staticCast<Material>();
        mMaterials.push_back(name);
        Pass* p = m->getTechnique(0)->getPass(0);
        p->setAmbient(ColourValue::White);
        p->setDiffuse(ColourValue::White);
        p->setSpecular(ColourValue::Black);
        if (!texture.empty()) p->createTextureUnitState(texture);
        return m;
    }

    Light* directional(const String& name, const Vector3& dir, const ColourValue& c) {
        Light* l = sm->createLight(name);
        l->setType(Light::LT_DIRECTIONAL);
        l->setDirection(dir);
        l->setDiffuseColour(c);
        l->setSpecularColour(ColourValue::Black);
        sm->getRootSceneNode()->attachObject(l);
        return l;
    }

    Entity* place(const String& mesh, const MaterialPtr& m) {
        Entity* e = sm->createEntity(mesh + "_entity" + std::to_string(mCount++), mesh);
        e->setMaterial(m);
        sm->getRootSceneNode()->attachObject(e);
        return e;
    }

    /// Renders the render texture and returns its centre pixel.
    Pixel centre() {
        rtt->update();
        std::vector<uint32> px(kSize * kSize);
        rtt->copyContentsToMemory(PixelBox(kSize, kSize, 1, PF_A8R8G8B8, px.data()));
        const uint32 c = px[(kSize / 2) * kSize + kSize / 2];
        return Pixel{int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), int(c >> 24)};
    }

    RenderSystem* rs = nullptr;
    SceneManager* sm = nullptr;
    Camera* camera = nullptr;
    TexturePtr target;
    RenderTexture* rtt = nullptr;
    std::vector<String> mTextures, mMaterials;
    int mCount = 0;
};

} // namespace

TEST_F(GLSceneTest, ALitTexturedEntityShowsTheTextureTimesTheLighting) {
    // colour = texture x (scene ambient x ambient + light diffuse x diffuse x N.L), N.L = 1 here.
    place("zorv_gl_scene_plane", material("zorv_gl_lit_textured", solidTexture("zorv_gl_orange", 200, 100, 50)));
    directional("zorv_gl_sun", Vector3::NEGATIVE_UNIT_Z, ColourValue(0.5f, 0.5f, 0.5f));
    const Real lit = 0.2f + 0.5f;
    EXPECT_TRUE(colourNear(centre(), ColourValue(200 / 255.0f * lit, 100 / 255.0f * lit, 50 / 255.0f * lit), 3));

    // Tilting the light by 60 degrees halves its diffuse part.
    sm->getLight("zorv_gl_sun")->setDirection(Vector3(0, -std::sin(Math::PI / 3), -0.5f));
    const Real tilted = 0.2f + 0.5f * 0.5f;
    EXPECT_TRUE(colourNear(centre(), ColourValue(200 / 255.0f * tilted, 100 / 255.0f * tilted, 50 / 255.0f * tilted), 3));
}

TEST_F(GLSceneTest, AdditivePerLightIterationMatchesOnePassWithBothLights) {
    directional("zorv_gl_key", Vector3::NEGATIVE_UNIT_Z, ColourValue(0.3f, 0.1f, 0.1f));
    directional("zorv_gl_fill", Vector3(0, 0.6f, -0.8f), ColourValue(0.1f, 0.3f, 0.2f));
    const String tex = solidTexture("zorv_gl_grey", 180, 180, 180);

    Entity* single = place("zorv_gl_scene_plane", material("zorv_gl_single", tex));
    const Pixel onePass = centre();

    // Ambient first, then each light added on top in a pass of its own.
    MaterialPtr additive = material("zorv_gl_additive", tex);
    Pass* ambient = additive->getTechnique(0)->getPass(0);
    ambient->setDiffuse(ColourValue::Black);
    Pass* perLight = additive->getTechnique(0)->createPass();
    perLight->setAmbient(ColourValue::Black);
    perLight->setDiffuse(ColourValue::White);
    perLight->setSpecular(ColourValue::Black);
    perLight->setIteratePerLight(true, false);
    perLight->setSceneBlending(SBT_ADD);
    perLight->setDepthWriteEnabled(false);
    perLight->createTextureUnitState(tex);
    single->setMaterial(additive);
    const Pixel iterated = centre();

    EXPECT_NEAR(iterated.r, onePass.r, 3);
    EXPECT_NEAR(iterated.g, onePass.g, 3);
    EXPECT_NEAR(iterated.b, onePass.b, 3);
    // And both show the two lights: 180 x (0.2 + 0.3 + 0.1 x 0.8) in red.
    EXPECT_NEAR(onePass.r, int(180 * (0.2f + 0.3f + 0.1f * 0.8f) + 0.5f), 3);
}

TEST_F(GLSceneTest, ATransparentObjectInFrontIsBlendedOverTheOpaqueOneBehind) {
    sm->setAmbientLight(ColourValue::White);
    MaterialPtr red = material("zorv_gl_red", "");
    red->getTechnique(0)->getPass(0)->setAmbient(ColourValue(1, 0, 0));
    MaterialPtr glass = material("zorv_gl_glass", "");
    Pass* g = glass->getTechnique(0)->getPass(0);
    g->setAmbient(ColourValue(0, 0, 1));
    g->setDiffuse(ColourValue(0, 0, 0, 0.5f));
    g->setSceneBlending(SBT_TRANSPARENT_ALPHA);
    g->setDepthWriteEnabled(false);
    // Queued first, nearer the camera: only sorting draws it after the opaque plane.
    place("zorv_gl_scene_front", glass);
    place("zorv_gl_scene_plane", red);
    EXPECT_TRUE(colourNear(centre(), ColourValue(0.5f, 0, 0.5f), 3));
}

TEST_F(GLSceneTest, TwoTextureLayersCombineWithTheLitColour) {
    // Layer 0 modulates the lit colour; layer 1 is added (first case) or modulated (second case).
    directional("zorv_gl_layers_sun", Vector3::NEGATIVE_UNIT_Z, ColourValue(0.5f, 0.5f, 0.5f));
    const String base = solidTexture("zorv_gl_layer_base", 200, 100, 50);
    const String detail = solidTexture("zorv_gl_layer_detail", 40, 80, 120);
    MaterialPtr m = material("zorv_gl_two_layers", base);
    TextureUnitState* second = m->getTechnique(0)->getPass(0)->createTextureUnitState(detail);
    place("zorv_gl_scene_plane", m);
    const Real lit = 0.2f + 0.5f;

    second->setColourOperation(LBO_ADD);
    EXPECT_TRUE(colourNear(centre(), ColourValue((200 * lit + 40) / 255.0f, (100 * lit + 80) / 255.0f,
                                                 (50 * lit + 120) / 255.0f),
                           3));

    second->setColourOperation(LBO_MODULATE);
    EXPECT_TRUE(colourNear(centre(), ColourValue(200 * lit / 255.0f * (40 / 255.0f), 100 * lit / 255.0f * (80 / 255.0f),
                                                 50 * lit / 255.0f * (120 / 255.0f)),
                           3));
}

TEST_F(GLSceneTest, AScrolledLayerShowsTheOtherHalfOfItsTexture) {
    // A 2 x 1 texture, red on the left and green on the right, drawn unlit with point sampling:
    // the centre of the view samples u = 0.5 + scroll.
    sm->setAmbientLight(ColourValue::White);
    const uint32 texels[2] = {0xFFFF0000u, 0xFF00FF00u};
    Image img;
    img.loadDynamicImage(reinterpret_cast<uchar*>(const_cast<uint32*>(texels)), 2, 1, PF_A8R8G8B8);
    TextureManager::getSingleton().loadImage("zorv_gl_halves", "General", img);
    mTextures.push_back("zorv_gl_halves");
    MaterialPtr m = material("zorv_gl_scrolled", "zorv_gl_halves");
    Pass* p = m->getTechnique(0)->getPass(0);
    p->setLightingEnabled(false);
    TextureUnitState* tu = p->getTextureUnitState(0);
    tu->setTextureFiltering(TFO_NONE);
    place("zorv_gl_scene_plane", m);

    tu->setTextureScroll(0.25f, 0);
    const Pixel shifted = centre();
    tu->setTextureScroll(-0.25f, 0);
    const Pixel back = centre();
    // One of the two scrolls lands the centre in each half.
    EXPECT_NE(shifted.r > 128, back.r > 128);
    EXPECT_NE(shifted.g > 128, back.g > 128);
}
