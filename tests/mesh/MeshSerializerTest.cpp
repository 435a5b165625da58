// The mesh file: round trips, byte order, older versions and malformed files made from one valid file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "MeshTestSupport.h"
#include "ZorvAnimation.h"
#include "ZorvDataStream.h"
#include "ZorvEdgeListBuilder.h"
#include "ZorvException.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvMeshFileFormat.h"
#include "ZorvMeshSerializer.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;
using namespace ZorvTest;

namespace {

// Meshes are written to the temporary directory, brought back as strings and read from memory, so
// a test can compare, cut or patch the bytes in between. The helpers make meshes in the default
// resource group.
class MeshSerializerTest : public ::testing::Test {
protected:
    MeshPtr newMesh(const std::string& name) {
        return env.meshes->create(name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME).staticCast<Mesh>();
    }
    MeshPtr sampleMesh() {
        MeshPtr m = newMesh("sample.mesh");
        fillSampleMesh(m.get());
        return m;
    }
    // Uses a new serializer for each call, so neither a listener nor any reading state is carried
    // over from an earlier import.
    void import(const std::string& bytes, Mesh* into, MeshSerializerListener* listener = nullptr) {
        MeshSerializer ser;
        ser.setListener(listener);
        DataStreamPtr s = memoryStream(bytes);
        ser.importMesh(s, into);
    }

    MeshEnvironment env;
    TempDir dir{"meshser"};
};

// Declared here because the test for write-only buffers uses both functions before their
// definitions.
std::string fixedLayoutFile(const std::string& version);
std::vector<float> floatsOf(const VertexData* vd, unsigned short binding);

// Compares the buffers as raw bytes, so floats must match bit for bit. An ASSERT in a helper
// leaves only the helper, so the calling test goes on after a failure here.
void expectSameGeometry(const VertexData* a, const VertexData* b) {
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->vertexCount, b->vertexCount);
    EXPECT_TRUE(*a->vertexDeclaration == *b->vertexDeclaration);
    ASSERT_EQ(a->vertexBufferBinding->getBufferCount(), b->vertexBufferBinding->getBufferCount());
    for (const auto& bind : a->vertexBufferBinding->getBindings()) {
        EXPECT_EQ(bufferBytes(bind.second), bufferBytes(b->vertexBufferBinding->getBuffer(bind.first)))
            << "binding " << bind.first;
    }
}

