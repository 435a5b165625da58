// Particle systems drawn through the billboard renderer and the GL render system into a render
// texture: a live particle shows its colour where it is, in world or node space as asked.
#include "GLUnlitTargetTest.h"

#include "ZorvParticle.h"
#include "ZorvParticleSystem.h"
#include "ZorvRenderTexture.h"
#include "ZorvSceneNode.h"

using namespace Zorv;
using namespace ZorvGLTest;

namespace {

class ParticleGLTest : public UnlitTargetGLTest {
protected:
    ParticleGLTest() : UnlitTargetGLTest("zorv_gl_particles", "zorv_gl_particle") {}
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
