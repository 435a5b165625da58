// Entity animation: bone matrices once per frame, software skinning into working copies,
// bone world matrices for programs that skin.
#include "ZorvEntity.h"

#include "ZorvAnimation.h"
#include "ZorvAnimationState.h"
#include "ZorvException.h"
#include "ZorvOptimisedUtil.h"
#include "ZorvRoot.h"
#include "ZorvSceneManager.h"
#include "ZorvSceneNode.h"
#include "ZorvSkeletonInstance.h"
#include "ZorvSubEntity.h"
#include "ZorvSubMesh.h"
#include "ZorvTagPoint.h"
#include "ZorvVertexDeclaration.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

AnimationState* Entity::getAnimationState(const String& name) const {
    if (!mAnimationState)
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Entity is not animated", "Entity::getAnimationState");
    return mAnimationState->getAnimationState(name);
}

void Entity::refreshAvailableAnimationState() {
    if (mAnimationState) mMesh->_refreshAnimationState(mAnimationState);
}

bool Entity::_isAnimated() const {
    return (mAnimationState && mAnimationState->hasEnabledAnimationState()) ||
           (mSkeletonInstance && mSkeletonInstance->hasManualBones());
}

bool Entity::_isSkeletonAnimated() const {
    return mSkeletonInstance && (mAnimationState->hasEnabledAnimationState() || mSkeletonInstance->hasManualBones());
}

void Entity::_updateAnimation() {
    if (mSkeletonInstance || hasVertexAnimation()) updateAnimation();
}

void Entity::addSoftwareAnimationRequest(bool normalsAlso) {
    ++mSoftwareAnimationRequests;
    if (normalsAlso) ++mSoftwareAnimationNormalsRequests;
}

void Entity::removeSoftwareAnimationRequest(bool normalsAlso) {
    if (mSoftwareAnimationRequests == 0 || (normalsAlso && mSoftwareAnimationNormalsRequests == 0))
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Attempt to remove nonexistant request.",
                    "Entity::removeSoftwareAnimationRequest");
    --mSoftwareAnimationRequests;
    if (normalsAlso) --mSoftwareAnimationNormalsRequests;
}

VertexData* Entity::cloneVertexDataRemoveBlendInfo(const VertexData* source) {
    VertexData* ret = source->clone(false);
    const VertexElement* blendIndexElem = source->vertexDeclaration->findElementBySemantic(SEM_BLEND_INDICES);
    const VertexElement* blendWeightElem = source->vertexDeclaration->findElementBySemantic(SEM_BLEND_WEIGHTS);
    if (blendIndexElem) {
        ret->vertexBufferBinding->unsetBinding(blendIndexElem->getSource());
        // The weights often share the indices' buffer.
        if (blendWeightElem && blendWeightElem->getSource() != blendIndexElem->getSource())
            ret->vertexBufferBinding->unsetBinding(blendWeightElem->getSource());
    }
    ret->vertexDeclaration->removeElement(SEM_BLEND_INDICES);
    ret->vertexDeclaration->removeElement(SEM_BLEND_WEIGHTS);
    ret->closeGapsInBindings();
    return ret;
}

void Entity::prepareTempBlendBuffers() {
    delete mSkelAnimVertexData;
    mSkelAnimVertexData = nullptr;
    if (mSkeletonInstance && mMesh->sharedVertexData) {
        mSkelAnimVertexData = cloneVertexDataRemoveBlendInfo(mMesh->sharedVertexData);
        mTempSkelAnimInfo.extractFrom(mSkelAnimVertexData);
    }
    for (SubEntity* sub : mSubEntityList) sub->prepareTempBlendBuffers();
}

void Entity::cacheBoneMatrices() {
    Root* root = Root::getSingletonPtr();
    const unsigned long frame = root ? root->getNextFrameNumber() : 0;
    if (*mFrameBonesLastUpdated == frame) return;
    if (!mSkipAnimStateUpdates) mSkeletonInstance->setAnimationState(*mAnimationState);
    mSkeletonInstance->_getBoneMatrices(mBoneMatrices);
    *mFrameBonesLastUpdated = frame;
}

