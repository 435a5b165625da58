/*
 * Finds which triangles of a mesh meet along each edge and keeps face normals and light-facing
 * flags for them. Vertex and index data are registered first; build then sorts the index sets,
 * reads their triangles from locked buffers, merges corners at equal positions and pairs edges
 * through a map of those still waiting for a second triangle. Triangles, normals and flags are
 * parallel arrays, and each vertex set owns one edge group with a contiguous run of triangles. The
 * finished data can later be given new normals or a new light position, checked for consistency,
 * or logged.
 */
#include "ZorvEdgeListBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "ZorvException.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvLog.h"
#include "ZorvMath.h"
#include "ZorvOptimisedUtil.h"
#include "ZorvStringConverter.h"
#include "ZorvVertexIndexData.h"
#include "render/ZorvBufferLock.h"

namespace Zorv {

// One flag is kept for each face normal, so this has to run again after the normals or the light
// change.
void EdgeData::updateTriangleLightFacing(const Vector4& lightPos) {
    triangleLightFacings.resize(triangleFaceNormals.size());
    // With no triangles there is nothing to compute, and data() of an empty vector need not point
    // at anything.
    if (triangleFaceNormals.empty()) return;
    OptimisedUtil::getImplementation()->calculateLightFacing(lightPos, triangleFaceNormals.data(),
                                                             triangleLightFacings.data(), triangleFaceNormals.size());
}

// Recomputes the normals of one vertex set after its positions have moved. An unknown set or one
// without triangles is skipped silently, while an index outside the buffer throws before any
// normal is changed.
void EdgeData::updateFaceNormals(size_t vertexSet, const HardwareVertexBufferSharedPtr& positionBuffer) {
    if (vertexSet >= edgeGroups.size()) return;
    const EdgeGroup& group = edgeGroups[vertexSet];
    // The buffer is taken as tightly packed positions of three floats with nothing in between: 120
    // bytes hold 10 vertices. A buffer interleaved with other elements would give a wrong count.
    const size_t vertexCount = positionBuffer->getSizeInBytes() / (3 * sizeof(float));
    const size_t end = std::min(group.triStart + group.triCount, triangles.size());
    // Also keeps the element addresses taken below within the arrays.
    if (group.triStart >= end) return;
    // Checked first: the loop below reads positions by these indices.
    for (size_t t = group.triStart; t < end; ++t) {
        for (int k = 0; k < 3; ++k) {
            if (triangles[t].vertIndex[k] >= vertexCount) {
                ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                            "EdgeData::updateFaceNormals: triangle " + StringConverter::toString(t) + " uses vertex " +
                                StringConverter::toString(triangles[t].vertIndex[k]) + " of a buffer of " +
                                StringConverter::toString(vertexCount),
                            "EdgeData::updateFaceNormals");
            }
        }
    }
    // Locked only once the indices have passed, so the exception above never leaves a lock behind.
    ScopedBufferLock lock(*positionBuffer, HardwareBuffer::LOCK_READ_ONLY);
    // Source triangles and target normals start at the same offset, which works because build
    // appends to both arrays together.
    OptimisedUtil::getImplementation()->calculateFaceNormals(reinterpret_cast<const float*>(lock.data()),
                                                             &triangles[group.triStart],
                                                             &triangleFaceNormals[group.triStart], end - group.triStart);
}

