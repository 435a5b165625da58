// Skeleton loading against a memcpy of the file, software skinning of 1,000,000 vertices against
// a memcpy moving the same bytes per vertex, and posing 100 bones with three blended animations.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>
#include <vector>

#include "ZorvAnimation.h"
#include "ZorvAnimationState.h"
#include "ZorvBone.h"
#include "ZorvDataStream.h"
#include "ZorvDefaultHardwareBufferManager.h"
#include "ZorvLogManager.h"
#include "ZorvMatrix4.h"
#include "ZorvMesh.h"
#include "ZorvOptimisedUtil.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvSkeleton.h"
#include "ZorvSkeletonManager.h"
#include "ZorvSkeletonSerializer.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;

namespace {

// Has to stay at or below 256: bone numbers are stored as single bytes in the blend indices, and
// the plain skinning loop uses a table of 256 matrix pointers.
const unsigned short BONES = 100;
const size_t KEYS = 200;
const size_t SKIN_VERTICES = 1000000;
/// Read: position and normal (24), indices (4), four weights (16); written: position and normal (24).
const size_t SKIN_BYTES_PER_VERTEX = 68;

// Members are destroyed in reverse order, so the skeleton pointer goes before its manager and the
// log manager goes last. The constructor creates the managers in the same order as they are
// declared.
struct Fixture {
    LogManager logs;
    std::unique_ptr<ResourceGroupManager> groups;
    std::unique_ptr<DefaultHardwareBufferManager> buffers;
    std::unique_ptr<SkeletonManager> skeletons;
    SkeletonPtr skeleton;
    std::vector<unsigned char> file;

    Fixture() {
        logs.createLog("animation-bench.log", true, false, true)->setLogDetail(LL_LOW);
        groups.reset(new ResourceGroupManager());
        buffers.reset(new DefaultHardwareBufferManager());
        skeletons.reset(new SkeletonManager());
        // A chain of bones, three animations of 200 keys each moving every bone.
        skeleton = skeletons->create("bench.skeleton", "General").staticCast<Skeleton>();
        // The root stays at its default position. Each later bone sits 0.1 above its parent, so
        // b99 ends up 9.9 above b0.
        Bone* parent = skeleton->createBone("b0", 0);
        for (unsigned short h = 1; h < BONES; ++h) {
            Bone* b = skeleton->createBone("b" + std::to_string(h), h);
            b->setPosition(0, 0.1f, 0);
            parent->addChild(b);
            parent = b;
        }
        // Taken once the whole chain is placed and linked; an earlier call would miss the offsets
        // of the bones created after it.
        skeleton->setBindingPose();
        for (int a = 0; a < 3; ++a) {
            Animation* anim = skeleton->createAnimation("anim" + std::to_string(a), 10);
            for (unsigned short h = 0; h < BONES; ++h) {
                NodeAnimationTrack* t = anim->createNodeTrack(h, skeleton->getBone(h));
                for (size_t k = 0; k < KEYS; ++k) {
                    // Keys are 10 / 200 = 0.05 apart: key 0 is at 0, key 100 at 5 and key 199 at
                    // 9.95, just short of the animation's length.
                    TransformKeyFrame* kf = t->createNodeKeyFrame(static_cast<Real>(k) * 10 / KEYS);
                    // Adding the animation's number shifts each one by 0.01 radian, so the three
                    // blended inputs differ: at key 100 they hold 1.00, 1.01 and 1.02.
                    kf->setRotation(Quaternion(Radian(0.01f * static_cast<Real>(k + a)), Vector3::UNIT_Z));
                    kf->setTranslate(Vector3(0.001f * static_cast<Real>(k), 0, 0));
                }
            }
        }
        // The process id keeps two runs at the same time from writing to one file. The file only
        // exists to obtain the serialised bytes, which stay in memory afterwards.
        const std::string path = "/tmp/zorv-animation-bench-" + std::to_string(::getpid()) + ".skeleton";
        SkeletonSerializer().exportSkeleton(skeleton.get(), path);
        std::ifstream in(path, std::ios::binary);
        // Stream buffer iterators take the raw bytes; formatted extraction would skip those that
        // look like white space.
        file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ::unlink(path.c_str());
    }
};

// Built on the first call, which each benchmark makes before its timed loop, so the set-up is not
// measured. Later calls share the same skeleton and file bytes.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_SkeletonImport(benchmark::State& state) {
    Fixture& f = fixture();
    int n = 0;
    for (auto _ : state) {
        // The counter restarts at 0 whenever the library calls this function again, so the names
        // are free only because every iteration removes its skeleton at the end.
        SkeletonPtr s = f.skeletons->create("import" + std::to_string(n++), "General").staticCast<Skeleton>();
        MemoryDataStream* m = new MemoryDataStream(f.file.size(), true, false);
        // Every import gets a new stream with its own copy of the file, so the measured time
        // includes one allocation and one copy besides the parsing.
        std::memcpy(m->getPtr(), f.file.data(), f.file.size());
        DataStreamPtr stream(m);
        SkeletonSerializer().importSkeleton(stream, s.get());
        benchmark::DoNotOptimize(s->getNumBones());
        f.skeletons->remove(s->getName());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.file.size()));
}
BENCHMARK(BM_SkeletonImport)->Unit(benchmark::kMillisecond);

