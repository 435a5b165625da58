/*
 * Holds one part of a mesh and fills in render operations for it. Vertices come from its own
 * vertexData or from the parent's shared data, as useSharedVertices decides, and indices depend on
 * the level of detail. Changes to bone assignments only mark them out of date;
 * _compileBoneAssignments has the parent turn them into vertex data.
 */
#include "ZorvSubMesh.h"

#include "ZorvException.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvMesh.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

SubMesh::SubMesh() : indexData(new IndexData()) {}

// Frees what this object owns; the parent's shared vertex data is left alone.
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
    // Level 0 is full detail, so level n lives in entry n - 1. With two entries, level 2 uses
    // entry 1, while level 3 falls back to indexData, as does a null entry.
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
    const unsigned short maxBones = parent->_rationaliseBoneAssignments(vertexData->vertexCount, mBoneAssignments);
    // Zero means there is nothing to compile, yet the assignments still count as up to date
    // afterwards.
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