// Checks every index stored in the edge list against what it refers to and throws at the first
// mismatch. The order matters: later checks use pointers and ranges that earlier ones have
// established.
void EdgeData::validate(const String& source) const {
    // Throws and does not return, so the code after a failed check may rely on the condition it
    // tested.
    auto fail = [&](const String& what) {
        ZORV_EXCEPT(Exception::ERR_INTERNAL, source + ": corrupted edge list: " + what, source);
    };
    const size_t n = triangles.size();
    if (triangleFaceNormals.size() != n) fail("the face normals do not match the triangles");
    for (size_t g = 0; g < edgeGroups.size(); ++g) {
        const EdgeGroup& group = edgeGroups[g];
        if (!group.vertexData) fail("edge group " + StringConverter::toString(g) + " has no vertex data");
        // Written as a subtraction because triStart + triCount could wrap around. With 10
        // triangles, start 8 and count 3, the test is 3 > 2 and fails the group.
        if (group.triStart > n || group.triCount > n - group.triStart) {
            fail("edge group " + StringConverter::toString(g) + " covers triangles " +
                 StringConverter::toString(group.triStart) + " + " + StringConverter::toString(group.triCount) +
                 " of " + StringConverter::toString(n));
        }
        const size_t vc = group.vertexData->vertexCount;
        for (const Edge& e : group.edges) {
            // A degenerate edge has no second triangle and holds NO_TRIANGLE there, so that slot
            // is checked only for paired edges.
            const bool badSecond = !e.degenerate && e.triIndex[1] >= n;
            if (e.triIndex[0] >= n || badSecond) {
                fail("an edge of group " + StringConverter::toString(g) + " names triangle " +
                     StringConverter::toString(badSecond ? e.triIndex[1] : e.triIndex[0]) + " of " +
                     StringConverter::toString(n));
            }
            // Edge vertices are numbered within the group's own vertex data, even when the second
            // triangle belongs to another group.
            if (e.vertIndex[0] >= vc || e.vertIndex[1] >= vc) {
                fail("an edge of group " + StringConverter::toString(g) + " names a vertex past its " +
                     StringConverter::toString(vc) + " vertices");
            }
        }
    }
    for (size_t t = 0; t < n; ++t) {
        const Triangle& tri = triangles[t];
        const EdgeGroup* group = nullptr;
        // Matches on the stored vertexSet value rather than on the group's position in the list.
        for (const EdgeGroup& g : edgeGroups) {
            if (g.vertexSet == tri.vertexSet) group = &g;
        }
        if (!group) {
            fail("triangle " + StringConverter::toString(t) + " names vertex set " +
                 StringConverter::toString(tri.vertexSet) + " which has no edge group");
        }
        for (size_t k = 0; k < 3; ++k) {
            // The group's vertex data was found non-null in the first loop, so it can be read
            // here.
            if (tri.vertIndex[k] >= group->vertexData->vertexCount) {
                fail("triangle " + StringConverter::toString(t) + " uses vertex " +
                     StringConverter::toString(tri.vertIndex[k]) + " of " +
                     StringConverter::toString(group->vertexData->vertexCount));
            }
        }
    }
}

// Writes the triangles first and then the edges by group, so the triangle numbers in the edge
// lines can be looked up above them.
void EdgeData::log(Log* l) const {
    l->logMessage("Edge Data");
    l->logMessage("---------");
    for (size_t i = 0; i < triangles.size(); ++i) {
        const Triangle& t = triangles[i];
        l->logMessage("Triangle " + StringConverter::toString(i) + " = {indexSet=" +
                      StringConverter::toString(t.indexSet) + ", vertexSet=" + StringConverter::toString(t.vertexSet) +
                      ", v0=" + StringConverter::toString(t.vertIndex[0]) + ", v1=" +
                      StringConverter::toString(t.vertIndex[1]) + ", v2=" + StringConverter::toString(t.vertIndex[2]) +
                      "}");
    }
    for (size_t g = 0; g < edgeGroups.size(); ++g) {
        const EdgeGroup& group = edgeGroups[g];
        l->logMessage("Edge Group vertexSet=" + StringConverter::toString(group.vertexSet));
        for (size_t i = 0; i < group.edges.size(); ++i) {
            const Edge& e = group.edges[i];
            l->logMessage("Edge " + StringConverter::toString(i) + " = {tri0=" +
                          StringConverter::toString(e.triIndex[0]) + ", tri1=" +
                          (e.degenerate ? String("none") : StringConverter::toString(e.triIndex[1])) + ", v0=" +
                          StringConverter::toString(e.vertIndex[0]) + ", v1=" +
                          StringConverter::toString(e.vertIndex[1]) + "}");
        }
    }
}

// The position in this list is the vertex set number that addIndexData refers to. Only the pointer
// is kept, so the vertex data must outlive the builder's use of it, and the edge groups made by
// build hold it too.
void EdgeListBuilder::addVertexData(const VertexData* vertexData) {
    // Indices are applied directly to the start of the vertex buffer in build, with no base added.
    if (vertexData->vertexStart != 0) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "The base vertex index of the vertex data must be zero for build edge list.",
                    "EdgeListBuilder::addVertexData");
    }
    mVertexDataList.push_back(vertexData);
}

