#include "ZorvSubEntity.h"

#include <limits>

#include "ZorvCamera.h"
#include "ZorvEntity.h"
#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvMesh.h"
#include "ZorvNode.h"
#include "ZorvRenderOperation.h"
#include "ZorvSubMesh.h"
#include "ZorvVertexDeclaration.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

SubEntity::SubEntity(Entity* parent, SubMesh* subMeshBasis)
    : mParentEntity(parent), mMaterialName("BaseWhite"), mSubMesh(subMeshBasis) {
    if (MaterialManager* mm = MaterialManager::getSingletonPtr())
        mMaterial = mm->getByName(mMaterialName, subMeshBasis->parent ? subMeshBasis->parent->getGroup()
                                                                       : ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME)
                        .staticCast<Material>();
}

SubEntity::~SubEntity() {
    delete mSkelAnimVertexData;
    delete mSoftwareVertexAnimVertexData;
}

void SubEntity::setMaterialName(const String& name, const String& groupName) {
    MaterialPtr material;
    if (MaterialManager* mm = MaterialManager::getSingletonPtr())
        material = mm->getByName(name, groupName).staticCast<Material>();
    if (!material) {
        LogManager::getSingleton().logMessage("Can't assign material " + name + " to SubEntity of " +
                                              mParentEntity->getName() +
                                              " because this Material does not exist. Have you forgotten to define it "
                                              "in a .material script?");
    }
    mMaterialName = name;
    setMaterial(material);
    // The name asked for stays, even when the material is the fallback.
    mMaterialName = name;
}

void SubEntity::setMaterial(const MaterialPtr& material) {
    MaterialPtr m = material;
    if (!m) {
        if (MaterialManager* mm = MaterialManager::getSingletonPtr())
            m = mm->getByName("BaseWhite").staticCast<Material>();
        if (!m)
            ZORV_EXCEPT(Exception::ERR_INTERNAL,
                        "Can't assign default material to SubEntity of " + mParentEntity->getName() +
                            ". Did you forget to call MaterialManager::initialise()?",
                        "SubEntity::setMaterial");
    }
    mMaterial = m;
    mMaterialName = m->getName();
    mMaterial->load();
    mParentEntity->reevaluateVertexProcessing();
}

Technique* SubEntity::getTechnique() const {
    return mMaterial ? mMaterial->getBestTechnique(mMaterialLodIndex, this) : nullptr;
}

void SubEntity::getRenderOperation(RenderOperation& op) {
    mSubMesh->_getRenderOperation(op, mParentEntity->mMeshLodIndex);
    op.vertexData = mSubMesh->useSharedVertices ? mParentEntity->getVertexDataForBinding() : getVertexDataForBinding();
}

VertexData* SubEntity::getVertexDataForBinding() {
    switch (mParentEntity->chooseVertexDataForBinding(mSubMesh->getVertexAnimationType() != VERTEX_ANIM_NONE)) {
    case Entity::VBS_SOFTWARE_SKINNED:
        if (mSkelAnimVertexData) return mSkelAnimVertexData;
        break;
    case Entity::VBS_SOFTWARE_VERTEX_ANIM:
        if (mSoftwareVertexAnimVertexData) return mSoftwareVertexAnimVertexData;
        break;
    case Entity::VBS_SOURCE:
    case Entity::VBS_HARDWARE_VERTEX_ANIM:
        break;
    }
    return mSubMesh->vertexData;
}

void SubEntity::_restoreBuffersForUnusedAnimation(bool hardwareAnimation) {
    if (mSubMesh->useSharedVertices || !mSoftwareVertexAnimVertexData || mVertexAnimationAppliedThisFrame) return;
    const VertexAnimationType type = mSubMesh->getVertexAnimationType();
    if (type == VERTEX_ANIM_NONE || (hardwareAnimation && type != VERTEX_ANIM_MORPH)) return;
    const VertexElement* srcPos = mSubMesh->vertexData->vertexDeclaration->findElementBySemantic(SEM_POSITION);
    if (!srcPos) return;
    mSoftwareVertexAnimVertexData->vertexBufferBinding->setBinding(
        srcPos->getSource(), mSubMesh->vertexData->vertexBufferBinding->getBuffer(srcPos->getSource()));
}

void SubEntity::prepareTempBlendBuffers() {
    delete mSkelAnimVertexData;
    mSkelAnimVertexData = nullptr;
    delete mSoftwareVertexAnimVertexData;
    mSoftwareVertexAnimVertexData = nullptr;
    if (mSubMesh->useSharedVertices || !mSubMesh->vertexData) return;
    if (mSubMesh->getVertexAnimationType() != VERTEX_ANIM_NONE) {
        mSoftwareVertexAnimVertexData = mSubMesh->vertexData->clone();
        mTempVertexAnimInfo.extractFrom(mSoftwareVertexAnimVertexData);
    }
    if (mParentEntity->hasSkeleton()) {
        mSkelAnimVertexData = mParentEntity->cloneVertexDataRemoveBlendInfo(mSubMesh->vertexData);
        mTempSkelAnimInfo.extractFrom(mSkelAnimVertexData);
    }
}

unsigned short SubEntity::getNumWorldTransforms() const {
    if (!mParentEntity->mBoneWorldMatrices || !mParentEntity->isHardwareAnimationEnabled()) return 1;
    const Mesh::IndexMap& map =
        mSubMesh->useSharedVertices ? mSubMesh->parent->sharedBlendIndexToBoneIndexMap : mSubMesh->blendIndexToBoneIndexMap;
    return static_cast<unsigned short>(map.size());
}

void SubEntity::getWorldTransforms(Matrix4* xform) const {
    if (!mParentEntity->mBoneWorldMatrices || !mParentEntity->isHardwareAnimationEnabled()) {
        *xform = mParentEntity->_getParentNodeFullTransform();
        return;
    }
    // Programs skin: one matrix per blend index, in world space.
    const Mesh::IndexMap& map =
        mSubMesh->useSharedVertices ? mSubMesh->parent->sharedBlendIndexToBoneIndexMap : mSubMesh->blendIndexToBoneIndexMap;
    for (unsigned short bone : map) *xform++ = mParentEntity->mBoneWorldMatrices[bone];
}

Real SubEntity::getSquaredViewDepth(const Camera* cam) const {
    if (mCachedCamera == cam) return mCachedCameraDist;
    Real dist;
    if (!mSubMesh->extremityPoints.empty()) {
        const Vector3& cp = cam->getDerivedPosition();
        const Matrix4& l2w = mParentEntity->_getParentNodeFullTransform();
        dist = std::numeric_limits<Real>::infinity();
        for (const Vector3& p : mSubMesh->extremityPoints) {
            const Vector3 v = l2w * p;
            const Real d = (v - cp).squaredLength();
            if (d < dist) dist = d;
        }
    } else {
        Node* n = mParentEntity->getParentNode();
        dist = n ? n->getSquaredViewDepth(cam) : 0;
    }
    mCachedCameraDist = dist;
    mCachedCamera = cam;
    return dist;
}

const LightList& SubEntity::getLights() const { return mParentEntity->queryLights(); }

bool SubEntity::getCastsShadows() const { return mParentEntity->getCastShadows(); }

} // namespace Zorv
