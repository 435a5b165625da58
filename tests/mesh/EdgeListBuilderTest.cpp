// Edge lists: building from vertex and index data, welding seams, errors, and the mesh's own lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "MeshTestSupport.h"
#include "ZorvEdgeListBuilder.h"
#include "ZorvException.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvMath.h"
#include "ZorvMeshSerializer.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;
using namespace ZorvTest;

namespace {

// Builds vertex and index data in hardware buffers and keeps them for the length of a test,
// because the builder is handed plain pointers. The environment is declared first on purpose:
// members are destroyed in reverse order, so the data and their buffers go while the buffer
// manager still exists.
class EdgeListBuilderTest : public ::testing::Test {
protected:
    /// Vertex data of packed float3 positions.
    VertexData* positions(const std::vector<Vector3>& points) {
        VertexData* vd = new VertexData();
        vd->vertexCount = points.size();
        vd->vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
        HardwareVertexBufferSharedPtr buf = HardwareBufferManager::getSingleton().createVertexBuffer(
            12, points.size(), HardwareBuffer::USAGE_STATIC_WRITE_ONLY, true);
        std::vector<float> f;
        for (const Vector3& p : points) f.insert(f.end(), {p.x, p.y, p.z});
        buf->writeData(0, f.size() * 4, f.data(), true);
        vd->vertexBufferBinding->setBinding(0, buf);
        // The vector owns the data and the caller only borrows the pointer. A test that gives data
        // to a mesh therefore passes a clone.
        owned.emplace_back(vd);
        return vd;
    }
    IndexData* indices(const std::vector<uint16>& values) {
        IndexData* id = new IndexData();
        id->indexCount = values.size();
        id->indexBuffer = HardwareBufferManager::getSingleton().createIndexBuffer(
            HardwareIndexBuffer::INDEX_16BIT, values.size(), HardwareBuffer::USAGE_STATIC_WRITE_ONLY, true);
        id->indexBuffer->writeData(0, values.size() * 2, values.data(), true);
        ownedIndices.emplace_back(id);
        return id;
    }