void BM_SkeletonFileMemcpy(benchmark::State& state) {
    Fixture& f = fixture();
    // Filling the vector touches its pages before timing starts, so the loop measures copying and
    // not first-time page mapping.
    std::vector<unsigned char> dst(f.file.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), f.file.data(), f.file.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.file.size()));
}
BENCHMARK(BM_SkeletonFileMemcpy)->Unit(benchmark::kMillisecond);

void BM_AnimationUpdate100Bones3Blended(benchmark::State& state) {
    Fixture& f = fixture();
    AnimationStateSet set;
    // Has to come first: the states looked up by name below are the ones this call makes from the
    // skeleton's animations.
    f.skeleton->_initAnimationState(&set);
    for (int a = 0; a < 3; ++a) {
        AnimationState* s = set.getAnimationState("anim" + std::to_string(a));
        s->setEnabled(true);
        // With all three enabled and a track per bone in each, every pose has 3 * 100 = 300 tracks
        // to blend.
        s->setWeight(0.5f);
    }
    std::vector<Matrix4> matrices(BONES);
    Real t = 0;
    for (auto _ : state) {
        // The step is smaller than the 0.05 between keys and no divisor of it, so times mostly
        // fall between two keys and need interpolation. t is not reset and passes the animation
        // length of 10 after about 730 iterations.
        t += 0.0137f;
        for (auto& s : set.getEnabledAnimationStates()) s->setTimePosition(t);
        // The pose must be applied before the matrices are fetched. The fetch fills one matrix per
        // bone, which is why the vector holds BONES entries.
        f.skeleton->setAnimationState(set);
        f.skeleton->_getBoneMatrices(matrices.data());
        benchmark::DoNotOptimize(matrices.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnimationUpdate100Bones3Blended)->Unit(benchmark::kMicrosecond);

// blend holds pointers into bones, so bones must not be resized after construction, and a copy of
// this struct would still point into the original. It is therefore only handed out by reference.
struct SkinData {
    VertexData src, dst;
    std::vector<Matrix4> bones;
    std::vector<const Matrix4*> blend;
    SkinData() {
        src.vertexCount = dst.vertexCount = SKIN_VERTICES;
        src.vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
        src.vertexDeclaration->addElement(0, 12, VET_FLOAT3, SEM_NORMAL);
        // Source 1 is 20 bytes per vertex: four index bytes, then four float weights from offset
        // 4. The buffer strides and the byte offsets used to fill it below must agree with these
        // elements.
        src.vertexDeclaration->addElement(1, 0, VET_UBYTE4, SEM_BLEND_INDICES);
        src.vertexDeclaration->addElement(1, 4, VET_FLOAT4, SEM_BLEND_WEIGHTS);
        dst.vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
        dst.vertexDeclaration->addElement(0, 12, VET_FLOAT3, SEM_NORMAL);
        HardwareBufferManager& hbm = HardwareBufferManager::getSingleton();
        HardwareVertexBufferSharedPtr pos = hbm.createVertexBuffer(24, SKIN_VERTICES, HardwareBuffer::USAGE_STATIC);
        HardwareVertexBufferSharedPtr bw = hbm.createVertexBuffer(20, SKIN_VERTICES, HardwareBuffer::USAGE_STATIC);
        HardwareVertexBufferSharedPtr out = hbm.createVertexBuffer(24, SKIN_VERTICES, HardwareBuffer::USAGE_DYNAMIC);
        std::vector<float> p(SKIN_VERTICES * 6);
        // 1013 has no common factor with the 6 floats of a vertex, so vertices do not soon repeat:
        // vertex 0 starts at 0, and vertex 169, at float 1014, starts at 0.001. The normals are
        // not unit length.
        for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<float>(i % 1013) * 0.001f;
        pos->writeData(0, p.size() * 4, p.data(), true);
        std::vector<unsigned char> b(SKIN_VERTICES * 20);
        for (size_t v = 0; v < SKIN_VERTICES; ++v) {
            // The offsets 0, 1, 7 and 31 give four different bones per vertex, wrapping at the end
            // of the chain: vertex 99 uses bones 99, 0, 6 and 30. Neighbouring vertices use
            // different sets, so the matrices change at every vertex.
            unsigned char idx[4] = {static_cast<unsigned char>(v % BONES), static_cast<unsigned char>((v + 1) % BONES),
                                    static_cast<unsigned char>((v + 7) % BONES), static_cast<unsigned char>((v + 31) % BONES)};
            // The weights add up to 1, and none is zero, so no influence can be left out.
            const float w[4] = {0.4f, 0.3f, 0.2f, 0.1f};
            std::memcpy(&b[v * 20], idx, 4);
            std::memcpy(&b[v * 20 + 4], w, 16);
        }
        bw->writeData(0, b.size(), b.data(), true);
        src.vertexBufferBinding->setBinding(0, pos);
        src.vertexBufferBinding->setBinding(1, bw);
        dst.vertexBufferBinding->setBinding(0, out);
        bones.resize(BONES);
        fixture().skeleton->_getBoneMatrices(bones.data());
        for (const Matrix4& m : bones) blend.push_back(&m);
    }
};

// Because the fixture is complete before this static is built, it is also destroyed after it, and
// the vertex buffers are released while their manager still exists.
SkinData& skinData() {
    fixture(); // the buffer manager first
    static SkinData d;
    return d;
}

void BM_SoftwareSkinning4WeightsNormals(benchmark::State& state) {
    SkinData& d = skinData();
    for (auto _ : state) {
        Mesh::softwareVertexBlend(&d.src, &d.dst, d.blend.data(), d.blend.size(), true);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * SKIN_VERTICES));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SKIN_VERTICES * SKIN_BYTES_PER_VERTEX));
}
BENCHMARK(BM_SoftwareSkinning4WeightsNormals)->Unit(benchmark::kMillisecond);