// The vertex set need not be registered yet, since its number is checked only in build. The index
// data is kept by pointer and must still exist then.
void EdgeListBuilder::addIndexData(const IndexData* indexData, size_t vertexSet,
                                   RenderOperation::OperationType opType) {
    // Points and lines have no faces, so they cannot contribute edges shared by triangles.
    if (opType != RenderOperation::OP_TRIANGLE_LIST && opType != RenderOperation::OP_TRIANGLE_FAN &&
        opType != RenderOperation::OP_TRIANGLE_STRIP) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Only triangle list, fan and strip are supported to build edge list.",
                    "EdgeListBuilder::addIndexData");
    }
    // The index set number is the count of sets added before this one, which preserves the order
    // of adding through the sort in build.
    mGeometryList.push_back(Geometry{vertexSet, mGeometryList.size(), indexData, opType});
}

// Produces a new EdgeData that the caller owns. The working maps are cleared at the start, so
// nothing from an earlier build is mixed in.
EdgeData* EdgeListBuilder::build() {
    // Puts index sets of the same vertex set side by side. Each group describes its triangles by
    // one start and one count, which would be wrong if triangles of another set fell in between.
    std::stable_sort(mGeometryList.begin(), mGeometryList.end(), [](const Geometry& a, const Geometry& b) {
        return a.vertexSet != b.vertexSet ? a.vertexSet < b.vertexSet : a.indexSet < b.indexSet;
    });
    // Owns the result while the triangles are read, so an exception on bad input frees it.
    std::unique_ptr<EdgeData> data(new EdgeData());
    mEdgeData = data.get();
    mVertices.clear();
    mVectorToVertexMap.clear();
    mEdgeMap.clear();
    // Creates a group for every vertex set, even one without triangles, so that a vertex set
    // number is also an index into edgeGroups.
    for (size_t i = 0; i < mVertexDataList.size(); ++i) {
        EdgeData::EdgeGroup group;
        group.vertexSet = i;
        group.vertexData = mVertexDataList[i];
        mEdgeData->edgeGroups.push_back(group);
    }
    for (const Geometry& g : mGeometryList) buildTrianglesEdges(g);
    mEdgeData->triangleLightFacings.resize(mEdgeData->triangles.size());
    // Entries left in the map are edges that found no second triangle, so any remainder means an
    // open mesh. Without any triangles the map is empty too, and the result counts as closed.
    mEdgeData->isClosed = mEdgeMap.empty();
    mEdgeData = nullptr;
    return data.release();
}