// Checks the mesh read against the original where both can be walked, and against literal values
// of the sample elsewhere, such as names, LOD distance and pose influences. A change to those
// values in fillSampleMesh has to be made here too.
void expectSameMesh(const Mesh* orig, const Mesh* read) {
    expectSameGeometry(orig->sharedVertexData, read->sharedVertexData);
    ASSERT_EQ(read->getNumSubMeshes(), 2);
    for (unsigned short i = 0; i < 2; ++i) {
        const SubMesh* a = orig->getSubMesh(i);
        const SubMesh* b = read->getSubMesh(i);
        EXPECT_EQ(a->getMaterialName(), b->getMaterialName());
        EXPECT_EQ(a->useSharedVertices, b->useSharedVertices);
        EXPECT_EQ(a->operationType, b->operationType);
        EXPECT_EQ(indices(a->indexData), indices(b->indexData));
        EXPECT_EQ(a->indexData->indexBuffer->getType(), b->indexData->indexBuffer->getType());
        EXPECT_EQ(a->getTextureAliases(), b->getTextureAliases());
        EXPECT_EQ(a->extremityPoints, b->extremityPoints);
        // The sizes are asserted first because the loop moves the iterator of one map along with
        // the other and would otherwise run past its end.
        ASSERT_EQ(a->getBoneAssignments().size(), b->getBoneAssignments().size());
        auto ia = a->getBoneAssignments().begin();
        for (const auto& ba : b->getBoneAssignments()) {
            EXPECT_EQ(ba.second.vertexIndex, ia->second.vertexIndex);
            EXPECT_EQ(ba.second.boneIndex, ia->second.boneIndex);
            EXPECT_EQ(ba.second.weight, ia->second.weight);
            ++ia;
        }
    }
    expectSameGeometry(orig->getSubMesh(1)->vertexData, read->getSubMesh(1)->vertexData);
    EXPECT_EQ(read->getSubMesh("body"), read->getSubMesh(0));
    EXPECT_EQ(read->getSkeletonName(), "rig.skeleton");
    ASSERT_EQ(read->getBoneAssignments().size(), 1u);
    EXPECT_EQ(read->getBoneAssignments().begin()->second.boneIndex, 12);
    ASSERT_EQ(read->getNumLodLevels(), 2);
    EXPECT_FALSE(read->isLodManual());
    EXPECT_EQ(read->getLodStrategy()->getName(), "Distance");
    EXPECT_FLOAT_EQ(read->getLodLevel(1).userValue, 250.0f);
    // Level 0 is the full mesh with its own index data, so entry 0 of this list belongs to level
    // 1. The second sub-mesh has nothing to draw at that level, which must come back as an entry
    // with zero indices and not as a missing one.
    EXPECT_EQ(indices(read->getSubMesh(0)->mLodFaceList[0]), (std::vector<uint32>{0, 1, 2}));
    EXPECT_EQ(read->getSubMesh(1)->mLodFaceList[0]->indexCount, 0u);
    // The reader pads the stored box once more (by 1 % of each extent, on both sides).
    EXPECT_FLOAT_EQ(read->getBounds().getMinimum().x, -1 - 0.05f);
    EXPECT_FLOAT_EQ(read->getBounds().getMaximum().z, 6 + 0.09f);
    EXPECT_FLOAT_EQ(read->getBoundingSphereRadius(), 9);

    ASSERT_EQ(read->getPoseCount(), 2u);
    // Target 0 means the shared vertices and target n means sub-mesh n - 1, so 2 is the second
    // sub-mesh. The animation tracks below are numbered in the same way.
    EXPECT_EQ(read->getPose("frown")->getTarget(), 2);
    EXPECT_EQ(read->getPose(0)->getVertexOffsets(), orig->getPose(0)->getVertexOffsets());
    ASSERT_TRUE(read->hasAnimation("talk"));
    const Animation* talk = read->getAnimation("talk");
    EXPECT_FLOAT_EQ(talk->getLength(), 2);
    ASSERT_EQ(talk->getNumVertexTracks(), 2);
    const VertexAnimationTrack* poses = talk->getVertexTrack(0);
    EXPECT_EQ(poses->getAssociatedVertexData(), read->sharedVertexData);
    ASSERT_EQ(poses->getNumKeyFrames(), 2u);
    // The second key frame mixes two poses, so the order of the references and the influence of
    // each have to survive.
    const auto& refs = poses->getVertexPoseKeyFrame(1)->getPoseReferences();
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[1].poseIndex, 1);
    EXPECT_FLOAT_EQ(refs[1].influence, 0.25f);
    const VertexAnimationTrack* morph = talk->getVertexTrack(2);
    EXPECT_EQ(morph->getAssociatedVertexData(), read->getSubMesh(1)->vertexData);
    EXPECT_FLOAT_EQ(morph->getKeyFrame(1)->getTime(), 1.5f);
    EXPECT_EQ(bufferBytes(morph->getVertexMorphKeyFrame(1)->getVertexBuffer()),
              bufferBytes(orig->getAnimation("talk")->getVertexTrack(2)->getVertexMorphKeyFrame(1)->getVertexBuffer()));
    // The animation type follows from the tracks: the shared vertices are moved by poses and the
    // second sub-mesh by morph positions.
    EXPECT_EQ(read->getSharedVertexDataAnimationType(), VERTEX_ANIM_POSE);
    EXPECT_EQ(read->getSubMesh(1)->getVertexAnimationType(), VERTEX_ANIM_MORPH);

    ASSERT_TRUE(read->isEdgeListBuilt());
    const EdgeData* edges = read->getEdgeList(0);
    ASSERT_TRUE(edges);
    ASSERT_EQ(edges->triangles.size(), 3u);
    // The first two triangles use the shared vertices as set 0, and the third uses the second
    // sub-mesh's own data as set 1.
    EXPECT_EQ(edges->triangles[2].vertexSet, 1u);
    EXPECT_EQ(edges->triangleFaceNormals[2], Vector4(1, 0, 0, 3));
    ASSERT_EQ(edges->edgeGroups.size(), 2u);
    EXPECT_EQ(edges->edgeGroups[1].vertexData, read->getSubMesh(1)->vertexData);
    EXPECT_EQ(edges->edgeGroups[0].edges[0].triIndex[1], 1u);
    // An edge with one triangle has NO_TRIANGLE in its second slot, and that value has to come
    // through the file unchanged.
    EXPECT_TRUE(edges->edgeGroups[0].edges[1].degenerate);
    EXPECT_EQ(edges->edgeGroups[0].edges[1].triIndex[1], EdgeData::NO_TRIANGLE);
    // Level 1 has a list without triangles. It must exist and be empty, which is different from a
    // null list.
    ASSERT_TRUE(read->getEdgeList(1));
    EXPECT_TRUE(read->getEdgeList(1)->triangles.empty());
}

