/*
 * Runs particles of a particle system through the billboard renderer and checks the quads that
 * reach the vertex buffer. The fixture puts the camera at (0, 0, 500), attaches a system to the
 * root node and fetches its renderer. frame() then drives one frame by hand and copies the
 * vertices back, so the tests compare plain coordinates. The first test covers geometry, colour
 * and the draw count, the second the text parameters and how they arrive in the billboard set.
 */
#include "../scene/SceneRenderFixture.h"

#include <cstring>

#include "ZorvBillboardParticleRenderer.h"
#include "ZorvException.h"
#include "ZorvParticle.h"
#include "ZorvParticleSystem.h"
#include "ZorvSceneNode.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;

namespace {

// Mirrors one vertex of the buffer byte for byte, 24 bytes in all. frame() fills it with memcpy,
// so the order and size of the fields must follow the buffer's layout.
struct QuadVertex {
    float x, y, z;
    uint32 colour;
    float u, v;
};

class BillboardRendererTest : public ZorvTest::SceneRenderTest {
protected:
    void SetUp() override {
        SceneRenderTest::SetUp();
        camera->setPosition(0, 0, 500);
        system = static_cast<ParticleSystem*>(sm->createMovableObject("sparks", "ParticleSystem"));
        sm->getRootSceneNode()->attachObject(system);
        system->setDefaultDimensions(10, 10);
        system->_notifyCurrentCamera(camera); // configures the renderer and fills the pool
        // Null if the system uses another kind of renderer, so each test asserts on it before use.
        renderer = dynamic_cast<BillboardParticleRenderer*>(system->getRenderer());
    }
    void TearDown() override {
        sm->destroyMovableObject(system);
        SceneRenderTest::TearDown();
    }

    // Notifies the camera, queues the system and returns a copy of the resulting vertices, four
    // per quad. With no vertex data or no vertices the result is empty and no buffer is locked.
    std::vector<QuadVertex> frame() {
        system->_notifyCurrentCamera(camera);
        system->_updateRenderQueue(sm->getRenderQueue());
        RenderOperation op;
        renderer->getBillboardSet()->getRenderOperation(op);
        std::vector<QuadVertex> out(op.vertexData ? op.vertexData->vertexCount : 0);
        if (out.empty()) return out;
        HardwareVertexBufferSharedPtr buf = op.vertexData->vertexBufferBinding->getBuffer(0);
        std::memcpy(out.data(), buf->lock(0, out.size() * sizeof(QuadVertex), HardwareBuffer::LOCK_READ_ONLY),
                    out.size() * sizeof(QuadVertex));
        buf->unlock();
        return out;
    }

    ParticleSystem* system = nullptr;
    BillboardParticleRenderer* renderer = nullptr;
};

void expectCorner(const QuadVertex& v, Real x, Real y, Real z, const char* what) {
    EXPECT_NEAR(v.x, x, 1e-4) << what;
    EXPECT_NEAR(v.y, y, 1e-4) << what;
    EXPECT_NEAR(v.z, z, 1e-4) << what;
}

} // namespace

