// Morph and pose animation of vertex data, in software and as hardware bindings.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ZorvAnimation.h"
#include "ZorvDefaultHardwareBufferManager.h"
#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;

namespace {

// Holds a three-vertex VertexData and the singletons it needs. Each test applies an animation to
// it and reads the vertex buffers back to check the result.
class VertexAnimationTest : public ::testing::Test {
protected:
    VertexAnimationTest() {
        logs.createLog("vertex-animation-test.log", true, false, true);
        data.vertexCount = 3;
        // Positions interleaved with a normal, so the morph must keep the normals.
        data.vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
        data.vertexDeclaration->addElement(0, 12, VET_FLOAT3, SEM_NORMAL);
        // Each vertex is 24 bytes, six floats, so 18 floats make three vertices. The uniform 7
        // makes any normal that gets overwritten stand out.
        data.vertexBufferBinding->setBinding(0, buffer(24, std::vector<float>(18, 7.0f)));
    }
    // The vertex count comes from the float count: 9 floats at 12 bytes per vertex give 36 / 12 =
    // 3. The floats must fill whole vertices, since the division drops a remainder while writeData
    // still copies every float.
    HardwareVertexBufferSharedPtr buffer(size_t vertexSize, const std::vector<float>& f) {
        HardwareVertexBufferSharedPtr b = HardwareBufferManager::getSingleton().createVertexBuffer(
            vertexSize, f.size() * 4 / vertexSize, HardwareBuffer::USAGE_STATIC, false);
        b->writeData(0, f.size() * 4, f.data(), true);
        return b;
    }
    std::vector<float> contents(const HardwareVertexBufferSharedPtr& b) {
        std::vector<float> f(b->getSizeInBytes() / 4);
        b->readData(0, b->getSizeInBytes(), f.data());
        return f;
    }
    /// Position of vertex v.
    Vector3 position(size_t v) {
        // The binding is looked up on each call, so a test may bind another buffer at 0 as long as
        // it keeps six floats per vertex. Vertex 2 starts at float 12.
        const std::vector<float> f = contents(data.vertexBufferBinding->getBuffer(0));
        return Vector3(f[v * 6], f[v * 6 + 1], f[v * 6 + 2]);
    }

