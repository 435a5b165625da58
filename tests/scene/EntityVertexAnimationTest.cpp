// Morph and pose animation of entities on the processor, checked on the vertex data the
// sub-entities hand to the render system after one frame through the null render system.
#include "SceneRenderFixture.h"

#include <cstring>

#include "ZorvAnimation.h"
#include "ZorvAnimationState.h"
#include "ZorvEntity.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvKeyFrame.h"
#include "ZorvMeshManager.h"
#include "ZorvPose.h"
#include "ZorvSceneNode.h"
#include "ZorvSubEntity.h"
#include "ZorvSubMesh.h"
#include "ZorvVertexDeclaration.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;

namespace {

HardwareVertexBufferSharedPtr floatBuffer(size_t floatsPerVertex, const std::vector<float>& values) {
    HardwareVertexBufferSharedPtr buf = HardwareBufferManager::getSingleton().createVertexBuffer(
        floatsPerVertex * sizeof(float), values.size() / floatsPerVertex, HardwareBuffer::USAGE_STATIC_WRITE_ONLY,
        true);
    buf->writeData(0, values.size() * sizeof(float), values.data(), true);
    return buf;
}

/// Every float of the buffer bound at the element's source, in order.
std::vector<float> floatsOf(const VertexData* data, VertexElementSemantic sem) {
    const VertexElement* e = data->vertexDeclaration->findElementBySemantic(sem);
    if (!e) return {};
    HardwareVertexBufferSharedPtr buf = data->vertexBufferBinding->getBuffer(e->getSource());
    std::vector<float> out(buf->getSizeInBytes() / sizeof(float));
    buf->readData(0, out.size() * sizeof(float), out.data());
    return out;
}

void expectFloats(const std::vector<float>& actual, const std::vector<float>& expected, const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << " [" << i << "]";
}

class EntityVertexAnimationTest : public ZorvTest::SceneRenderTest {
protected:
    void SetUp() override {
        SceneRenderTest::SetUp();
        camera->setPosition(0, 0, 50);
        camera->lookAt(Vector3::ZERO);
        node = sm->getRootSceneNode()->createChildSceneNode("animated node");
    }
    void TearDown() override {
        if (sm) sm->destroyAllEntities();
        mesh.setNull();
        SceneRenderTest::TearDown();
    }

    /// A triangle list of three vertices over `vd`, finished and loaded.
    SubMesh* addTriangle(bool shared, VertexData* vd) {
        SubMesh* s = mesh->createSubMesh("tri");
        s->useSharedVertices = shared;
        if (!shared) s->vertexData = vd;
        const uint16 indices[] = {0, 1, 2};
        s->indexData->indexBuffer = HardwareBufferManager::getSingleton().createIndexBuffer(
            HardwareIndexBuffer::INDEX_16BIT, 3, HardwareBuffer::USAGE_STATIC_WRITE_ONLY, true);
        s->indexData->indexBuffer->writeData(0, sizeof(indices), indices, true);
        s->indexData->indexCount = 3;
        mesh->_setBounds(AxisAlignedBox(-10, -10, -10, 10, 10, 10));
        mesh->_setBoundingSphereRadius(20);
        return s;
    }

    /// Renders one frame and returns the vertex data `sub` draws.
    const VertexData* drawnData(SubEntity* sub) {
        viewport->update();
        RenderOperation op;
        sub->getRenderOperation(op);
        return op.vertexData;
    }

    SceneNode* node = nullptr;
    MeshPtr mesh;
};

} // namespace

