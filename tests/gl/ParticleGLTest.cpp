// Particle systems drawn through the billboard renderer and the GL render system into a render
// texture: a live particle shows its colour where it is, in world or node space as asked.
#include "GLTestEnvironment.h"

#include "ZorvParticle.h"
#include "ZorvParticleSystem.h"
#include "ZorvRenderTexture.h"
#include "ZorvSceneNode.h"

using namespace Zorv;
using namespace ZorvGLTest;

namespace {

const unsigned int kSize = 32;

class ParticleGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        rs = gl().rs;
        rs->_endFrame();
        sm = gl().root->createSceneManager("DefaultSceneManager", "zorv_gl_particles");
        camera = sm->createCamera("zorv_gl_particles_camera");
        camera->setPosition(0, 0, 10);
        camera->lookAt(Vector3::ZERO);
        camera->setNearClipDistance(1);
        camera->setFarClipDistance(100);
        camera->setAspectRatio(1);
        target = TextureManager::getSingleton().createManual("zorv_gl_particles_target", "General", TEX_TYPE_2D,
                                                            kSize, kSize, 1, 0, PF_A8R8G8B8, TU_RENDERTARGET);
        rtt = target->getBuffer()->getRenderTarget();
        Viewport* vp = rtt->addViewport(camera);
        vp->setBackgroundColour(ColourValue(0, 0, 1));
        vp->setOverlaysEnabled(false);
        MaterialPtr m = MaterialManager::getSingleton().create("zorv_gl_particle", "General").staticCast<Material>();
        m->getTechnique(0)->getPass(0)->setLightingEnabled(false);
        m->load();
    }
    void TearDown() override {
        gl().root->destroySceneManager(sm);
        rtt = nullptr;
        TextureManager::getSingleton().remove("zorv_gl_particles_target");
        target.setNull();
        MaterialManager::getSingleton().remove("zorv_gl_particle");
        rs->_setViewport(gl().viewport);
        rs->_beginFrame();
        GLTest::TearDown();
    }

    std::vector<Pixel> render() {
        rtt->update();
        std::vector<uint32> px(kSize * kSize);
        rtt->copyContentsToMemory(PixelBox(kSize, kSize, 1, PF_A8R8G8B8, px.data()));
        std::vector<Pixel> out;
        for (uint32 c : px) out.push_back(Pixel{int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), 255});
        return out;
    }
    static const Pixel& at(const std::vector<Pixel>& px, unsigned int x, unsigned int y) { return px[y * kSize + x]; }

    RenderSystem* rs = nullptr;
    SceneManager* sm = nullptr;
    Camera* camera = nullptr;
    TexturePtr target;
    RenderTexture* rtt = nullptr;
};

} // namespace

TEST_F(ParticleGLTest, AParticleShowsItsColourWhereItIsInWorldOrNodeSpace) {
    // The view is about 8.3 units across: x = -2.5 lies a quarter of the way in from the left.
    SceneNode* node = sm->getRootSceneNode()->createChildSceneNode(Vector3(-2.5f, 0, 0));
    for (bool local : {false, true}) {
        SCOPED_TRACE(local ? "local" : "world");
        NameValuePairList params{{"quota", "4"}};
        auto* ps = static_cast<ParticleSystem*>(sm->createMovableObject("zorv_gl_ps", "ParticleSystem", &params));
        ASSERT_NE(ps->getRenderer(), nullptr);
        ps->setMaterialName("zorv_gl_particle");
        ps->setDefaultDimensions(2, 2);
        ps->setKeepParticlesInLocalSpace(local);
        node->attachObject(ps);
        ps->_update(0); // allocates the pool and configures the renderer
        Particle* p = ps->createParticle();
        ASSERT_NE(p, nullptr);
        p->colour = ColourValue(1, 0.5f, 0);
        p->timeToLive = 100;
        // At x = 0: the middle of the view in world space, the node's place in local space.
        p->position = Vector3::ZERO;
        ps->setBounds(AxisAlignedBox(-10, -10, -10, 10, 10, 10));

        std::vector<Pixel> px = render();
        const unsigned int quarter = kSize / 2 - unsigned(kSize * 2.5f / 8.28f);
        const unsigned int lit = local ? quarter : kSize / 2;
        const unsigned int dark = local ? kSize / 2 : quarter; // where the other mode puts it
        EXPECT_TRUE(colourNear(at(px, lit, kSize / 2), ColourValue(1, 0.5f, 0))) << "at the particle";
        EXPECT_TRUE(colourNear(at(px, dark, kSize / 2), ColourValue(0, 0, 1))) << "away from it";
        EXPECT_TRUE(colourNear(at(px, kSize / 2, 2), ColourValue(0, 0, 1))) << "above it";
        node->detachObject(ps);
        sm->destroyMovableObject(ps);
    }
}
