// Software skinning: a two-bone bend against positions worked out by hand, and the vectorised
// loop against the plain one on random data.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "AnimationTestSupport.h"
#include "ZorvAnimation.h"
#include "ZorvAnimationState.h"
#include "ZorvBone.h"
#include "ZorvMatrix4.h"
#include "ZorvMesh.h"
#include "ZorvOptimisedUtil.h"
#include "ZorvSkeleton.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;
using namespace ZorvTest;

namespace {

// Packs floats into a vertex buffer; vertexSize is in bytes. The vertex count is derived from the
// data, so 18 floats at 24 bytes give 18 * 4 / 24 = 3. The data must consist of whole vertices,
// because the division rounds down while all the floats are written.
HardwareVertexBufferSharedPtr floatBuffer(size_t vertexSize, const std::vector<float>& f) {
    HardwareVertexBufferSharedPtr b = HardwareBufferManager::getSingleton().createVertexBuffer(
        vertexSize, f.size() * 4 / vertexSize, HardwareBuffer::USAGE_STATIC, false);
    b->writeData(0, f.size() * 4, f.data(), true);
    return b;
}

// Bends the lower of two bones by 90 degrees and skins three vertices: one on each bone and one
// shared equally. The path runs from animation state to bone matrices to blended buffer, so an
// error in any of these steps shows in the output.
TEST(SkinningTest, TwoBoneBendMatchesHandWorkedPositions) {
    SkeletonEnvironment env;
    SkeletonPtr s = env.skeletons->create("bend", "General").staticCast<Skeleton>();
    Bone* upper = s->createBone("upper", 0);
    Bone* lower = upper->createChild(1, Vector3(0, 1, 0));
    s->setBindingPose();
    TransformKeyFrame* k = s->createAnimation("bend", 1)->createNodeTrack(1, lower)->createNodeKeyFrame(0);
    k->setRotation(Quaternion(Radian(Math::HALF_PI), Vector3::UNIT_Z));
    AnimationStateSet set;
    s->_initAnimationState(&set);
    set.getAnimationState("bend")->setEnabled(true);
    s->setAnimationState(set);
    Matrix4 bones[2];
    s->_getBoneMatrices(bones);

    // Source: position + normal interleaved, blend data in a second buffer (indices then 2 weights).
    VertexData src;
    src.vertexCount = 3;
    src.vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
    src.vertexDeclaration->addElement(0, 12, VET_FLOAT3, SEM_NORMAL);
    src.vertexDeclaration->addElement(1, 0, VET_UBYTE4, SEM_BLEND_INDICES);
    src.vertexDeclaration->addElement(1, 4, VET_FLOAT2, SEM_BLEND_WEIGHTS);
    src.vertexBufferBinding->setBinding(0, floatBuffer(24, {0, 0.5f, 0, 1, 0, 0,  // on the upper bone
                                                            0, 2, 0, 1, 0, 0,     // on the lower bone
                                                            0, 1.5f, 0, 1, 0, 0}));  // half and half
    // Three vertices of 12 bytes, that is three float slots each: four index bytes in the first
    // slot and two weights after it.
    std::vector<float> blend(9);
    const unsigned char idx[3][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}};
    const float w[3][2] = {{1, 0}, {1, 0}, {0.5f, 0.5f}};
    for (int v = 0; v < 3; ++v) {
        // Copies the raw bytes into the slot. Assigning them as a number would convert them and
        // lose the four separate indices.
        std::memcpy(&blend[v * 3], idx[v], 4);
        blend[v * 3 + 1] = w[v][0];
        blend[v * 3 + 2] = w[v][1];
    }
    src.vertexBufferBinding->setBinding(1, floatBuffer(12, blend));
    VertexData dst;
    dst.vertexCount = 3;
    dst.vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
    dst.vertexDeclaration->addElement(0, 12, VET_FLOAT3, SEM_NORMAL);
    // Filled with 9, a value that none of the expected results has, so a float the blend fails to
    // write is noticed.
    dst.vertexBufferBinding->setBinding(0, floatBuffer(24, std::vector<float>(18, 9.0f)));