    MeshEnvironment env;
    std::vector<std::unique_ptr<VertexData>> owned;
    std::vector<std::unique_ptr<IndexData>> ownedIndices;
};

// Twelve vertices stand for four corners. Compared by index, no two faces would share a vertex and
// all twelve sides would be open; only matching by position makes the shape closed.
TEST_F(EdgeListBuilderTest, TetrahedronWithSeamsIsClosed) {
    const Vector3 a(0, 0, 0), b(1, 0, 0), c(0, 1, 0), d(0, 0, 1);
    // Every face has its own three vertices: the corners are welded by position.
    VertexData* vd = positions({a, c, b, a, b, d, a, d, c, b, c, d});
    EdgeListBuilder builder;
    builder.addVertexData(vd);
    builder.addIndexData(indices({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // build() returns a plain pointer that the caller has to delete.
    std::unique_ptr<EdgeData> e(builder.build());
    ASSERT_EQ(e->triangles.size(), 4u);
    EXPECT_TRUE(e->isClosed);
    ASSERT_EQ(e->edgeGroups.size(), 1u);
    EXPECT_EQ(e->edgeGroups[0].triCount, 4u);
    // Four faces with three sides each make twelve sides, and each edge is shared by two of them:
    // 12 / 2 = 6.
    ASSERT_EQ(e->edgeGroups[0].edges.size(), 6u);
    for (const EdgeData::Edge& edge : e->edgeGroups[0].edges) {
        EXPECT_FALSE(edge.degenerate);
        EXPECT_NE(edge.triIndex[0], edge.triIndex[1]);
    }
    // The plane is compared exactly, so the corners have to be passed in the order in which the
    // face lists them.
    EXPECT_EQ(e->triangleFaceNormals[0], Math::calculateFaceNormalWithoutNormalize(a, c, b));
    // Light facing follows the planes: the face a, c, b looks down -z.
    e->updateTriangleLightFacing(Vector4(0, 0, -10, 1));
    // The face a, c, b has the plane (0, 0, -1, 0), and its product with the light (0, 0, -10, 1)
    // is 10, so it is lit. The face b, c, d has the plane (1, 1, 1, -1), which gives -10 - 1 =
    // -11, so it is turned away.
    EXPECT_TRUE(e->triangleLightFacings[0]);
    EXPECT_FALSE(e->triangleLightFacings[3]);

    // Animated positions (here: the whole shape moved by 2 along z) give new planes.
    std::vector<float> moved;
    for (const Vector3& p : {a, c, b, a, b, d, a, d, c, b, c, d}) moved.insert(moved.end(), {p.x, p.y, p.z + 2});
    HardwareVertexBufferSharedPtr buf = HardwareBufferManager::getSingleton().createVertexBuffer(
        12, 12, HardwareBuffer::USAGE_STATIC_WRITE_ONLY, true);
    buf->writeData(0, moved.size() * 4, moved.data(), true);
    // The new buffer holds the same twelve vertices in the same order, seams included, since the
    // triangles are looked up in it by vertex index. For the first face the normal stays and the
    // plane distance changes: (0, 0, -1, 0) becomes (0, 0, -1, 2).
    e->updateFaceNormals(0, buf);
    EXPECT_EQ(e->triangleFaceNormals[0],
              Math::calculateFaceNormalWithoutNormalize(a + Vector3(0, 0, 2), c + Vector3(0, 0, 2), b + Vector3(0, 0, 2)));
    // Three vertices are too few for triangles that refer to twelve. The buffer must be refused,
    // not read past its end.
    HardwareVertexBufferSharedPtr small = HardwareBufferManager::getSingleton().createVertexBuffer(
        12, 3, HardwareBuffer::USAGE_STATIC_WRITE_ONLY, true);
    EXPECT_THROW(e->updateFaceNormals(0, small), InvalidParametersException);
}

TEST_F(EdgeListBuilderTest, StripKeepsItsWindingAndLeavesOpenEdges) {
    VertexData* vd = positions({Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(1, 1, 0)});
    EdgeListBuilder builder;
    builder.addVertexData(vd);
    builder.addIndexData(indices({0, 1, 2, 3}), 0, RenderOperation::OP_TRIANGLE_STRIP);
    std::unique_ptr<EdgeData> e(builder.build());
    ASSERT_EQ(e->triangles.size(), 2u);
    EXPECT_FALSE(e->isClosed);
    // One shared diagonal (found only when both triangles wind the same way) and four open sides.
    size_t shared = 0;
    // An edge with a triangle on one side only is marked degenerate, so this counts the edges with
    // two triangles.
    for (const EdgeData::Edge& edge : e->edgeGroups[0].edges) shared += edge.degenerate ? 0 : 1;
    EXPECT_EQ(shared, 1u);
    EXPECT_EQ(e->edgeGroups[0].edges.size(), 5u);
    // The second triangle of the strip is 1, 2, 3 as the indices run, which would wind the other
    // way. Its first two are swapped to 2, 1, 3, so the diagonal runs from 1 to 2 in one triangle
    // and from 2 to 1 in the other, and the two sides can be paired.
    EXPECT_EQ(e->triangles[1].vertIndex[0], 2u);
    EXPECT_EQ(e->triangles[1].vertIndex[1], 1u);
    // Too few indices for a triangle give none, not a wrapped count.
    EdgeListBuilder few;
    few.addVertexData(vd);
    few.addIndexData(indices({0, 1}), 0, RenderOperation::OP_TRIANGLE_FAN);
    std::unique_ptr<EdgeData> none(few.build());
    EXPECT_TRUE(none->triangles.empty());
}

TEST_F(EdgeListBuilderTest, BadInputIsRefused) {
    // Four vertices make 9 an index out of range. Index 3 is in range, so the second case gets
    // past that check and reaches the NaN position.
    VertexData* vd = positions({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(NAN, 0, 0)});
    struct Case {
        std::vector<uint16> idx;
        const char* message;
    } cases[] = {{{0, 1, 9}, "uses vertex 9 of 4"}, {{0, 1, 3}, "has a NaN position"}};
    for (const Case& c : cases) {
        EdgeListBuilder builder;
        builder.addVertexData(vd);
        builder.addIndexData(indices(c.idx));
        try {
            // Bad indices show up in build() and not in addIndexData, which runs outside the try
            // block. Should build() succeed by mistake, delete frees its result.
            delete builder.build();
            ADD_FAILURE() << c.message;
        } catch (const InvalidParametersException& e) {
            EXPECT_NE(e.getDescription().find(c.message), String::npos) << e.getDescription();
        }
    }
    EdgeListBuilder lines;
    // The operation type, unlike the indices, is refused as soon as the data is added.
    EXPECT_THROW(lines.addIndexData(indices({0, 1}), 0, RenderOperation::OP_LINE_LIST), InvalidParametersException);
}

TEST_F(EdgeListBuilderTest, MeshEdgeListsPerLevelSurviveTheFile) {
    MeshPtr m = env.meshes->create("edges.mesh", "General").staticCast<Mesh>();
    // Shared quad used by sub-mesh 0; sub-mesh 1 a line list (no edges); sub-mesh 2 its own triangle.
    m->sharedVertexData = positions({Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0)})->clone(true);
    SubMesh* quad = m->createSubMesh();
    // The sub-mesh is created with index data of its own, which is freed before it is replaced.
    // The mesh will delete what it is given and the fixture deletes its originals, so each side
    // needs its own copy.
    delete quad->indexData;
    quad->indexData = indices({0, 1, 2, 0, 2, 3})->clone(true);
    SubMesh* lines = m->createSubMesh();
    lines->operationType = RenderOperation::OP_LINE_LIST;
    lines->useSharedVertices = false;
    lines->vertexData = positions({Vector3(5, 5, 5), Vector3(6, 6, 6)})->clone(true);
    SubMesh* tri = m->createSubMesh();
    tri->useSharedVertices = false;
    tri->vertexData = positions({Vector3(0, 0, 2), Vector3(1, 0, 2), Vector3(0, 1, 2)})->clone(true);
    delete tri->indexData;
    tri->indexData = indices({0, 1, 2})->clone(true);
    // The bounds have to be set for the export further down: the serializer refuses a mesh without
    // them.
    m->_setBounds(AxisAlignedBox(0, 0, 0, 6, 6, 6), false);

    m->buildEdgeList();
    ASSERT_TRUE(m->isEdgeListBuilt());
    const EdgeData* e = m->getEdgeList(0);
    ASSERT_TRUE(e);
    ASSERT_EQ(e->edgeGroups.size(), 2u);
    // The line list has no vertex set: set 1 is the third sub-mesh's data.
    EXPECT_EQ(m->getVertexDataByEdgeSet(1), tri->vertexData);
    EXPECT_EQ(e->edgeGroups[1].vertexData, tri->vertexData);
    // The quad's two triangles are numbers 0 and 1, so the second group starts at 2.
    EXPECT_EQ(e->edgeGroups[1].triStart, 2u);

    MeshPtr read = env.meshes->create("edges-read.mesh", "General").staticCast<Mesh>();
    MeshSerializer ser;
    DataStreamPtr s = memoryStream(exportBytes(m.get(), TempDir("edges")));
    ser.importMesh(s, read.get());
    const EdgeData* r = read->getEdgeList(0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->triangles.size(), 3u);
    // The group has to point at the vertex data of the mesh that was read, not at that of the mesh
    // that was written.
    EXPECT_EQ(r->edgeGroups[1].vertexData, read->getSubMesh(2)->vertexData);
    EXPECT_EQ(r->edgeGroups[0].edges.size(), e->edgeGroups[0].edges.size());
    EXPECT_FALSE(r->isClosed);
    read->freeEdgeList();
    EXPECT_FALSE(read->isEdgeListBuilt());
    // After freeing, asking for a list gives null and does not build a new one.
    EXPECT_EQ(read->getEdgeList(0), nullptr);
}

} // namespace