TEST_F(MeshSerializerTest, RoundTripKeepsEveryChunk) {
    MeshPtr orig = sampleMesh();
    const std::string bytes = exportBytes(orig.get(), dir);
    // The length is passed because the text starts with a zero byte, where a plain C string would
    // end. The 25 bytes are the header id 0x1000 with its low byte first, 22 characters of version
    // and the line feed.
    EXPECT_EQ(bytes.substr(0, 25), std::string("\x00\x10[MeshSerializer_v1.41]\n", 25));
    MeshPtr read = newMesh("read.mesh");
    import(bytes, read.get());
    expectSameMesh(orig.get(), read.get());
    // Writing what was read gives the same file again.
    read->_setBounds(orig->getBounds(), false);
    // Reading pads the box, so the original bounds are put back before writing or the two files
    // would differ there. The radius is set after the box because setting the box works out a
    // radius too.
    read->_setBoundingSphereRadius(orig->getBoundingSphereRadius());
    EXPECT_EQ(exportBytes(read.get(), dir), bytes);
}

TEST_F(MeshSerializerTest, BigEndianFileSwapsPerElementAndReadsBack) {
    MeshPtr orig = sampleMesh();
    const std::string little = exportBytes(orig.get(), dir);
    const std::string big = exportBytes(orig.get(), dir, Serializer::ENDIAN_BIG);
    // Swapping changes the order of bytes inside an element but no length, so offsets found in one
    // file hold for the other.
    ASSERT_EQ(little.size(), big.size());
    EXPECT_EQ(big.substr(0, 2), std::string("\x10\x00", 2));
    // Shared buffer 0 data starts at byte 128: float3 swapped in 4-byte units, ARGB as one unit, UBYTE4 kept.
    const size_t data = 128;
    // The reverse iterators pick out the same four bytes of the little-endian file from the last
    // to the first: the start points at byte 131 and the range ends after byte 128.
    EXPECT_EQ(big.substr(data, 4), std::string(little.rbegin() + (little.size() - data - 4), little.rbegin() + (little.size() - data)));
    EXPECT_EQ(big.substr(data + 12, 4),
              std::string(little.rbegin() + (little.size() - data - 16), little.rbegin() + (little.size() - data - 12)));
    // Four single bytes have no byte order. Swapping them as one 32-bit value would mix up their
    // components.
    EXPECT_EQ(big.substr(data + 16, 4), little.substr(data + 16, 4));
    MeshPtr read = newMesh("big.mesh");
    import(big, read.get());
    expectSameMesh(orig.get(), read.get());
}

// On a device a discard lock maps write-only memory: the reader must never read it back.
TEST(MeshSerializerWriteOnlyTest, ReadsThroughWriteOnlyDiscardLocks) {
    // Makes its own environment, since the one in the fixture is created without this argument.
    MeshEnvironment env(true);
    TempDir dir{"meshwo"};
    auto create = [&](const std::string& name) {
        return env.meshes->create(name, ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME).staticCast<Mesh>();
    };
    MeshPtr orig = create("orig.mesh");
    fillSampleMesh(orig.get());
    // The big-endian round is the harder one: values have to be swapped before they go into the
    // locked buffer, because swapping them in place would read the buffer back. The endian value
    // in the mesh name keeps the two names apart.
    for (Serializer::Endian endian : {Serializer::ENDIAN_LITTLE, Serializer::ENDIAN_BIG}) {
        const std::string bytes = exportBytes(orig.get(), dir, endian);
        MeshPtr read = create("read" + std::to_string(endian) + ".mesh");
        MeshSerializer ser;
        DataStreamPtr s = memoryStream(bytes);
        ser.importMesh(s, read.get());
        expectSameMesh(orig.get(), read.get());
    }
    // The fixed layout of version 1.10 mirrors texture coordinates before they reach the buffer.
    MeshPtr v11 = create("v11.mesh");
    MeshSerializer ser;
    DataStreamPtr s = memoryStream(fixedLayoutFile("[MeshSerializer_v1.10]"));
    ser.importMesh(s, v11.get());
    // Only the second coordinate is mirrored: 1 - 0.25 = 0.75.
    EXPECT_EQ(floatsOf(v11->sharedVertexData, 2), (std::vector<float>{0.25f, 0.75f}));
}

TEST_F(MeshSerializerTest, StreamNotAtStartIsRefused) {
    MeshPtr read = newMesh("r.mesh");
    DataStreamPtr s = memoryStream(exportBytes(sampleMesh().get(), dir));
    // One byte in, the header id can't be matched with either byte order. The import has to stop
    // there, with nothing added to the mesh.
    s->seek(1);
    MeshSerializer ser;
    try {
        ser.importMesh(s, read.get());
        FAIL() << "no exception";
    } catch (const InvalidParametersException& e) {
        EXPECT_EQ(e.getDescription(),
                  "Can only determine the endianness of the input stream if it is at the start");
    }
    EXPECT_EQ(read->getNumSubMeshes(), 0);
}

