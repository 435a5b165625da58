/*
 * Sets up the managers a mesh depends on, fills a mesh with fixed contents and turns results back
 * into plain bytes and numbers that can be compared. A MeshEnvironment has to exist first, because
 * the buffer helpers reach the buffer manager through its singleton. From there a filled mesh can
 * go through exportBytes to a string and through memoryStream back to something readable, while
 * bufferBytes and indices look inside buffers. The environment's flag swaps in buffers whose
 * discard locks never expose the real memory, so code that reads from such a lock, or leaves gaps
 * in it, gives visibly wrong data.
 */
#include "MeshTestSupport.h"

#include "ZorvAnimation.h"
#include "ZorvEdgeListBuilder.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvMeshSerializer.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;

namespace ZorvTest {

namespace {
/// Hands out a garbage-filled block for discard locks and copies it into the buffer at unlock.
template <class Base> class WriteOnlyDiscard : public Base {
public:
    using Base::Base;
    using HardwareBuffer::lock;
    // The base lock is taken even for a discard, so the base class still tracks the locked state;
    // only its pointer is withheld. Other lock modes get the real memory and leave the scratch
    // flag unset, which makes the matching unlock a plain one.
    void* lock(size_t offset, size_t length, HardwareBuffer::LockOptions options) override {
        void* real = Base::lock(offset, length, options);
        if (options != HardwareBuffer::LOCK_DISCARD) return real;
        mScratch.assign(length, 0xCD);
        mScratchAt = offset;
        mScratchActive = true;
        return mScratch.data();
    }
    // Releases the base lock before writing, then copies exactly the locked range. Bytes the
    // caller did not write arrive in the buffer as 0xCD, and bytes outside the range are not part
    // of the copy.
    void unlock() override {
        if (mScratchActive) {
            mScratchActive = false;
            Base::unlock();
            Base::writeData(mScratchAt, mScratch.size(), mScratch.data());
            return;
        }
        Base::unlock();
    }

private:
    // Backs the pointer handed out by a discard lock. The next discard lock refills it and may
    // reallocate, so a caller must not keep the pointer after unlocking.
    std::vector<unsigned char> mScratch;
    size_t mScratchAt = 0;
    bool mScratchActive = false;
};

class WriteOnlyDiscardManager : public DefaultHardwareBufferManagerBase {
public:
    // The final flag is ignored. Each buffer is registered by raw pointer before it is returned,
    // as the index variant below does too.
    HardwareVertexBufferSharedPtr createVertexBuffer(size_t vertexSize, size_t numVerts, HardwareBuffer::Usage usage,
                                                     bool) override {
        HardwareVertexBufferSharedPtr vb(
            new WriteOnlyDiscard<DefaultHardwareVertexBuffer>(this, vertexSize, numVerts, usage));
        registerVertexBuffer(vb.get());
        return vb;
    }
    HardwareIndexBufferSharedPtr createIndexBuffer(HardwareIndexBuffer::IndexType itype, size_t numIndexes,
                                                   HardwareBuffer::Usage usage, bool) override {
        HardwareIndexBufferSharedPtr ib(
            new WriteOnlyDiscard<DefaultHardwareIndexBuffer>(this, itype, numIndexes, usage));
        registerIndexBuffer(ib.get());
        return ib;
    }
};
} // namespace

// Logging comes first so that the listener can capture what the later managers report.
MeshEnvironment::MeshEnvironment(bool writeOnlyDiscardLocks) {
    logs.reset(new LogManager());
    log = logs->createLog("mesh-test.log", true, false, true);
    log->setLogDetail(LL_BOREME);
    log->addListener(&listener);
    archives.reset(new ArchiveManager());
    groups.reset(new ResourceGroupManager());
    archives->addArchiveFactory(&fsFactory);
    if (writeOnlyDiscardLocks) {
        bufferImpl.reset(new WriteOnlyDiscardManager());
    } else {
        bufferImpl.reset(new DefaultHardwareBufferManagerBase());
    }
    // Receives a raw pointer to the implementation, so bufferImpl has to be created before this
    // and destroyed after it.
    buffers.reset(new HardwareBufferManager(bufferImpl.get()));
    lodStrategies.reset(new LodStrategyManager());
    meshes.reset(new MeshManager());
}

// Meshes go first because they hold buffers, and the buffer manager goes before the implementation
// it points to. The log manager is not reset here: it is destroyed with the members after this
// body, so the log is still alive when the listener is detached.
MeshEnvironment::~MeshEnvironment() {
    meshes.reset();
    lodStrategies.reset();
    buffers.reset();
    bufferImpl.reset();
    archives.reset();
    groups.reset();
    log->removeListener(&listener);
}

namespace {
HardwareVertexBufferSharedPtr makeBuffer(size_t vertexSize, size_t count, const std::vector<unsigned char>& bytes) {
    HardwareVertexBufferSharedPtr buf = HardwareBufferManager::getSingleton().createVertexBuffer(
        vertexSize, count, HardwareBuffer::USAGE_STATIC_WRITE_ONLY, true);
    buf->writeData(0, bytes.size(), bytes.data(), true);
    return buf;
}

// Narrows by copying the first two bytes of each value, which on a little-endian host are the low
// half: 258 becomes 02 01. Values for 16-bit indices must therefore stay below 65536.
HardwareIndexBufferSharedPtr makeIndices(bool idx32, const std::vector<uint32>& values) {
    HardwareIndexBufferSharedPtr buf = HardwareBufferManager::getSingleton().createIndexBuffer(
        idx32 ? HardwareIndexBuffer::INDEX_32BIT : HardwareIndexBuffer::INDEX_16BIT, values.size(),
        HardwareBuffer::USAGE_STATIC_WRITE_ONLY, true);
    std::vector<unsigned char> bytes;
    for (uint32 v : values) {
        unsigned char b[4];
        std::memcpy(b, &v, 4);
        bytes.insert(bytes.end(), b, b + (idx32 ? 4 : 2));
    }
    buf->writeData(0, bytes.size(), bytes.data(), true);
    return buf;
}

/// Distinct, non-symmetric bytes, so a wrong flip or offset shows.
std::vector<unsigned char> pattern(size_t n, unsigned seed) {
    // As 37 is odd, the sequence repeats only after 256 bytes. Seed 1 starts 12, 49, 86 and seed 2
    // starts at 23, so buffers with different seeds can be told apart.
    std::vector<unsigned char> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>((i * 37 + seed * 11 + 1) & 0xFF);
    return v;
}
} // namespace

// Needs a live MeshEnvironment and at least four shared vertices, since the indices and the first
// pose refer to vertices up to 3.
void fillSampleMesh(Mesh* mesh, size_t sharedVertices) {
    // Shared: position float3, colour ARGB, ubyte4 in source 0; short2 in source 1.
    mesh->sharedVertexData = new VertexData();
    VertexData* vd = mesh->sharedVertexData;
    vd->vertexCount = sharedVertices;
    vd->vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
    vd->vertexDeclaration->addElement(0, 12, VET_COLOUR_ARGB, SEM_DIFFUSE);
    vd->vertexDeclaration->addElement(0, 16, VET_UBYTE4, SEM_BLEND_INDICES);
    vd->vertexDeclaration->addElement(1, 0, VET_SHORT2, SEM_TEXTURE_COORDINATES);
    // The strides follow from the declaration: 12 + 4 + 4 = 20 bytes in source 0, and two shorts,
    // 4 bytes, in source 1.
    vd->vertexBufferBinding->setBinding(0, makeBuffer(20, sharedVertices, pattern(20 * sharedVertices, 1)));
    vd->vertexBufferBinding->setBinding(1, makeBuffer(4, sharedVertices, pattern(4 * sharedVertices, 2)));

    SubMesh* a = mesh->createSubMesh("body");
    a->setMaterialName("Rock");
    a->addTextureAlias("diffuse", "rock.png");
    // Triangles 0,1,2 and 0,2,3 meet along the edge between vertices 0 and 2. The edge list
    // further down describes these same triangles, so the two must change together.
    a->indexData->indexBuffer = makeIndices(false, {0, 1, 2, 0, 2, 3});
    a->indexData->indexCount = 6;

    SubMesh* b = mesh->createSubMesh();
    b->setMaterialName("Metal");
    b->useSharedVertices = false;
    b->operationType = RenderOperation::OP_TRIANGLE_STRIP;
    b->vertexData = new VertexData();
    b->vertexData->vertexCount = 3;
    b->vertexData->vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
    b->vertexData->vertexDeclaration->addElement(0, 12, VET_FLOAT2, SEM_TEXTURE_COORDINATES);
    b->vertexData->vertexBufferBinding->setBinding(0, makeBuffer(20, 3, pattern(60, 3)));
    b->indexData->indexBuffer = makeIndices(true, {2, 1, 0});
    b->indexData->indexCount = 3;
    b->addBoneAssignment({1, 7, 0.5f});
    b->addBoneAssignment({2, 3, 1.0f});
    b->extremityPoints = {Vector3(1, 2, 3), Vector3(-4, 5, -6)};

    mesh->setSkeletonName("rig.skeleton");
    mesh->addBoneAssignment({0, 12, 0.25f});

    // Two levels are declared before anything is stored at level 1. Level 0 is the full mesh.
    mesh->_setLodInfo(2, false);
    MeshLodUsage usage;
    usage.userValue = 250;
    mesh->_setLodUsage(1, usage);
    IndexData* lodA = new IndexData();
    lodA->indexBuffer = makeIndices(false, {0, 1, 2});
    lodA->indexCount = 3;
    mesh->_setSubMeshLodFaceList(0, 1, lodA);
    mesh->_setSubMeshLodFaceList(1, 1, new IndexData()); // a level with no indices for this sub-mesh

    mesh->_setBounds(AxisAlignedBox(-1, -2, -3, 4, 5, 6), false);
    mesh->_setBoundingSphereRadius(9);

    // Target 0 means the shared vertices and target n + 1 means sub-mesh n, so 2 is the second
    // sub-mesh. The animation tracks below number their targets the same way.
    Pose* smile = mesh->createPose(0, "smile");
    smile->addVertex(1, Vector3(1, 2, 3));
    smile->addVertex(3, Vector3(0, 0.5f, 0));
    Pose* frown = mesh->createPose(2, "frown");
    frown->addVertex(0, Vector3(0, -1, 0));

    Animation* talk = mesh->createAnimation("talk", 2);
    VertexAnimationTrack* poses = talk->createVertexTrack(0, mesh->sharedVertexData, VERTEX_ANIM_POSE);
    poses->createVertexPoseKeyFrame(0)->addPoseReference(0, 1.0f);
    VertexPoseKeyFrame* k1 = poses->createVertexPoseKeyFrame(1);
    k1->addPoseReference(0, 0.5f);
    k1->addPoseReference(1, 0.25f);
    VertexAnimationTrack* morph = talk->createVertexTrack(2, b->vertexData, VERTEX_ANIM_MORPH);
    for (float t : {0.0f, 1.5f}) {
        std::vector<float> positions;
        // Nine floats make three float3 positions, matching the sub-mesh's three vertices and the
        // stride of 12. The key at 0 holds 0 to 8, the key at 1.5 holds 1.5 to 9.5.
        for (int i = 0; i < 9; ++i) positions.push_back(t + static_cast<float>(i));
        std::vector<unsigned char> bytes(positions.size() * 4);
        std::memcpy(bytes.data(), positions.data(), bytes.size());
        morph->createVertexMorphKeyFrame(t)->setVertexBuffer(makeBuffer(12, 3, bytes));
    }

    // Level 0: two triangles of the shared data sharing an edge, one of sub-mesh 1's data.
    EdgeData* edges = new EdgeData();
    EdgeData::Triangle t0, t1, t2;
    t0.vertIndex[0] = 0, t0.vertIndex[1] = 1, t0.vertIndex[2] = 2;
    t0.sharedVertIndex[0] = 0, t0.sharedVertIndex[1] = 1, t0.sharedVertIndex[2] = 2;
    t1.vertIndex[0] = 0, t1.vertIndex[1] = 2, t1.vertIndex[2] = 3;
    t1.sharedVertIndex[0] = 0, t1.sharedVertIndex[1] = 2, t1.sharedVertIndex[2] = 3;
    t2.indexSet = 1, t2.vertexSet = 1;
    t2.vertIndex[0] = 2, t2.vertIndex[1] = 1, t2.vertIndex[2] = 0;
    t2.sharedVertIndex[0] = 4, t2.sharedVertIndex[1] = 5, t2.sharedVertIndex[2] = 6;
    edges->triangles = {t0, t1, t2};
    // Normals and light facings run parallel to the triangles, so each needs three entries.
    edges->triangleFaceNormals = {Vector4(0, 0, 1, -1), Vector4(0, 0, 2, 0), Vector4(1, 0, 0, 3)};
    edges->triangleLightFacings.resize(3);
    EdgeData::EdgeGroup g0, g1;
    // A group covers a contiguous run of triangles: this one has 0 and 1, the next starts at 2.
    g0.vertexSet = 0, g0.vertexData = mesh->sharedVertexData, g0.triStart = 0, g0.triCount = 2;
    EdgeData::Edge shared, open;
    shared.triIndex[0] = 0, shared.triIndex[1] = 1, shared.degenerate = false;
    shared.vertIndex[0] = 2, shared.vertIndex[1] = 0, shared.sharedVertIndex[0] = 2, shared.sharedVertIndex[1] = 0;
    open.triIndex[0] = 0, open.vertIndex[0] = 0, open.vertIndex[1] = 1, open.sharedVertIndex[1] = 1;
    g0.edges = {shared, open};
    g1.vertexSet = 1, g1.vertexData = b->vertexData, g1.triStart = 2, g1.triCount = 1;
    open.triIndex[0] = 2, open.vertIndex[0] = 2, open.sharedVertIndex[0] = 4;
    g1.edges = {open};
    edges->edgeGroups = {g0, g1};
    mesh->_setEdgeList(0, edges);
    mesh->_setEdgeList(1, new EdgeData()); // a level without triangles
}

// The file name is fixed, so a second export to the same directory replaces the first file; the
// returned string stays valid.
std::string exportBytes(const Mesh* mesh, const TempDir& dir, Serializer::Endian endian) {
    MeshSerializer ser;
    const std::string path = dir.file("out.mesh");
    ser.exportMesh(mesh, path, endian);
    return readFile(path);
}

DataStreamPtr memoryStream(const std::string& bytes) {
    MemoryDataStream* s = new MemoryDataStream(bytes.size(), true, false);
    if (!bytes.empty()) std::memcpy(s->getPtr(), bytes.data(), bytes.size());
    return DataStreamPtr(s);
}

std::string bufferBytes(const HardwareVertexBufferSharedPtr& buf) {
    std::string out(buf->getSizeInBytes(), '\0');
    buf->readData(0, out.size(), &out[0]);
    return out;
}

// Null data or a missing buffer gives an empty list, which covers a level without indices.
// Otherwise indexCount entries are read from the start of the buffer, each copied into a zeroed
// value so that a 16-bit index leaves the upper half clear.
std::vector<uint32> indices(const IndexData* data) {
    std::vector<uint32> out;
    if (!data || data->indexBuffer.isNull()) return out;
    std::vector<unsigned char> raw(data->indexBuffer->getSizeInBytes());
    data->indexBuffer->readData(0, raw.size(), raw.data());
    const size_t k = data->indexBuffer->getIndexSize();
    for (size_t i = 0; i < data->indexCount; ++i) {
        uint32 v = 0;
        std::memcpy(&v, raw.data() + i * k, k);
        out.push_back(v);
    }
    return out;
}

} // namespace ZorvTest