// Within a quad the vertices run top left, top right, bottom left, bottom right, so vertices 0 and
// 3 are opposite corners and fix its place and size.
TEST_F(BillboardRendererTest, LiveParticlesBecomeTheBillboardsOfOneSet) {
    ASSERT_NE(renderer, nullptr) << "the default renderer is the billboard renderer";
    EXPECT_EQ(renderer->getType(), "billboard");
    EXPECT_TRUE(renderer->getBillboardSet()->getBillboardsInWorldSpace());
    EXPECT_EQ(renderer->getBillboardSet()->getPoolSize(), system->getParticleQuota());

    ASSERT_TRUE(renderer->setParameter("billboard_type", "oriented_self"));
    Particle* a = system->createParticle();
    Particle* b = system->createParticle();
    ASSERT_NE(b, nullptr);
    a->position = Vector3(100, 0, 0);
    a->direction = Vector3(0, 5, 0); // the quad's Y: normalised
    a->colour = ColourValue::Green;
    b->position = Vector3(0, 0, 0);
    b->direction = Vector3(-3, 0, 0);
    // 4 wide and 6 high: with Y along -X, the top left corner lies 3 along Y and -2 along X from
    // the centre, which is (-3, -2, 0).
    b->setDimensions(4, 6);

    std::vector<QuadVertex> v = frame();
    ASSERT_EQ(v.size(), 8u);
    expectCorner(v[0], 95, 5, 0, "default size, Y up");
    expectCorner(v[3], 105, -5, 0, "default size, Y up");
    // Y along -X, so X = view direction × Y = (0, 1, 0).
    expectCorner(v[4], -3, -2, 0, "own size");
    expectCorner(v[7], 3, 2, 0, "own size");
    uint32 green;
    rs->convertColourValue(ColourValue::Green, &green);
    EXPECT_EQ(v[1].colour, green);

    // Facing the camera, default-sized particles take the direct path and sized ones the
    // general one, in the same fill and in order.
    ASSERT_TRUE(renderer->setParameter("billboard_type", "point"));
    v = frame();
    ASSERT_EQ(v.size(), 8u);
    expectCorner(v[0], 95, 5, 0, "direct path");
    expectCorner(v[3], 105, -5, 0, "direct path");
    EXPECT_EQ(v[2].colour, green);
    EXPECT_EQ(v[3].u, 1);
    // The direction no longer counts for this type: 4 by 6 about the origin now spans -2 to 2 in x
    // and 3 to -3 in y.
    expectCorner(v[4], -2, 3, 0, "own size");
    expectCorner(v[7], 2, -3, 0, "own size");

    // Queued through the scene: one draw of both quads.
    system->setBounds(AxisAlignedBox(-200, -200, -200, 200, 200, 200));
    // Recording covers just the viewport update, so the draws counted below come from that one
    // frame.
    control->clearJournal();
    control->setRecording(true);
    camera->lookAt(Vector3::ZERO);
    viewport->update();
    control->setRecording(false);
    EXPECT_EQ(calls("_render").size(), 1u);
}

TEST_F(BillboardRendererTest, ParametersForwardToTheSetAndRejectUnknownKeywords) {
    ASSERT_NE(renderer, nullptr);
    const struct {
        const char* name;
        const char* value;
    } accepted[] = {{"billboard_type", "perpendicular_common"}, {"billboard_origin", "bottom_left"},
                    {"billboard_rotation_type", "vertex"},      {"accurate_facing", "true"},
                    {"common_direction", "0 1 0"},              {"common_up_vector", "0 0 1"}};
    for (const auto& p : accepted) {
        EXPECT_TRUE(renderer->setParameter(p.name, p.value)) << p.name;
        // A value with a space is a vector, which is compared as a Vector3 further down instead of
        // as text.
        if (std::strchr(p.value, ' ') == nullptr) {
            EXPECT_EQ(renderer->getParameter(p.name), p.value) << p.name;
        }
    }
    BillboardSet* set = renderer->getBillboardSet();
    EXPECT_EQ(set->getBillboardType(), BBT_PERPENDICULAR_COMMON);
    EXPECT_EQ(set->getBillboardOrigin(), BBO_BOTTOM_LEFT);
    EXPECT_EQ(set->getBillboardRotationType(), BBR_VERTEX);
    EXPECT_TRUE(set->getUseAccurateFacing());
    EXPECT_EQ(set->getCommonDirection(), Vector3::UNIT_Y);
    EXPECT_EQ(set->getCommonUpVector(), Vector3::UNIT_Z);
    // Follows from accurate_facing, which was switched on in the table.
    EXPECT_EQ(renderer->_getSortMode(), SM_DISTANCE);

    // Keywords are case-sensitive: "point" is accepted, "Point" throws.
    EXPECT_THROW(renderer->setParameter("billboard_type", "Point"), InvalidParametersException);
    EXPECT_THROW(renderer->setParameter("billboard_origin", "middle"), InvalidParametersException);
    EXPECT_THROW(renderer->setParameter("billboard_rotation_type", "spin"), InvalidParametersException);
    // Vectors do not throw on bad text; the earlier (0, 1, 0) is overwritten.
    renderer->setParameter("common_direction", "sideways");
    EXPECT_EQ(set->getCommonDirection(), Vector3::ZERO) << "unparsable text gives zero";

    // The set's world space flag is the opposite of the system's local space flag and changes
    // along with it.
    system->setKeepParticlesInLocalSpace(true);
    EXPECT_FALSE(set->getBillboardsInWorldSpace());
}