// Validates one index set, then turns it into triangles, normals and edges. The ranges are checked
// before the buffers are locked, and each index before the vertex behind it is read.
void EdgeListBuilder::buildTrianglesEdges(const Geometry& geometry) {
    const IndexData* indexData = geometry.indexData;
    if (geometry.vertexSet >= mVertexDataList.size()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "EdgeListBuilder::build: index set " + StringConverter::toString(geometry.indexSet) +
                        " names vertex set " + StringConverter::toString(geometry.vertexSet) + " of " +
                        StringConverter::toString(mVertexDataList.size()),
                    "EdgeListBuilder::build");
    }
    const size_t count = indexData ? indexData->indexCount : 0;
    // A list of 7 indices gives 2 triangles and ignores the last index; a strip or fan of 5 gives
    // 3. The test for fewer than three keeps the unsigned subtraction from wrapping.
    size_t triangleCount = geometry.opType == RenderOperation::OP_TRIANGLE_LIST ? count / 3 : (count < 3 ? 0 : count - 2);
    // Null index data gives a count of zero above, so the first condition ends the call before the
    // pointer is used.
    if (triangleCount == 0 || indexData->indexBuffer.isNull()) return;

    const VertexData* vertexData = mVertexDataList[geometry.vertexSet];
    const VertexElement* posElem = vertexData->vertexDeclaration->findElementBySemantic(SEM_POSITION);
    // The loop copies exactly three floats per position, so no other element type will do.
    if (!posElem || posElem->getType() != VET_FLOAT3) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "EdgeListBuilder::build: vertex set " + StringConverter::toString(geometry.vertexSet) +
                        " has no three-float position",
                    "EdgeListBuilder::build");
    }
    HardwareVertexBufferSharedPtr vbuf = vertexData->vertexBufferBinding->getBuffer(posElem->getSource());
    // The smaller of the declared count and the buffer's real size, so an index below it is valid
    // for both.
    const size_t vertexCount = std::min(vertexData->vertexCount, vbuf->getNumVertices());
    const HardwareIndexBuffer& ibuf = *indexData->indexBuffer;
    const size_t k = ibuf.getIndexSize();
    // Compares with what remains after indexStart, because adding the two could overflow.
    if (indexData->indexStart > ibuf.getNumIndexes() || count > ibuf.getNumIndexes() - indexData->indexStart) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "EdgeListBuilder::build: index set " + StringConverter::toString(geometry.indexSet) +
                        " reads past its index buffer",
                    "EdgeListBuilder::build");
    }
    ScopedBufferLock vlock(*vbuf, HardwareBuffer::LOCK_READ_ONLY);
    ScopedBufferLock ilock(*indexData->indexBuffer, HardwareBuffer::LOCK_READ_ONLY);
    const unsigned char* idx = ilock.data() + indexData->indexStart * k;
    // Reads one index of either width, counted from indexStart. Copying the bytes avoids any
    // demand on the alignment of the locked data.
    auto indexAt = [&](size_t i) -> size_t {
        if (k == 4) {
            uint32 v;
            std::memcpy(&v, idx + i * 4, 4);
            return v;
        }
        uint16 v;
        std::memcpy(&v, idx + i * 2, 2);
        return v;
    };

    // The reference stays valid through the loop, since edges are appended inside the groups but
    // no group is added.
    EdgeData::EdgeGroup& group = mEdgeData->edgeGroups[geometry.vertexSet];
    // Set by the first index set that yields triangles; later sets of the same vertex set continue
    // the run.
    if (group.triCount == 0) group.triStart = mEdgeData->triangles.size();
    for (size_t t = 0; t < triangleCount; ++t) {
        size_t index[3];
        switch (geometry.opType) {
        // Triangle 0 takes indices 0, 1, 2 and triangle 1 takes 2, 1, 3, so both run along their
        // common edge in opposite directions, as connectOrCreateEdge expects.
        case RenderOperation::OP_TRIANGLE_STRIP:
            // Odd triangles swap their first two corners to keep the winding.
            index[0] = indexAt(t + (t & 1));
            index[1] = indexAt(t + 1 - (t & 1));
            index[2] = indexAt(t + 2);
            break;
        // Every triangle shares the first index: triangle 1 takes 0, 2, 3.
        case RenderOperation::OP_TRIANGLE_FAN:
            index[0] = indexAt(0);
            index[1] = indexAt(t + 1);
            index[2] = indexAt(t + 2);
            break;
        default:
            index[0] = indexAt(t * 3);
            index[1] = indexAt(t * 3 + 1);
            index[2] = indexAt(t * 3 + 2);
            break;
        }
        Vector3 v[3];
        size_t shared[3];
        for (int c = 0; c < 3; ++c) {
            if (index[c] >= vertexCount) {
                ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                            "EdgeListBuilder::build: index set " + StringConverter::toString(geometry.indexSet) +
                                " uses vertex " + StringConverter::toString(index[c]) + " of " +
                                StringConverter::toString(vertexCount),
                            "EdgeListBuilder::build");
            }
            float p[3];
            std::memcpy(p, vlock.data() + index[c] * vbuf->getVertexSize() + posElem->getOffset(), sizeof(p));
            // NaN compares unequal even to itself, so it is refused before it can become a lookup
            // key or enter a face normal.
            if (std::isnan(p[0]) || std::isnan(p[1]) || std::isnan(p[2])) {
                ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                            "EdgeListBuilder::build: vertex " + StringConverter::toString(index[c]) + " of vertex set " +
                                StringConverter::toString(geometry.vertexSet) + " has a NaN position",
                            "EdgeListBuilder::build");
            }
            v[c] = Vector3(p[0], p[1], p[2]);
            shared[c] = findOrCreateCommonVertex(v[c], geometry.vertexSet, geometry.indexSet, index[c]);
        }
        // Two corners at one position leave no area and no usable edge. Comparing shared numbers
        // also catches different vertices in the same place. Skipped triangles get no number, so
        // triangle numbers can lag behind their place in the index buffer.
        if (shared[0] == shared[1] || shared[1] == shared[2] || shared[2] == shared[0]) continue;

        EdgeData::Triangle tri;
        tri.indexSet = geometry.indexSet;
        tri.vertexSet = geometry.vertexSet;
        for (int c = 0; c < 3; ++c) {
            tri.vertIndex[c] = index[c];
            tri.sharedVertIndex[c] = shared[c];
        }
        // Taken before the push, this is the number the new triangle will have.
        const size_t triIndex = mEdgeData->triangles.size();
        mEdgeData->triangleFaceNormals.push_back(Math::calculateFaceNormalWithoutNormalize(v[0], v[1], v[2]));
        mEdgeData->triangles.push_back(tri);
        for (int c = 0; c < 3; ++c) {
            // The edges run 0 to 1, 1 to 2 and 2 to 0, following the winding.
            const int d = (c + 1) % 3;
            connectOrCreateEdge(geometry.vertexSet, triIndex, index[c], index[d], shared[c], shared[d]);
        }
        ++group.triCount;
    }
}