TEST_F(MeshSerializerTest, ExportWithoutBoundsFailsBeforeTheFileExists) {
    MeshPtr m = newMesh("nobounds.mesh");
    m->createSubMesh();
    MeshSerializer ser;
    EXPECT_THROW(ser.exportMesh(m.get(), dir.file("nb.mesh")), InvalidParametersException);
    m->_setBounds(AxisAlignedBox(0, 0, 0, 0, 0, 0), false); // a point: radius 0
    EXPECT_THROW(ser.exportMesh(m.get(), dir.file("nb.mesh")), InvalidParametersException);
    // Both refusals come before the file is opened, so neither leaves anything on disk.
    EXPECT_EQ(readFile(dir.file("nb.mesh")), "");
}

// The names are passed by pointer and the reader goes on with whatever the listener leaves in
// them, so the changed names end up in the mesh.
class RenamingListener : public MeshSerializerListener {
public:
    void processMaterialName(Mesh*, String* name) override { *name = "Zorv/" + *name; }
    void processSkeletonName(Mesh*, String* name) override { *name = "other.skeleton"; }
};

TEST_F(MeshSerializerTest, ListenerRenamesMaterialsAndSkeleton) {
    RenamingListener listener;
    MeshPtr read = newMesh("l.mesh");
    import(exportBytes(sampleMesh().get(), dir), read.get(), &listener);
    EXPECT_EQ(read->getSubMesh(1)->getMaterialName(), "Zorv/Metal");
    EXPECT_EQ(read->getSkeletonName(), "other.skeleton");
}

/// A small hand-made file: one vertex of shared geometry and one sub-mesh.
Bytes currentHeaderAndGeometry(const std::string& version = "[MeshSerializer_v1.41]") {
    Bytes b;
    b.u16(0x1000).str(version).chunk(M_MESH).u8(0);
    b.chunk(M_GEOMETRY).u32(1).chunk(M_GEOMETRY_VERTEX_DECLARATION);
    // The fields after the chunk header are source, type, semantic, offset and index.
    b.chunk(M_GEOMETRY_VERTEX_ELEMENT).u16(0).u16(VET_FLOAT3).u16(SEM_POSITION).u16(0).u16(0);
    // The vertex size 12 has to agree with the single float3 declared above, and the three floats
    // fill exactly the one vertex.
    b.chunk(M_GEOMETRY_VERTEX_BUFFER).u16(0).u16(12).chunk(M_GEOMETRY_VERTEX_BUFFER_DATA).f32(1).f32(2).f32(3);
    return b;
}

TEST_F(MeshSerializerTest, SmallCasesOfTheCurrentVersion) {
    Bytes b = currentHeaderAndGeometry();
    // A sub-mesh with no indices reads no index bytes.
    b.chunk(M_SUBMESH).str("m").u8(1).u32(0).u8(0).chunk(M_SUBMESH_OPERATION, 8).u16(RenderOperation::OP_POINT_LIST);
    // This sub-mesh has no operation chunk, so its type has to come out as a triangle list,
    // whatever the sub-mesh before it was given.
    b.chunk(M_SUBMESH).str("n").u8(1).u32(1).u8(0).u16(0);
    // Two names for index 0: the later wins.
    b.chunk(M_SUBMESH_NAME_TABLE).chunk(M_SUBMESH_NAME_TABLE_ELEMENT).u16(0).str("first");
    b.chunk(M_SUBMESH_NAME_TABLE_ELEMENT).u16(0).str("second").chunk(M_SUBMESH_NAME_TABLE_ELEMENT).u16(1).str("n");
    // Length 44: three points.
    b.chunk(M_TABLE_EXTREMES, 44).u16(1);
    // The 44 bytes are 6 of chunk header, 2 of sub-mesh index and 9 * 4 of floats. Counting from 0
    // makes the third point (6, 7, 8).
    for (int i = 0; i < 9; ++i) b.f32(static_cast<float>(i));
    MeshPtr read = newMesh("small.mesh");
    import(b.data, read.get());
    ASSERT_EQ(read->getNumSubMeshes(), 2);
    EXPECT_TRUE(read->getSubMesh(0)->indexData->indexBuffer.isNull());
    EXPECT_EQ(read->getSubMesh(0)->operationType, RenderOperation::OP_POINT_LIST);
    EXPECT_EQ(read->getSubMesh(1)->operationType, RenderOperation::OP_TRIANGLE_LIST);
    EXPECT_EQ(read->_getSubMeshIndex("second"), 0);
    // The name that was replaced must not stay behind as a second way to reach the sub-mesh.
    EXPECT_THROW(read->getSubMesh("first"), ItemIdentityException);
    ASSERT_EQ(read->getSubMesh(1)->extremityPoints.size(), 3u);
    EXPECT_EQ(read->getSubMesh(1)->extremityPoints[2], Vector3(6, 7, 8));
    // A file of the current version without edge lists switches off building them on demand. The
    // fixed-layout files below leave it on.
    EXPECT_FALSE(read->getAutoBuildEdgeLists());
}