    const Matrix4* blendMatrices[2];
    // Turns the index map into pointers to the matrices the vertices refer to. They point into
    // bones, which has to stay alive and unchanged until the blend is done.
    Mesh::prepareMatricesForVertexBlend(blendMatrices, bones, 2, Mesh::IndexMap{0, 1});
    Mesh::softwareVertexBlend(&src, &dst, blendMatrices, 2, true);
    std::vector<float> out(18);
    dst.vertexBufferBinding->getBuffer(0)->readData(0, out.size() * 4, out.data());
    // The second vertex is 1 above the elbow and turns to 1 left of it: (-1, 1, 0). For the third,
    // the upper bone gives (0, 1.5, 0) and the lower (-0.5, 1, 0), whose mean is (-0.25, 1.25, 0).
    // Its mean normal (0.5, 0.5, 0) is brought back to unit length.
    const float expected[18] = {0, 0.5f, 0, 1, 0, 0,         // the upper bone does not move
                                -1, 1, 0, 0, 1, 0,           // turned 90 degrees about the elbow at (0, 1, 0)
                                -0.25f, 1.25f, 0, 0.70710678f, 0.70710678f, 0};  // halfway between both
    for (int i = 0; i < 18; ++i) EXPECT_NEAR(out[i], expected[i], 1e-5f) << i;
}

TEST(SkinningTest, VectorisedLoopMatchesThePlainOne) {
    OptimisedUtil* sse = OptimisedUtil::getSSEImplementation();
    if (!sse) GTEST_SKIP() << "no vectorised implementation in this build";
    OptimisedUtil* plain = OptimisedUtil::getGeneralImplementation();
    // A fixed seed repeats the same data on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-2, 2);
    std::vector<Matrix4> matrices(8);
    for (Matrix4& m : matrices) {
        Quaternion q(u(rng), u(rng), u(rng), u(rng));
        q.normalise();
        m.makeTransform(Vector3(u(rng), u(rng), u(rng)), Vector3(1 + u(rng) * 0.1f, 1, 1), q);
    }
    const Matrix4* ptrs[8];
    for (int i = 0; i < 8; ++i) ptrs[i] = &matrices[i];
    for (size_t weights = 1; weights <= 4; ++weights) {
        // 37 is not a multiple of 4, so a loop that works in groups of four has one vertex left
        // over to handle.
        const size_t n = 37;
        std::vector<float> pos(n * 6), w(n * weights);
        std::vector<unsigned char> idx(n * 4);
        for (float& f : pos) f = u(rng);
        for (size_t v = 0; v < n; ++v) {
            float sum = 0;
            // The added 0.01 on the first weight keeps the sum above zero, so the division on the
            // next line is valid.
            for (size_t j = 0; j < weights; ++j) sum += (w[v * weights + j] = std::fabs(u(rng)) + (j == 2 ? 0 : 0.01f));
            for (size_t j = 0; j < weights; ++j) w[v * weights + j] /= sum;
            if (v % 5 == 0 && weights > 1) w[v * weights + 1] = 0; // a zero weight is skipped
            // Taken modulo 8 to stay within the eight matrix pointers. All four bytes are filled
            // even when fewer weights are in use.
            for (size_t j = 0; j < 4; ++j) idx[v * 4 + j] = static_cast<unsigned char>(rng() % 8);
        }
        std::vector<float> a(n * 6), b(n * 6);
        // Positions and normals share a buffer, the normals starting three floats in, hence the
        // common stride of 24 bytes. Weights are packed tightly, so their stride grows with the
        // count.
        plain->softwareVertexSkinning(pos.data(), a.data(), pos.data() + 3, a.data() + 3, w.data(), idx.data(), ptrs, 24,
                                      24, 24, 24, weights * 4, 4, weights, n);
        sse->softwareVertexSkinning(pos.data(), b.data(), pos.data() + 3, b.data() + 3, w.data(), idx.data(), ptrs, 24,
                                    24, 24, 24, weights * 4, 4, weights, n);
        for (size_t i = 0; i < a.size(); ++i) {
            // The tolerance grows with the value above 1 and stays at 1e-5 below it, since float
            // rounding error scales with magnitude.
            EXPECT_NEAR(a[i], b[i], 1e-5f * std::max(1.0f, std::fabs(a[i]))) << weights << " weights, float " << i;
        }
    }
    std::vector<float> p1(30), p2(30), r1(30), r2(30);
    for (size_t i = 0; i < 30; ++i) p1[i] = u(rng), p2[i] = u(rng);
    // Ten vertices of three packed floats, matching the 30 floats in each array.
    plain->softwareVertexMorph(0.3f, p1.data(), p2.data(), r1.data(), 10);
    sse->softwareVertexMorph(0.3f, p1.data(), p2.data(), r2.data(), 10);
    for (size_t i = 0; i < 30; ++i) EXPECT_NEAR(r1[i], r2[i], 1e-6f);
}

} // namespace