void Entity::updateAnimation() {
    if (!mInitialised) return;
    const bool hwAnimation = mHardwareAnimation;
    const bool softwareAnimation = !hwAnimation || mSoftwareAnimationRequests > 0;
    const bool blendNormals = !hwAnimation || mSoftwareAnimationNormalsRequests > 0;
    const bool animationDirty = mFrameAnimationLastUpdated != mAnimationState->getDirtyFrameNumber() ||
                                (mSkeletonInstance && mSkeletonInstance->getManualBonesDirty());

    bool buffersLost = false;
    if (softwareAnimation && mSkeletonInstance) {
        if (mSkelAnimVertexData && !mTempSkelAnimInfo.buffersCheckedOut(true, blendNormals)) buffersLost = true;
        for (SubEntity* sub : mSubEntityList) {
            if (sub->isVisible() && sub->mSkelAnimVertexData &&
                !sub->mTempSkelAnimInfo.buffersCheckedOut(true, blendNormals))
                buffersLost = true;
        }
    }

    if (animationDirty || buffersLost) {
        if (mSkeletonInstance) {
            cacheBoneMatrices();
            if (softwareAnimation) {
                const Matrix4* blendMatrices[256];
                if (mSkelAnimVertexData) {
                    mTempSkelAnimInfo.checkoutTempCopies(true, blendNormals);
                    mTempSkelAnimInfo.bindTempCopies(mSkelAnimVertexData, hwAnimation);
                    Mesh::prepareMatricesForVertexBlend(blendMatrices, mBoneMatrices, mNumBoneMatrices,
                                                        mMesh->sharedBlendIndexToBoneIndexMap);
                    Mesh::softwareVertexBlend(mMesh->sharedVertexData, mSkelAnimVertexData, blendMatrices,
                                              mMesh->sharedBlendIndexToBoneIndexMap.size(), blendNormals);
                }
                for (SubEntity* sub : mSubEntityList) {
                    if (!sub->isVisible() || !sub->mSkelAnimVertexData) continue;
                    SubMesh* sm = sub->getSubMesh();
                    sub->mTempSkelAnimInfo.checkoutTempCopies(true, blendNormals);
                    sub->mTempSkelAnimInfo.bindTempCopies(sub->mSkelAnimVertexData, hwAnimation);
                    Mesh::prepareMatricesForVertexBlend(blendMatrices, mBoneMatrices, mNumBoneMatrices,
                                                        sm->blendIndexToBoneIndexMap);
                    Mesh::softwareVertexBlend(sm->vertexData, sub->mSkelAnimVertexData, blendMatrices,
                                              sm->blendIndexToBoneIndexMap.size(), blendNormals);
                }
            }
        }
        if (!mChildObjectList.empty() && mParentNode) mParentNode->needUpdate();
        mFrameAnimationLastUpdated = mAnimationState->getDirtyFrameNumber();
    }

    if (mSkeletonInstance) {
        const Matrix4& parentXform = _getParentNodeFullTransform();
        if (animationDirty || parentXform != mLastParentXform) {
            mLastParentXform = parentXform;
            for (auto& child : mChildObjectList) {
                if (Node* tp = child.second->getParentNode()) tp->_update(true, true);
            }
            if (hwAnimation && _isSkeletonAnimated()) {
                if (!mBoneWorldMatrices) mBoneWorldMatrices = new Matrix4[std::max<size_t>(1, mNumBoneMatrices)];
                OptimisedUtil::getImplementation()->concatenateAffineMatrices(mLastParentXform, mBoneMatrices,
                                                                              mBoneWorldMatrices, mNumBoneMatrices);
            }
        }
    }
}

Entity::VertexDataBindChoice Entity::chooseVertexDataForBinding(bool vertexAnim) const {
    if (mSkeletonInstance) {
        if (!mHardwareAnimation) return BIND_SOFTWARE_SKELETAL;
        return vertexAnim ? BIND_HARDWARE_MORPH : BIND_ORIGINAL;
    }
    // Vertex animation draws from its own copies once it is applied; until then the source.
    return BIND_ORIGINAL;
}

VertexData* Entity::getVertexDataForBinding() {
    switch (chooseVertexDataForBinding(mMesh->getSharedVertexDataAnimationType() != VERTEX_ANIM_NONE)) {
    case BIND_SOFTWARE_SKELETAL:
        if (mSkelAnimVertexData) return mSkelAnimVertexData;
        break;
    case BIND_ORIGINAL:
    case BIND_SOFTWARE_MORPH:
    case BIND_HARDWARE_MORPH:
        break;
    }
    return mMesh->sharedVertexData;
}

const VertexData* Entity::findBlendedVertexData(const VertexData* orig) {
    if (orig == mMesh->sharedVertexData) return mSkeletonInstance ? mSkelAnimVertexData : orig;
    if (SubEntity* se = findSubEntityForVertexData(orig)) return mSkeletonInstance ? se->mSkelAnimVertexData : orig;
    ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Cannot find blended version of the vertex data specified.",
                "Entity::findBlendedVertexData");
}

SubEntity* Entity::findSubEntityForVertexData(const VertexData* orig) {
    if (orig == mMesh->sharedVertexData) return nullptr;
    for (SubEntity* se : mSubEntityList) {
        if (!se->getSubMesh()->useSharedVertices && se->getSubMesh()->vertexData == orig) return se;
    }
    return nullptr;
}

} // namespace Zorv