TEST_F(MeshSerializerTest, Version140StoresSquaredDistances) {
    Bytes b = currentHeaderAndGeometry("[MeshSerializer_v1.40]");
    b.chunk(M_SUBMESH).str("m").u8(1).u32(3).u8(0).u16(0).u16(0).u16(0);
    // The count of three includes the full mesh, so two usage chunks follow.
    b.chunk(M_MESH_LOD).u16(3).u8(0);
    // Each level carries a face list with zero indices, which is enough for testing the distances.
    for (float v : {100.0f, 400.0f}) b.chunk(M_MESH_LOD_USAGE).f32(v).chunk(M_MESH_LOD_GENERATED).u32(0).u8(0);
    MeshPtr read = newMesh("old140.mesh");
    // Sets a different strategy beforehand, so the check below shows that the import itself
    // chooses the distance strategy for this version.
    read->setLodStrategy(LodStrategyManager::getSingleton().getStrategy("PixelCount"));
    import(b.data, read.get());
    EXPECT_EQ(read->getLodStrategy()->getName(), "Distance");
    ASSERT_EQ(read->getNumLodLevels(), 3);
    // The roots of the stored 100 and 400, as the user value is a plain distance.
    EXPECT_FLOAT_EQ(read->getLodLevel(1).userValue, 10);
    EXPECT_FLOAT_EQ(read->getLodLevel(2).userValue, 20);
    EXPECT_TRUE(env.listener.contains("WARNING: old140.mesh is an older format ([MeshSerializer_v1.40]); you should "
                                      "upgrade it as soon as possible using the ZorvMeshUpgrade tool."));
}

/// The fixed layout of 1.20 and 1.10: positions, then a 2D and a 3D texture coordinate set.
std::string fixedLayoutFile(const std::string& version) {
    // In this layout each attribute gets a buffer of its own: positions in 0, normals in 1 and the
    // texture coordinate sets in 2 and 3. The tests rely on these numbers.
    Bytes b;
    b.u16(0x1000).str(version).chunk(M_MESH).u8(0);
    b.chunk(M_GEOMETRY).u32(1).f32(1).f32(2).f32(3);
    b.chunk(M_GEOMETRY_NORMALS).f32(0).f32(1).f32(0);
    // The first number is the count of dimensions of the set, so two floats follow here and three
    // in the next chunk.
    b.chunk(M_GEOMETRY_TEXCOORDS).u16(2).f32(0.25f).f32(0.25f);
    b.chunk(M_GEOMETRY_TEXCOORDS).u16(3).f32(0.25f).f32(0.25f).f32(0.25f);
    b.chunk(M_SUBMESH).str("m").u8(1).u32(3).u8(0).u16(0).u16(0).u16(0);
    return b.data;
}

// Copies the bytes instead of casting the pointer, because the string's storage need not be
// aligned for floats.
std::vector<float> floatsOf(const VertexData* vd, unsigned short binding) {
    const std::string raw = bufferBytes(vd->vertexBufferBinding->getBuffer(binding));
    std::vector<float> out(raw.size() / 4);
    std::memcpy(out.data(), raw.data(), out.size() * 4);
    return out;
}

TEST_F(MeshSerializerTest, FixedLayoutVersions) {
    MeshPtr v12 = newMesh("v12.mesh");
    import(fixedLayoutFile("[MeshSerializer_v1.20]"), v12.get());
    MeshPtr v11 = newMesh("v11.mesh");
    import(fixedLayoutFile("[MeshSerializer_v1.10]"), v11.get());
    for (Mesh* m : {v12.get(), v11.get()}) {
        const VertexData* vd = m->sharedVertexData;
        ASSERT_TRUE(vd);
        EXPECT_EQ(vd->vertexBufferBinding->getBufferCount(), 4u);
        EXPECT_EQ(vd->vertexDeclaration->findElementBySemantic(SEM_TEXTURE_COORDINATES, 1)->getType(), VET_FLOAT3);
        EXPECT_EQ(floatsOf(vd, 0), (std::vector<float>{1, 2, 3}));
        // The set with three dimensions is the same in both versions; only the set with two is
        // mirrored, and only in 1.10.
        EXPECT_EQ(floatsOf(vd, 3), (std::vector<float>{0.25f, 0.25f, 0.25f}));
        EXPECT_TRUE(m->getAutoBuildEdgeLists());
    }
    EXPECT_EQ(floatsOf(v12->sharedVertexData, 2), (std::vector<float>{0.25f, 0.25f}));
    EXPECT_EQ(floatsOf(v11->sharedVertexData, 2), (std::vector<float>{0.25f, 0.75f}));
}

