// Edge lists of meshes, one per LOD level, for stencil shadows.
#include "ZorvMesh.h"

#include "ZorvEdgeListBuilder.h"
#include "ZorvException.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

namespace {
// Edges are built from triangles alone, so a sub-mesh of another operation type gets no vertex set
// number either.
bool isTriangles(const SubMesh* sm) {
    return sm->operationType == RenderOperation::OP_TRIANGLE_LIST ||
           sm->operationType == RenderOperation::OP_TRIANGLE_STRIP ||
           sm->operationType == RenderOperation::OP_TRIANGLE_FAN;
}
} // namespace

// Set 0 is the shared vertex data if there is one, then come the sub-meshes with their own
// vertices in list order. Given shared data and own-vertex sub-meshes of triangles, lines and
// triangles, set 1 is the first and set 2 the third, while set 3 gives null. buildEdgeList numbers
// by the same rule, so both must change together.
const VertexData* Mesh::getVertexDataByEdgeSet(size_t vertexSet) const {
    size_t set = 0;
    if (sharedVertexData) {
        if (vertexSet == 0) return sharedVertexData;
        set = 1;
    }
    for (const SubMesh* sm : mSubMeshList) {
        if (sm->useSharedVertices || !sm->vertexData || !isTriangles(sm)) continue;
        if (set == vertexSet) return sm->vertexData;
        ++set;
    }
    return nullptr;
}

void Mesh::buildEdgeList() {
    if (mEdgeListsBuilt) return;
    for (unsigned short lod = 0; lod < mMeshLodUsageList.size(); ++lod) {
        // A manual level's edges come from its own mesh.
        if (mIsLodManual && lod != 0) continue;
        EdgeListBuilder builder;
        size_t vertexSetCount = 0;
        bool anyIndices = false;
        if (sharedVertexData) {
            builder.addVertexData(sharedVertexData);
            ++vertexSetCount;
        }
        for (const SubMesh* sm : mSubMeshList) {
            if (!isTriangles(sm)) continue;
            // Level 2 reads mLodFaceList[1], as that list has no entry for the full mesh. A level
            // past its end gives null and adds no triangles.
            const IndexData* indices = lod == 0 ? sm->indexData
                                                : (lod - 1u < sm->mLodFaceList.size() ? sm->mLodFaceList[lod - 1u] : nullptr);
            size_t set = 0;
            if (sm->useSharedVertices) {
                if (!sharedVertexData) continue;
            } else {
                if (!sm->vertexData) continue;
                // The vertex set is numbered even when it adds no triangles, as getVertexDataByEdgeSet counts it.
                builder.addVertexData(sm->vertexData);
                set = vertexSetCount++;
            }
            if (!indices || !sm->isBuildEdgesEnabled()) continue;
            builder.addIndexData(indices, set, sm->operationType);
            anyIndices = true;
        }
        if (anyIndices) {
            // A level without usable indices does not get here and keeps the edge data it already
            // had.
            delete mMeshLodUsageList[lod].edgeData;
            mMeshLodUsageList[lod].edgeData = builder.build();
        }
    }
    mEdgeListsBuilt = true;
}

void Mesh::freeEdgeList() {
    for (MeshLodUsage& u : mMeshLodUsageList) {
        delete u.edgeData;
        u.edgeData = nullptr;
    }
    // Without this the next buildEdgeList would return at once and leave the levels null.
    mEdgeListsBuilt = false;
}

EdgeData* Mesh::getEdgeList(unsigned short lodIndex) const {
    if (lodIndex >= mMeshLodUsageList.size()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds.", "Mesh::getEdgeList");
    }
    return mMeshLodUsageList[lodIndex].edgeData;
}

void Mesh::_setEdgeList(unsigned short lodIndex, EdgeData* edgeData) {
    if (lodIndex >= mMeshLodUsageList.size()) {
        // The mesh takes ownership of edgeData even when the call throws, so the caller must not
        // delete it afterwards.
        delete edgeData;
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds.", "Mesh::_setEdgeList");
    }
    delete mMeshLodUsageList[lodIndex].edgeData;
    mMeshLodUsageList[lodIndex].edgeData = edgeData;
    // From here on buildEdgeList does nothing until freeEdgeList is called.
    mEdgeListsBuilt = true;
}

} // namespace Zorv