// Shared positions morphed between two key buffers: p = a + t (b - a).
TEST_F(EntityVertexAnimationTest, AMorphStateDrawsInterpolatedPositionsAndADisabledOneTheOriginals) {
    const std::vector<float> rest = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const std::vector<float> keyA = {0, 0, 0, 2, 0, 0, 0, 2, 0};
    const std::vector<float> keyB = {4, 0, 0, 2, 4, 0, 0, 2, 8};
    mesh = MeshManager::getSingleton().createManual("morphing", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    mesh->sharedVertexData = new VertexData();
    mesh->sharedVertexData->vertexCount = 3;
    mesh->sharedVertexData->vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
    mesh->sharedVertexData->vertexBufferBinding->setBinding(0, floatBuffer(3, rest));
    addTriangle(true, nullptr);
    VertexAnimationTrack* track =
        mesh->createAnimation("grow", 2)->createVertexTrack(0, mesh->sharedVertexData, VERTEX_ANIM_MORPH);
    track->createVertexMorphKeyFrame(0)->setVertexBuffer(floatBuffer(3, keyA));
    track->createVertexMorphKeyFrame(2)->setVertexBuffer(floatBuffer(3, keyB));
    mesh->load();

    Entity* animated = sm->createEntity("animated", "morphing");
    Entity* still = sm->createEntity("still", "morphing");
    node->attachObject(animated);
    node->attachObject(still);
    AnimationState* state = animated->getAnimationState("grow");
    state->setEnabled(true);
    state->setTimePosition(0.5f); // a quarter of the way from key A to key B

    std::vector<float> expected(9);
    for (size_t i = 0; i < 9; ++i) expected[i] = keyA[i] + 0.25f * (keyB[i] - keyA[i]);
    const VertexData* drawn = drawnData(animated->getSubEntity(0));
    ASSERT_NE(drawn, nullptr);
    EXPECT_NE(drawn, mesh->sharedVertexData);
    expectFloats(floatsOf(drawn, SEM_POSITION), expected, "morphed");
    // Another entity of the mesh, and the mesh itself, keep the rest positions.
    expectFloats(floatsOf(drawnData(still->getSubEntity(0)), SEM_POSITION), rest, "other entity");
    expectFloats(floatsOf(mesh->sharedVertexData, SEM_POSITION), rest, "mesh");

    // A later time morphs further; without looping the end of the animation is the last key.
    state->setLoop(false);
    state->setTimePosition(2.0f);
    expectFloats(floatsOf(drawnData(animated->getSubEntity(0)), SEM_POSITION), keyB, "at the last key");

    state->setEnabled(false);
    expectFloats(floatsOf(drawnData(animated->getSubEntity(0)), SEM_POSITION), rest, "disabled");
}

// Dedicated, interleaved positions and texture coordinates; two poses blended with a weight.
TEST_F(EntityVertexAnimationTest, APoseStateAddsWeightedOffsetsToTheRestPositionsOnly) {
    // position xyz, uv per vertex
    const std::vector<float> rest = {0, 0, 0, 0.1f, 0.2f, 1, 0, 0, 0.3f, 0.4f, 0, 1, 0, 0.5f, 0.6f};
    mesh = MeshManager::getSingleton().createManual("posing", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    auto* vd = new VertexData();
    vd->vertexCount = 3;
    vd->vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
    vd->vertexDeclaration->addElement(0, 12, VET_FLOAT2, SEM_TEXTURE_COORDINATES);
    vd->vertexBufferBinding->setBinding(0, floatBuffer(5, rest));
    addTriangle(false, vd);
    Pose* up = mesh->createPose(1, "up");
    up->addVertex(0, Vector3(0, 4, 0));
    up->addVertex(2, Vector3(0, 0, 8));
    Pose* side = mesh->createPose(1, "side");
    side->addVertex(1, Vector3(2, 0, 0));
    VertexAnimationTrack* track = mesh->createAnimation("flex", 2)->createVertexTrack(1, vd, VERTEX_ANIM_POSE);
    track->createVertexPoseKeyFrame(0)->addPoseReference(0, 1.0f);
    track->createVertexPoseKeyFrame(2)->addPoseReference(1, 1.0f);
    mesh->load();

    Entity* entity = sm->createEntity("posed", "posing");
    node->attachObject(entity);
    AnimationState* state = entity->getAnimationState("flex");
    state->setEnabled(true);
    state->setTimePosition(1.0f); // halfway: "up" at 0.5, "side" at 0.5
    state->setWeight(0.5f);       // so each pose counts a quarter

    std::vector<float> expected = rest;
    expected[1] += 0.25f * 4;  // vertex 0 y
    expected[5] += 0.25f * 2;  // vertex 1 x
    expected[12] += 0.25f * 8; // vertex 2 z
    const VertexData* drawn = drawnData(entity->getSubEntity(0));
    ASSERT_NE(drawn, nullptr);
    EXPECT_NE(drawn, vd);
    expectFloats(floatsOf(drawn, SEM_POSITION), expected, "posed");

    // A second frame at another time starts from the rest positions again, not from the last pose.
    state->setLoop(false);
    state->setTimePosition(2.0f);
    state->setWeight(1.0f);
    expected = rest;
    expected[5] += 2;
    expectFloats(floatsOf(drawnData(entity->getSubEntity(0)), SEM_POSITION), expected, "last key");
    expectFloats(floatsOf(vd, SEM_POSITION), rest, "mesh");

    state->setEnabled(false);
    expectFloats(floatsOf(drawnData(entity->getSubEntity(0)), SEM_POSITION), rest, "disabled");
}