// ---- Malformed files, each made by slicing or patching the one valid sample file. ----

struct Malformed {
    // Also becomes the name of the generated test, so it has to be unique and made of letters and
    // digits.
    const char* name;
    /// Changes the valid bytes; `at(marker)` finds a unique marker.
    void (*patch)(std::string& bytes);
    // A part of the expected description. The text is cut short where the rest depends on the size
    // of the sample.
    const char* message;
};

// A marker found twice could send a patch to the wrong field and test a different error, so that
// counts as a failure too. An ASSERT can't be used in a function that returns a value, so after a
// missing marker the position returned is npos.
size_t at(const std::string& bytes, const std::string& marker) {
    const size_t p = bytes.find(marker);
    EXPECT_NE(p, std::string::npos) << marker;
    EXPECT_EQ(bytes.find(marker, p + 1), std::string::npos) << marker << " is not unique";
    return p;
}
// The three writers overwrite bytes in place, so the file keeps its size and the offsets of
// everything else. memcpy is used because a field can lie at an odd position.
void put16(std::string& b, size_t pos, uint16 v) { std::memcpy(&b[pos], &v, 2); }
void put32(std::string& b, size_t pos, uint32 v) { std::memcpy(&b[pos], &v, 4); }
void putF(std::string& b, size_t pos, float v) { std::memcpy(&b[pos], &v, 4); }
// The sample ends with the bounds (34 bytes), the name table ("body": 19), the edge lists, the poses,
// the animations and one extremes chunk (32).
size_t extremesAt(const std::string& b) { return b.size() - 32; }
// The 14 bytes before the name are the table's chunk header (6), the element's chunk header (6)
// and the sub-mesh index (2). The bounds chunk lies directly in front of them.
size_t boundsAt(const std::string& b) { return at(b, "body\n") - 14 - 34; }
size_t edgeListsAt(const std::string& b) { return at(b, "body\n") + 5; }
// The first edge list level, its first triangle and its first group.
size_t edgeLodAt(const std::string& b) { return edgeListsAt(b) + 6; }
// After the 6-byte header come the level number at 6, the triangle count at 10 and the group count
// at 14, so the first triangle starts at 18.
size_t edgeTriangleAt(const std::string& b) { return edgeLodAt(b) + 18; }
// The sample has three triangles at this level. Each takes 48 bytes: eight 4-byte numbers and a
// plane of four floats.
size_t edgeGroupAt(const std::string& b) { return edgeTriangleAt(b) + 3 * 48; }
// Skips the name with its line feed (5 bytes) and the animation's length, a 4-byte float.
size_t firstTrackAt(const std::string& b) { return at(b, "talk\n") + 5 + 4; }