// Returns one number for all corners at the same position, across index and vertex sets. This lets
// edges join over seams where vertices are duplicated for other attributes. The entry keeps the
// origin of the corner that came first.
size_t EdgeListBuilder::findOrCreateCommonVertex(const Vector3& vec, size_t vertexSet, size_t indexSet,
                                                 size_t originalIndex) {
    const PositionKey key(vec.x, vec.y, vec.z);
    auto found = mVectorToVertexMap.find(key);
    if (found != mVectorToVertexMap.end()) return found->second;
    CommonVertex cv{vec, mVertices.size(), vertexSet, indexSet, originalIndex};
    mVertices.push_back(cv);
    mVectorToVertexMap.emplace(key, cv.index);
    return cv.index;
}

// Pairs each edge with the same edge run the other way, as neighbours with consistent winding do.
// Shared corners 0, 1, 2 leave the edge 1 to 2 waiting; a later triangle 2, 1, 3 starts with 2 to
// 1, finds it and completes it.
void EdgeListBuilder::connectOrCreateEdge(size_t vertexSet, size_t triangleIndex, size_t vertIndex0,
                                          size_t vertIndex1, size_t sharedVertIndex0, size_t sharedVertIndex1) {
    auto waiting = mEdgeMap.find(std::make_pair(sharedVertIndex1, sharedVertIndex0));
    if (waiting != mEdgeMap.end()) {
        // The waiting edge may lie in another vertex set's group, so the map stores the group
        // together with the position. The edge stays there with the vertices of its first
        // triangle.
        EdgeData::Edge& e = mEdgeData->edgeGroups[waiting->second.first].edges[waiting->second.second];
        e.triIndex[1] = triangleIndex;
        e.degenerate = false;
        // Removed once paired, so a third triangle on the same edge cannot overwrite the second.
        mEdgeMap.erase(waiting);
        return;
    }
    EdgeData::Edge e;
    e.triIndex[0] = triangleIndex;
    e.triIndex[1] = EdgeData::NO_TRIANGLE;
    e.vertIndex[0] = vertIndex0;
    e.vertIndex[1] = vertIndex1;
    e.sharedVertIndex[0] = sharedVertIndex0;
    e.sharedVertIndex[1] = sharedVertIndex1;
    // Holds until a second triangle arrives; edges on an open border keep it.
    e.degenerate = true;
    EdgeData::EdgeList& edges = mEdgeData->edgeGroups[vertexSet].edges;
    // The size before the push is the new edge's position. A position is stored instead of a
    // pointer because the vector may move its elements as it grows.
    mEdgeMap.emplace(std::make_pair(sharedVertIndex0, sharedVertIndex1), std::make_pair(vertexSet, edges.size()));
    edges.push_back(e);
}

// The common vertices listed are those of the latest build, while the set counts reflect what has
// been added so far.
void EdgeListBuilder::log(Log* l) const {
    l->logMessage("EdgeListBuilder Log");
    l->logMessage("-------------------");
    l->logMessage("Number of vertex sets: " + StringConverter::toString(mVertexDataList.size()));
    l->logMessage("Number of index sets: " + StringConverter::toString(mGeometryList.size()));
    for (size_t i = 0; i < mVertices.size(); ++i) {
        const CommonVertex& c = mVertices[i];
        l->logMessage("Common vertex " + StringConverter::toString(i) + ": (vertexSet=" +
                      StringConverter::toString(c.vertexSet) + ", originalIndex=" +
                      StringConverter::toString(c.originalIndex) + ")");
    }
}

} // namespace Zorv