void BM_SoftwareSkinningPlainLoop(benchmark::State& state) {
    SkinData& d = skinData();
    // The vertices are copied out of the hardware buffers once, before timing, so the loop works
    // on plain memory with no buffer locking.
    std::vector<unsigned char> src(SKIN_VERTICES * 24), bw(SKIN_VERTICES * 20), out(SKIN_VERTICES * 24);
    d.src.vertexBufferBinding->getBuffer(0)->readData(0, src.size(), src.data());
    d.src.vertexBufferBinding->getBuffer(1)->readData(0, bw.size(), bw.data());
    OptimisedUtil* plain = OptimisedUtil::getGeneralImplementation();
    const Matrix4* matrices[256];
    // An index byte can hold 0 to 255, so entries 100 to 255 point at the identity matrix and
    // every possible index finds a valid pointer.
    for (size_t i = 0; i < 256; ++i) matrices[i] = i < d.blend.size() ? d.blend[i] : &Matrix4::IDENTITY;
    for (auto _ : state) {
        const float* s = reinterpret_cast<const float*>(src.data());
        float* o = reinterpret_cast<float*>(out.data());
        // Positions and normals share one 24-byte vertex, with normals three floats in. Weights
        // and indices share a 20-byte one, with weights after the four index bytes. Hence four
        // strides of 24 and two of 20, followed by the four weights per vertex.
        plain->softwareVertexSkinning(s, o, s + 3, o + 3, reinterpret_cast<const float*>(bw.data() + 4), bw.data(),
                                      matrices, 24, 24, 24, 24, 20, 20, 4, SKIN_VERTICES);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * SKIN_VERTICES));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SKIN_VERTICES * SKIN_BYTES_PER_VERTEX));
}
BENCHMARK(BM_SoftwareSkinningPlainLoop)->Unit(benchmark::kMillisecond);

// The bandwidth bound: a memcpy reads and writes each byte, so 34 copied bytes move 68.
void BM_SkinningBandwidthMemcpy(benchmark::State& state) {
    // 1,000,000 * 68 / 2 gives 34,000,000 bytes to copy. Both vectors are filled here, so their
    // pages are mapped before timing.
    std::vector<unsigned char> a(SKIN_VERTICES * SKIN_BYTES_PER_VERTEX / 2, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * SKIN_VERTICES));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SKIN_VERTICES * SKIN_BYTES_PER_VERTEX));
}
BENCHMARK(BM_SkinningBandwidthMemcpy)->Unit(benchmark::kMillisecond);

} // namespace