// Each patch breaks one thing, so the reader gets as far as the check that is meant. The numbers
// in the messages follow from the sample: vertex data starts at 128 and takes 4 * 20 = 80 bytes,
// so a cut at 150 leaves 22. A count of 0x7FFFFFFF needs 2147483647 * 20 = 42949672940 bytes,
// which a 32-bit product would get wrong. Offsets are counted from the start of the file, as in
// 27, which is the 25-byte header plus a chunk id.
const Malformed kMalformed[] = {
    {"Empty", [](std::string& b) { b.clear(); }, "Couldn't read 16 bit header value from input stream."},
    {"OneByte", [](std::string& b) { b.resize(1); }, "Couldn't read 16 bit header value from input stream."},
    {"WrongHeaderId", [](std::string& b) { put16(b, 0, 0x1234); },
     "Header chunk didn't match either endian: Corrupted stream?"},
    {"UnknownVersion", [](std::string& b) { b[at(b, "1.41") + 3] = '9'; },
     "Cannot find serializer implementation for current version [MeshSerializer_v1.49]"},
    {"VersionWithoutLineFeed", [](std::string& b) { b.resize(10); }, "has no line feed before the end"},
    {"CutInChunkHeader", [](std::string& b) { b.resize(28); },
     "unsigned int at offset 27 needs 4 bytes but only 1 remain"},
    {"CutInVertexData", [](std::string& b) { b.resize(150); },
     "vertex buffer data at offset 128 needs 80 bytes but only 22 remain"},
    {"HugeVertexCount", [](std::string& b) { put32(b, 38, 0x7FFFFFFF); },
     "vertex buffer data at offset 128 needs 42949672940 bytes but only"},
    {"VertexSizeDisagrees", [](std::string& b) { put16(b, 120, 24); },
     "Buffer vertex size does not agree with vertex declaration"},
    {"ElementOutsideVertex", [](std::string& b) { put16(b, 80 + 12, 18); }, "runs past the vertex size 20"},
    {"UnknownElementType", [](std::string& b) { put16(b, 48 + 8, 99); }, "has type 99 and semantic 1"},
    {"HugeIndexCount", [](std::string& b) { put32(b, at(b, "Rock\n") + 6, 0x40000000); },
     "indices at offset 257 needs 2147483648 bytes but only"},
    {"IndexPastVertices", [](std::string& b) { put16(b, at(b, "Rock\n") + 11, 999); },
     "sub-mesh 0 uses vertex 999 but its vertex data has 4 vertices"},
    {"BadOperationType", [](std::string& b) { put16(b, at(b, "rock.png\n") + 9 + 6, 9); },
     "operation type 9 at offset"},
    {"MissingDedicatedGeometry", [](std::string& b) { put16(b, at(b, "Metal\n") + 6 + 6 + 12, M_SUBMESH_OPERATION); },
     "Missing geometry data in mesh file"},
    {"BoneAssignmentPastVertices", [](std::string& b) { put32(b, at(b, "rig.skeleton\n") + 13 + 6, 4); },
     "names shared vertex 4 but there are 4"},
    {"ZeroLodLevels", [](std::string& b) { put16(b, at(b, "Distance\n") + 9, 0); }, "declares 0 LOD levels"},
    {"MissingLodUsage", [](std::string& b) { put16(b, at(b, "Distance\n") + 12, M_MESH_BOUNDS); },
     "Missing M_MESH_LOD_USAGE stream in bad.mesh"},
    {"InvertedBounds", [](std::string& b) { putF(b, boundsAt(b) + 6, 1000.0f); }, "minimum above their maximum"},
    {"ExtremesLengthNotPoints", [](std::string& b) { put32(b, extremesAt(b) + 2, 33); },
     "chunk length 33 is not 8 plus a whole number of 12-byte points"},
    {"ExtremesLengthPastEnd", [](std::string& b) { put32(b, extremesAt(b) + 2, 8 + 12 * 1000); },
     "extremity points at offset"},
    {"ExtremesUnknownSubMesh", [](std::string& b) { put16(b, extremesAt(b) + 6, 5); }, "sub-mesh 5 of bad.mesh"},
    {"EdgeListPastLodLevels", [](std::string& b) { put16(b, edgeLodAt(b) + 6, 7); },
     "an edge list for LOD level 7 but the mesh has 2"},
    {"HugeEdgeTriangleCount", [](std::string& b) { put32(b, edgeLodAt(b) + 10, 0x10000000); },
     "edge list triangles and groups at offset"},
    {"EdgeTriangleVertexPastData", [](std::string& b) { put32(b, edgeTriangleAt(b) + 8, 99); },
     "triangle 0 uses vertex 99 of 4"},
    {"EdgeTriangleUnknownVertexSet", [](std::string& b) { put32(b, edgeTriangleAt(b) + 4, 6); },
     "triangle 0 names vertex set 6 which has no edge group"},
    {"EdgeGroupWithoutVertexData", [](std::string& b) { put32(b, edgeGroupAt(b) + 6, 5); },
     "edge group 0 has no vertex data"},
    {"EdgeGroupPastTriangles", [](std::string& b) { put32(b, edgeGroupAt(b) + 10, 2); }, "covers triangles 2 + 2 of 3"},
    {"EdgePastTriangles", [](std::string& b) { put32(b, edgeGroupAt(b) + 22 + 4, 3); },
     "an edge of group 0 names triangle 3 of 3"},
    {"MissingEdgeGroup", [](std::string& b) { put16(b, edgeGroupAt(b), M_POSES); }, "Missing M_EDGE_GROUP stream"},
    {"PoseTargetPastSubMeshes", [](std::string& b) { put16(b, at(b, "frown\n") + 6, 9); },
     "pose frown targets 9, which has no vertex data"},
    {"PoseVertexPastVertices", [](std::string& b) { put32(b, at(b, "smile\n") + 8 + 22 + 6, 4); },
     "pose smile moves vertex 4 of 4"},
    {"UnknownTrackType", [](std::string& b) { put16(b, firstTrackAt(b) + 6, 7); },
     "has the type 7, expected 1 (morph) or 2 (pose)"},
    {"TrackTargetWithoutData", [](std::string& b) { put16(b, firstTrackAt(b) + 8, 1); },
     "targets sub-mesh 0, which has no vertex data"},
    {"PoseReferencePastPoses", [](std::string& b) { put16(b, firstTrackAt(b) + 10 + 10 + 6, 5); },
     "animation talk refers to pose 5 of 2"},
    {"AnimationLengthNotFinite", [](std::string& b) { putF(b, at(b, "talk\n") + 5, INFINITY); },
     "the length of an animation before offset"},
    {"MorphKeysPastTheEnd", [](std::string& b) { b.resize(extremesAt(b) - 20); }, "morph key positions at offset"},
};