    // The order matters. Members are destroyed in reverse, so the vertex data lets go of its
    // buffers while the buffer manager still exists, and the log outlives both.
    LogManager logs;
    DefaultHardwareBufferManager buffers;
    VertexData data;
};

TEST_F(VertexAnimationTest, SoftwareMorphBlendsPositionsAndKeepsTheRest) {
    Animation anim("morph", 2);
    VertexAnimationTrack* track = anim.createVertexTrack(0, &data, VERTEX_ANIM_MORPH);
    track->createVertexMorphKeyFrame(0)->setVertexBuffer(buffer(12, {0, 0, 0, 1, 1, 1, 2, 2, 2}));
    track->createVertexMorphKeyFrame(1)->setVertexBuffer(buffer(12, {4, 0, 0, 1, 5, 1, 2, 2, 10}));
    // A quarter of the way between the keys at 0 and 1: vertex 0 gets x = 0 + 0.25 × 4 = 1, vertex
    // 1 gets y = 1 + 0.25 × 4 = 2, vertex 2 gets z = 2 + 0.25 × 8 = 4.
    anim.apply(0.25f);
    EXPECT_EQ(position(0), Vector3(1, 0, 0));
    EXPECT_EQ(position(1), Vector3(1, 2, 1));
    EXPECT_EQ(position(2), Vector3(2, 2, 4));
    EXPECT_EQ(contents(data.vertexBufferBinding->getBuffer(0))[3], 7.0f); // the normal
    // Past the last key the track blends back towards the first over the rest of the length.
    anim.apply(1.5f);
    // With length 2 and the last key at 1, time 1.5 is halfway back: 4 + 0.5 × (0 − 4) = 2.
    EXPECT_EQ(position(0), Vector3(2, 0, 0));
    // A key buffer shorter than the data is skipped rather than read past its end.
    track->getVertexMorphKeyFrame(1)->setVertexBuffer(buffer(12, {9, 9, 9}));
    // Blending towards the short key would put x at 4.5, so the 2 left by the previous apply shows
    // that nothing was written.
    anim.apply(0.5f);
    EXPECT_EQ(position(0), Vector3(2, 0, 0));
}

TEST_F(VertexAnimationTest, PoseReferencesBlendWithTheirInfluencesAndWeight) {
    PoseList poses;
    // PoseList holds plain pointers, so these owners must live until the last apply.
    std::unique_ptr<Pose> up(new Pose(0, "up")), right(new Pose(0, "right"));
    up->addVertex(0, Vector3(0, 10, 0));
    right->addVertex(2, Vector3(10, 0, 0));
    up->addVertex(99, Vector3(1, 1, 1)); // past the data: ignored
    poses = {up.get(), right.get()};
    // A base of zeros makes each position read back equal to the pose offset alone.
    data.vertexBufferBinding->setBinding(0, buffer(24, std::vector<float>(18, 0.0f)));

    Animation anim("pose", 1);
    VertexAnimationTrack* track = anim.createVertexTrack(0, &data, VERTEX_ANIM_POSE);
    track->createVertexPoseKeyFrame(0)->addPoseReference(0, 1.0f);
    VertexPoseKeyFrame* k2 = track->createVertexPoseKeyFrame(0.5f);
    k2->addPoseReference(0, 0.5f);
    k2->addPoseReference(1, 0.25f); // only in the second key: contributes t × influence × weight
    anim.applyToVertexData(&data, 0.25f, 0.8f, &poses);
    // up: (1 + 0.5 × (0.5 − 1)) × 0.8 = 0.6; right: 0.5 × 0.25 × 0.8 = 0.1.
    EXPECT_FLOAT_EQ(position(0).y, 6.0f);
    // The offset of 10 times the blended influence of 0.1.
    EXPECT_FLOAT_EQ(position(2).x, 1.0f);
    EXPECT_EQ(position(1), Vector3::ZERO);
    // A reference to a pose the list lacks is skipped.
    k2->addPoseReference(7, 1.0f);
    EXPECT_NO_THROW(anim.applyToVertexData(&data, 0.25f, 1.0f, &poses));
}

TEST_F(VertexAnimationTest, HardwarePosesBindAsManyAsThereAreElements) {
    PoseList poses;
    std::unique_ptr<Pose> a(new Pose(0, "a")), b(new Pose(0, "b"));
    a->addVertex(1, Vector3(1, 2, 3));
    b->addVertex(0, Vector3(4, 5, 6));
    poses = {a.get(), b.get()};
    // Room for one pose only, while the key frame below references two.
    data.allocateHardwareAnimationElements(1);
    ASSERT_EQ(data.hwAnimationDataList.size(), 1u);

    Animation anim("hw", 1);
    VertexAnimationTrack* track = anim.createVertexTrack(0, &data, VERTEX_ANIM_POSE);
    track->setTargetMode(VertexAnimationTrack::TARGET_HARDWARE);
    VertexPoseKeyFrame* k = track->createVertexPoseKeyFrame(0);
    k->addPoseReference(0, 0.75f);
    k->addPoseReference(1, 1.0f);
    anim.applyToVertexData(&data, 0, 1, &poses);
    // The count covers both references although one element was allocated, so the checks below
    // index element 0 only.
    EXPECT_EQ(data.hwAnimDataItemsUsed, 2u);
    EXPECT_FLOAT_EQ(data.hwAnimationDataList[0].parametric, 0.75f);
    const HardwareVertexBufferSharedPtr& bound = data.vertexBufferBinding->getBuffer(data.hwAnimationDataList[0].targetBufferIndex);
    // The offsets are stored unscaled, with zeros for vertices the pose does not move. The
    // influence of 0.75 travels separately in parametric.
    EXPECT_EQ(contents(bound), (std::vector<float>{0, 0, 0, 1, 2, 3, 0, 0, 0}));
}

} // namespace
