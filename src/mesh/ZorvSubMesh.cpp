/*
 * Keeps one part of a mesh: its material name, index lists, bone assignments, texture aliases and
 * extremity points. Vertices come either from its own vertexData or from the parent's shared data,
 * and useSharedVertices makes that choice for both the render operation and the extremity search.
 * Bone edits only raise an out-of-date flag; _compileBoneAssignments later passes the list through
 * the parent and lowers it.
 */
#include "ZorvSubMesh.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ZorvException.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvMesh.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

SubMesh::SubMesh() : indexData(new IndexData()) {}

SubMesh::~SubMesh() {
    delete vertexData;
    delete indexData;
    removeLodLevels();
}

void SubMesh::setMaterialName(const String& matName, const String& groupName) {
    mMaterialName = matName;
    mMaterialGroup = groupName;
    mMatInitialised = true;
}

void SubMesh::_getRenderOperation(RenderOperation& rend, unsigned short lodIndex) {
    rend.vertexData = useSharedVertices ? parent->sharedVertexData : vertexData;
    rend.operationType = operationType;
    rend.useIndexes = true;
    // Level 0 is the full index list, so level n sits at entry n - 1: lodIndex 2 reads
    // mLodFaceList[1]. A level past the end, or a null entry, falls back to indexData.
    if (lodIndex > 0 && static_cast<size_t>(lodIndex - 1) < mLodFaceList.size() && mLodFaceList[lodIndex - 1]) {
        rend.indexData = mLodFaceList[lodIndex - 1];
    } else {
        rend.indexData = indexData;
    }
}

void SubMesh::addBoneAssignment(const VertexBoneAssignment& vertBoneAssign) {
    if (useSharedVertices) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "This SubMesh uses shared geometry,  you must assign bones to the Mesh, not the SubMesh",
                    "SubMesh.addBoneAssignment");
    }
    mBoneAssignments.insert(VertexBoneAssignmentList::value_type(vertBoneAssign.vertexIndex, vertBoneAssign));
    mBoneAssignmentsOutOfDate = true;
}

void SubMesh::clearBoneAssignments() {
    mBoneAssignments.clear();
    mBoneAssignmentsOutOfDate = true;
}

void SubMesh::_compileBoneAssignments() {
    if (!vertexData) return;
    // A result of zero skips the compile step, yet the flag below is still lowered, so an empty
    // list is not tried again.
    const unsigned short maxBones = parent->_rationaliseBoneAssignments(vertexData->vertexCount, mBoneAssignments);
    if (maxBones != 0) {
        parent->compileBoneAssignments(mBoneAssignments, maxBones, blendIndexToBoneIndexMap, vertexData);
    }
    mBoneAssignmentsOutOfDate = false;
}

void SubMesh::addTextureAlias(const String& aliasName, const String& textureName) {
    mTextureAliases[aliasName] = textureName;
}

void SubMesh::removeTextureAlias(const String& aliasName) { mTextureAliases.erase(aliasName); }

void SubMesh::removeAllTextureAliases() { mTextureAliases.clear(); }

bool SubMesh::updateMaterialUsingTextureAliases() {
    // Applying aliases needs the material system; until it exists the names are only kept.
    return false;
}

void SubMesh::removeLodLevels() {
    for (IndexData* d : mLodFaceList) delete d;
    mLodFaceList.clear();
}

} // namespace Zorv

namespace Zorv {

// Earlier points are dropped before the checks, so a zero count, absent vertices or positions that
// are not three floats leave the list empty.
void SubMesh::generateExtremes(size_t count) {
    extremityPoints.clear();
    const VertexData* vd = useSharedVertices ? (parent ? parent->sharedVertexData : nullptr) : vertexData;
    if (count == 0 || !vd || vd->vertexCount == 0) return;
    const VertexElement* pos = vd->vertexDeclaration->findElementBySemantic(SEM_POSITION);
    if (!pos || pos->getType() != VET_FLOAT3) return;
    HardwareVertexBufferSharedPtr buf = vd->vertexBufferBinding->getBuffer(pos->getSource());
    // The smaller count keeps the reads inside the buffer when vertexCount is larger than what the
    // buffer holds.
    const size_t n = std::min(vd->vertexCount, buf->getNumVertices());
    std::vector<unsigned char> bytes(buf->getSizeInBytes());
    buf->readData(0, bytes.size(), bytes.data());
    std::vector<Vector3> points(n);
    Vector3 centre = Vector3::ZERO;
    for (size_t i = 0; i < n; ++i) {
        float f[3];
        std::memcpy(f, bytes.data() + i * buf->getVertexSize() + pos->getOffset(), 12);
        points[i] = Vector3(f[0], f[1], f[2]);
        centre += points[i];
    }
    centre /= static_cast<Real>(n);
    // Farthest-point selection: the distance of each vertex to the nearest point chosen so far.
    std::vector<Real> nearest(n);
    // Seeding with the distance to the centre makes the first pick the outermost vertex. For x
    // positions 0, 1 and 10 the centre is 3.67, so 10 is picked first, then 0, then 1.
    for (size_t i = 0; i < n; ++i) nearest[i] = points[i].squaredDistance(centre);
    while (extremityPoints.size() < count) {
        size_t best = 0;
        for (size_t i = 1; i < n; ++i) {
            if (nearest[i] > nearest[best]) best = i;
        }
        // Zero means no vertex is left apart from the points already chosen, so fewer than count
        // may result. The first pick is exempt, so vertices that all coincide still give one
        // point.
        if (!extremityPoints.empty() && nearest[best] <= 0) break;
        extremityPoints.push_back(points[best]);
        for (size_t i = 0; i < n; ++i) nearest[i] = std::min(nearest[i], points[i].squaredDistance(points[best]));
    }
}

} // namespace Zorv