// GoogleTest finds this by argument type and prints the name; without it a failing case would be
// shown as the raw bytes of the struct.
void PrintTo(const Malformed& m, std::ostream* os) { *os << m.name; }

class MalformedMeshTest : public MeshSerializerTest, public ::testing::WithParamInterface<Malformed> {};

TEST_P(MalformedMeshTest, ThrowsClearError) {
    std::string bytes = exportBytes(sampleMesh().get(), dir);
    GetParam().patch(bytes);
    // Some of the expected messages contain this mesh name, so the two have to be changed
    // together.
    MeshPtr read = newMesh("bad.mesh");
    try {
        import(bytes, read.get());
        FAIL() << "no exception";
    } catch (const Exception& e) {
        // The handler takes any library exception, so it is the text that tells whether the
        // intended check was the one that refused the file.
        EXPECT_NE(e.getDescription().find(GetParam().message), String::npos) << e.getDescription();
    }
}

// The last argument names each test after its case, so a single one can be picked with a filter
// instead of by its position in the table.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedMeshTest, ::testing::ValuesIn(kMalformed),
                         [](const ::testing::TestParamInfo<Malformed>& info) { return std::string(info.param.name); });

TEST_F(MeshSerializerTest, EveryTruncationFailsCleanlyOrLoadsAPrefix) {
    const std::string bytes = exportBytes(sampleMesh().get(), dir);
    std::vector<size_t> loaded;
    // Tries each length from the empty file up to one byte short of the whole. A cut that happens
    // to load is noted and judged afterwards.
    for (size_t n = 0; n < bytes.size(); ++n) {
        MeshPtr read = newMesh("cut" + std::to_string(n));
        try {
            import(bytes.substr(0, n), read.get());
            loaded.push_back(n); // a cut at a chunk boundary is a valid shorter file
        } catch (const Exception&) {
        }
        // Takes the mesh out of the manager whether or not the import worked, so that partly
        // filled meshes do not pile up over the loop.
        env.meshes->remove(read->getName());
    }
    // With no entries the loop below would check nothing and pass, so at least one shorter file
    // has to load.
    ASSERT_FALSE(loaded.empty());
    for (size_t n : loaded) {
        // Never inside the header, the shared vertex data (bytes 128..208) or the sub-mesh fields.
        EXPECT_TRUE(n == 25 || n >= 32) << n; // 25: a header and no chunks at all
        // The vertex data fills bytes 128 to 207, so a file cut between them has lost part of a
        // vertex and must not load.
        EXPECT_FALSE(n > 128 && n < 208) << n;
        EXPECT_FALSE(n > 246 && n < 269) << n;
    }
}

} // namespace

// A file stream reports its end only after a read has failed there; the reader must not take the
// bytes after the last chunk for another chunk header.
TEST_F(MeshSerializerTest, ReadsStraightFromAFileStream) {
    // Uses a real file because a memory stream knows its size and can tell at once that it is at
    // the end, while an ifstream reports that only after a failed read.
    MeshPtr orig = sampleMesh();
    const std::string path = dir.file("file-stream.mesh");
    MeshSerializer().exportMesh(orig.get(), path);
    auto* file = new std::ifstream(path, std::ios::binary);
    // Asserted here because an unopened file would look like an empty one and fail later with a
    // misleading error.
    ASSERT_TRUE(file->is_open());
    DataStreamPtr stream(new FileStreamDataStream(path, file));
    MeshPtr read = newMesh("file-stream.mesh");
    MeshSerializer().importMesh(stream, read.get());
    // Having the complete mesh shows that the last chunk was read in full and that the end of the
    // file was taken as the end of the mesh.
    expectSameMesh(orig.get(), read.get());
}
