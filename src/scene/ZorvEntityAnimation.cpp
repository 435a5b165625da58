// Entity animation: bone matrices once per frame, software skinning and software morph/pose
// animation into working copies, bone world matrices for programs that skin.
#include "ZorvEntity.h"

#include <algorithm>
#include <vector>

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

// The lookup by name is passed on to the state set. An entity without one raises
// ERR_ITEM_NOT_FOUND instead of returning null, so callers that are unsure must find out first
// whether the entity is animated.
AnimationState* Entity::getAnimationState(const String& name) const {
    if (!mAnimationState)
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Entity is not animated", "Entity::getAnimationState");
    return mAnimationState->getAnimationState(name);
}

void Entity::refreshAvailableAnimationState() {
    if (mAnimationState) mMesh->_refreshAnimationState(mAnimationState);
}

// Manual bones count as animation even with no animation state enabled, because they are posed
// directly. For an entity without a skeleton only the enabled states matter, so a mesh with just
// morph or pose animation can also answer true.
bool Entity::_isAnimated() const {
    return (mAnimationState && mAnimationState->hasEnabledAnimationState()) ||
           (mSkeletonInstance && mSkeletonInstance->hasManualBones());
}

// Stricter than _isAnimated: without a skeleton the answer is false, whatever states are enabled.
// It reads mAnimationState unchecked, so an entity that has a skeleton instance must have a state
// set too.
bool Entity::_isSkeletonAnimated() const {
    return mSkeletonInstance && (mAnimationState->hasEnabledAnimationState() || mSkeletonInstance->hasManualBones());
}

void Entity::_updateAnimation() {
    if (mSkeletonInstance || hasVertexAnimation()) updateAnimation();
}

// Requests are counted, so several users can ask for software results independently. The normals
// count is a subset of the total: one call with true and one with false leave the counts at 2 and
// 1.
void Entity::addSoftwareAnimationRequest(bool normalsAlso) {
    ++mSoftwareAnimationRequests;
    if (normalsAlso) ++mSoftwareAnimationNormalsRequests;
}

// Must be called with the same flag as the matching add. Both counters are tested before either is
// lowered, so a rejected call changes nothing: after a single add with false, a remove with true
// throws and the counts stay at 1 and 0.
void Entity::removeSoftwareAnimationRequest(bool normalsAlso) {
    if (mSoftwareAnimationRequests == 0 || (normalsAlso && mSoftwareAnimationNormalsRequests == 0))
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Attempt to remove nonexistant request.",
                    "Entity::removeSoftwareAnimationRequest");
    --mSoftwareAnimationRequests;
    if (normalsAlso) --mSoftwareAnimationNormalsRequests;
}

// Builds the layout that software skinning writes into. Skinned output needs no blend indices or
// weights, so they are dropped from the copy while the source keeps them. The caller owns the
// result.
VertexData* Entity::cloneVertexDataRemoveBlendInfo(const VertexData* source) {
    VertexData* ret = source->clone(false);
    const VertexElement* blendIndexElem = source->vertexDeclaration->findElementBySemantic(SEM_BLEND_INDICES);
    const VertexElement* blendWeightElem = source->vertexDeclaration->findElementBySemantic(SEM_BLEND_WEIGHTS);
    if (blendIndexElem) {
        // The element is looked up in the source declaration, which stays intact, so its buffer
        // slot can still be read here. Unbinding takes out the whole slot, not just the one
        // element.
        ret->vertexBufferBinding->unsetBinding(blendIndexElem->getSource());
        // The weights often share the indices' buffer.
        if (blendWeightElem && blendWeightElem->getSource() != blendIndexElem->getSource())
            ret->vertexBufferBinding->unsetBinding(blendWeightElem->getSource());
    }
    ret->vertexDeclaration->removeElement(SEM_BLEND_INDICES);
    ret->vertexDeclaration->removeElement(SEM_BLEND_WEIGHTS);
    // Removing a slot from the middle leaves a hole: with blend data in slot 1 of 0, 1 and 2,
    // slots 0 and 2 remain, and closing up makes them 0 and 1.
    ret->closeGapsInBindings();
    return ret;
}

// Can be called again at any time: old copies are deleted and nulled first, so a copy that is not
// rebuilt below stays null, which the rest of the code reads as "no such animation on this data".
void Entity::prepareTempBlendBuffers() {
    delete mSkelAnimVertexData;
    mSkelAnimVertexData = nullptr;
    delete mSoftwareVertexAnimVertexData;
    mSoftwareVertexAnimVertexData = nullptr;
    mVertexAnimationAppliedThisFrame = false;
    // Also settles the sub-meshes' animation types, which the sub-entities read below.
    const VertexAnimationType sharedType = mMesh->getSharedVertexDataAnimationType();
    if (hasVertexAnimation() && mMesh->sharedVertexData && sharedType != VERTEX_ANIM_NONE) {
        // A full clone, unlike the skinning copy below: when the entity also has a skeleton, this
        // data becomes the input of software skinning and must still carry its blend indices and
        // weights.
        mSoftwareVertexAnimVertexData = mMesh->sharedVertexData->clone();
        mTempVertexAnimInfo.extractFrom(mSoftwareVertexAnimVertexData);
    }
    if (mSkeletonInstance && mMesh->sharedVertexData) {
        mSkelAnimVertexData = cloneVertexDataRemoveBlendInfo(mMesh->sharedVertexData);
        mTempSkelAnimInfo.extractFrom(mSkelAnimVertexData);
    }
    for (SubEntity* sub : mSubEntityList) sub->prepareTempBlendBuffers();
}

// Refreshes mBoneMatrices at most once per frame number, so further calls in the same frame return
// early and reuse the matrices already there.
void Entity::cacheBoneMatrices() {
    Root* root = Root::getSingletonPtr();
    const unsigned long frame = root ? root->getNextFrameNumber() : 0;
    if (*mFrameBonesLastUpdated == frame) return;
    // With updates skipped the skeleton keeps whatever pose it has, and the matrices are still
    // read from it below.
    if (!mSkipAnimStateUpdates) mSkeletonInstance->setAnimationState(*mAnimationState);
    mSkeletonInstance->_getBoneMatrices(mBoneMatrices);
    *mFrameBonesLastUpdated = frame;
}

// Runs in a fixed order: find out whether anything must be redone, apply morphs and poses, skin
// the result, then refresh attached objects and bone world matrices. Each stage reads what the one
// before it wrote.
void Entity::updateAnimation() {
    if (!mInitialised) return;
    const bool hwAnimation = mHardwareAnimation;
    // Software results are needed either because there is no hardware path or because someone
    // asked for them. With hardware animation and one request without normals, softwareAnimation
    // is true and blendNormals is false.
    const bool softwareAnimation = !hwAnimation || mSoftwareAnimationRequests > 0;
    const bool blendNormals = !hwAnimation || mSoftwareAnimationNormalsRequests > 0;
    // The stored number is compared for inequality with the state set's dirty frame number, so any
    // change of states since the last run counts. Manual bones can change without touching the
    // states and are asked separately.
    const bool animationDirty = mFrameAnimationLastUpdated != mAnimationState->getDirtyFrameNumber() ||
                                (mSkeletonInstance && mSkeletonInstance->getManualBonesDirty());

    const bool vertexAnimation = hasVertexAnimation();
    const VertexAnimationType sharedType = mMesh->getSharedVertexDataAnimationType();
    // The working buffers are temporary and may have been given up since the last update. Then the
    // results must be written again even if no animation has changed.
    bool buffersLost = false;
    if (softwareAnimation && vertexAnimation) {
        if (mSoftwareVertexAnimVertexData && !mTempVertexAnimInfo.buffersCheckedOut(true, false)) buffersLost = true;
        for (SubEntity* sub : mSubEntityList) {
            // Hidden sub-entities are left out here and in the loops below, so a missing buffer of
            // theirs does not force work on the visible ones.
            if (sub->isVisible() && sub->mSoftwareVertexAnimVertexData &&
                !sub->mTempVertexAnimInfo.buffersCheckedOut(true, false))
                buffersLost = true;
        }
    }
    if (softwareAnimation && mSkeletonInstance) {
        if (mSkelAnimVertexData && !mTempSkelAnimInfo.buffersCheckedOut(true, blendNormals)) buffersLost = true;
        for (SubEntity* sub : mSubEntityList) {
            if (sub->isVisible() && sub->mSkelAnimVertexData &&
                !sub->mTempSkelAnimInfo.buffersCheckedOut(true, blendNormals))
                buffersLost = true;
        }
    }

    if (animationDirty || buffersLost) {
        if (vertexAnimation) {
            if (softwareAnimation) {
                if (mSoftwareVertexAnimVertexData && sharedType != VERTEX_ANIM_NONE) {
                    // Checked out and bound before applyVertexAnimation runs, since that writes
                    // through the bindings of this copy. Only positions are requested, whereas
                    // skinning below may ask for normals too.
                    mTempVertexAnimInfo.checkoutTempCopies(true, false);
                    mTempVertexAnimInfo.bindTempCopies(mSoftwareVertexAnimVertexData, hwAnimation);
                }
                for (SubEntity* sub : mSubEntityList) {
                    if (!sub->isVisible() || !sub->mSoftwareVertexAnimVertexData ||
                        sub->getSubMesh()->getVertexAnimationType() == VERTEX_ANIM_NONE)
                        continue;
                    sub->mTempVertexAnimInfo.checkoutTempCopies(true, false);
                    sub->mTempVertexAnimInfo.bindTempCopies(sub->mSoftwareVertexAnimVertexData, hwAnimation);
                }
            }
            // Must come before skinning, which takes the morphed or posed positions as its input.
            applyVertexAnimation(hwAnimation, false);
        }
        if (mSkeletonInstance) {
            cacheBoneMatrices();
            if (softwareAnimation) {
                const Matrix4* blendMatrices[256];
                if (mSkelAnimVertexData) {
                    mTempSkelAnimInfo.checkoutTempCopies(true, blendNormals);
                    mTempSkelAnimInfo.bindTempCopies(mSkelAnimVertexData, hwAnimation);
                    // Blend indices are local to each set of vertices, so the pointer table is
                    // refilled for the shared data and for each sub-mesh. With a map of {4, 9},
                    // blend index 1 refers to bone matrix 9.
                    Mesh::prepareMatricesForVertexBlend(blendMatrices, mBoneMatrices, mNumBoneMatrices,
                                                        mMesh->sharedBlendIndexToBoneIndexMap);
                    // Skin the morphed or posed positions when the shared data is vertex-animated too.
                    const VertexData* source = (sharedType != VERTEX_ANIM_NONE && mSoftwareVertexAnimVertexData)
                                                   ? mSoftwareVertexAnimVertexData
                                                   : mMesh->sharedVertexData;
                    Mesh::softwareVertexBlend(source, mSkelAnimVertexData, blendMatrices,
                                              mMesh->sharedBlendIndexToBoneIndexMap.size(), blendNormals);
                }
                for (SubEntity* sub : mSubEntityList) {
                    if (!sub->isVisible() || !sub->mSkelAnimVertexData) continue;
                    SubMesh* sm = sub->getSubMesh();
                    sub->mTempSkelAnimInfo.checkoutTempCopies(true, blendNormals);
                    sub->mTempSkelAnimInfo.bindTempCopies(sub->mSkelAnimVertexData, hwAnimation);
                    Mesh::prepareMatricesForVertexBlend(blendMatrices, mBoneMatrices, mNumBoneMatrices,
                                                        sm->blendIndexToBoneIndexMap);
                    const VertexData* source = sub->mSoftwareVertexAnimVertexData ? sub->mSoftwareVertexAnimVertexData
                                                                                  : sm->vertexData;
                    Mesh::softwareVertexBlend(source, sub->mSkelAnimVertexData, blendMatrices,
                                              sm->blendIndexToBoneIndexMap.size(), blendNormals);
                }
            }
        }
        // Attached objects can move with the bones, so the parent node is told to update even if
        // it has not moved itself.
        if (!mChildObjectList.empty() && mParentNode) mParentNode->needUpdate();
        // Recorded only after all the work is done, so the next call with unchanged states can
        // skip the block above.
        mFrameAnimationLastUpdated = mAnimationState->getDirtyFrameNumber();
    }

    // Kept outside the block above because moving the parent node alone changes world positions
    // without making the animation dirty. Lost buffers alone do not lead to this work, as they
    // change neither bones nor transform.
    if (mSkeletonInstance) {
        const Matrix4& parentXform = _getParentNodeFullTransform();
        if (animationDirty || parentXform != mLastParentXform) {
            mLastParentXform = parentXform;
            // Children hang from nodes of their own, which are updated here so that they follow
            // the new bone pose or parent transform.
            for (auto& child : mChildObjectList) {
                if (Node* tp = child.second->getParentNode()) tp->_update(true, true);
            }
            if (hwAnimation && _isSkeletonAnimated()) {
                // Allocated on first use and then kept. The minimum of 1 avoids a zero-length
                // array when there are no bones.
                if (!mBoneWorldMatrices) mBoneWorldMatrices = new Matrix4[std::max<size_t>(1, mNumBoneMatrices)];
                // Combines the parent transform with each bone matrix, giving vertex programs
                // matrices that lead straight to world space.
                OptimisedUtil::getImplementation()->concatenateAffineMatrices(mLastParentXform, mBoneMatrices,
                                                                              mBoneWorldMatrices, mNumBoneMatrices);
            }
        }
    }
}

void Entity::markBuffersUnusedForAnimation() {
    mVertexAnimationAppliedThisFrame = false;
    for (SubEntity* sub : mSubEntityList) sub->_markBuffersUnusedForAnimation();
}

namespace {
/// The position buffer of `data`, or null without positions.
HardwareVertexBufferSharedPtr positionBufferOf(const VertexData* data) {
    const VertexElement* pos = data->vertexDeclaration->findElementBySemantic(SEM_POSITION);
    return pos ? data->vertexBufferBinding->getBuffer(pos->getSource()) : HardwareVertexBufferSharedPtr();
}
} // namespace

// Clears the usage flags, applies each enabled animation's tracks to the working copies, then
// gives untouched copies their source positions back. Stencil shadows force the software path even
// when hardware animation is on.
void Entity::applyVertexAnimation(bool hardwareAnimation, bool stencilShadows) {
    const bool software = !hardwareAnimation || stencilShadows || mSoftwareAnimationRequests > 0;
    const VertexAnimationType sharedType = mMesh->getSharedVertexDataAnimationType();

    // Poses are summed into the buffer one by one: upload once, at the end.
    std::vector<HardwareVertexBufferSharedPtr> suppressed;
    if (!hardwareAnimation) {
        auto suppress = [&suppressed](const VertexData* data) {
            HardwareVertexBufferSharedPtr buf = positionBufferOf(data);
            if (!buf) return;
            buf->suppressHardwareUpdate(true);
            // The buffer itself is remembered rather than looked up again later, because the
            // restore step may rebind the position slot. This way the buffer that was suppressed
            // is the one released at the end.
            suppressed.push_back(buf);
        };
        if (mSoftwareVertexAnimVertexData && sharedType == VERTEX_ANIM_POSE) suppress(mSoftwareVertexAnimVertexData);
        for (SubEntity* sub : mSubEntityList) {
            if (sub->mSoftwareVertexAnimVertexData && sub->getSubMesh()->getVertexAnimationType() == VERTEX_ANIM_POSE)
                suppress(sub->mSoftwareVertexAnimVertexData);
        }
    }

    // Has to precede the loop: the cleared flags are how the first track on each buffer is
    // recognised.
    markBuffersUnusedForAnimation();
    if (software && mAnimationState) {
        const PoseList& poses = mMesh->getPoseList();
        for (const AnimationState* state : mAnimationState->getEnabledAnimationStates()) {
            // The state set can also hold animations the mesh does not have, such as those of the
            // skeleton; these are passed over.
            if (!mMesh->hasAnimation(state->getAnimationName())) continue;
            const Animation* anim = mMesh->getAnimation(state->getAnimationName());
            const TimeIndex timeIndex = anim->_getTimeIndex(state->getTimePosition());
            for (const auto& entry : anim->_getVertexTrackList()) {
                const unsigned short handle = entry.first;
                VertexAnimationTrack* track = entry.second;
                VertexData* target = nullptr;
                const VertexData* source = nullptr;
                bool first = false;
                // Handle 0 means the shared vertex data, and sub-meshes count from 1. With three
                // sub-entities, handle 3 selects index 2 and handle 4 is skipped.
                if (handle == 0) {
                    if (!mSoftwareVertexAnimVertexData) continue;
                    target = mSoftwareVertexAnimVertexData;
                    source = mMesh->sharedVertexData;
                    // Read before the buffer is marked as used on the next line; the other way
                    // round, no track would ever count as the first.
                    first = !mVertexAnimationAppliedThisFrame;
                    _markBuffersUsedForAnimation();
                } else {
                    // A track may name a sub-mesh the mesh no longer has.
                    if (handle > mSubEntityList.size()) continue;
                    SubEntity* sub = mSubEntityList[handle - 1];
                    if (!sub->isVisible() || !sub->mSoftwareVertexAnimVertexData) continue;
                    target = sub->mSoftwareVertexAnimVertexData;
                    source = sub->getSubMesh()->vertexData;
                    first = !sub->mVertexAnimationAppliedThisFrame;
                    sub->_markBuffersUsedForAnimation();
                }
                // Without this reset, offsets from the previous run would stay in the buffer and
                // grow with each update. Later tracks in the same call skip it, so their poses add
                // to the earlier ones.
                if (track->getAnimationType() == VERTEX_ANIM_POSE && first) {
                    // Poses accumulate from the rest positions.
                    HardwareVertexBufferSharedPtr dst = positionBufferOf(target);
                    HardwareVertexBufferSharedPtr src = positionBufferOf(source);
                    // The two may be one buffer, since the restore step can bind the source
                    // positions into the copy; then there is nothing to copy. The smaller size
                    // bounds the copy on both sides.
                    if (dst && src && dst.get() != src.get())
                        dst->copyData(*src, 0, 0, std::min(dst->getSizeInBytes(), src->getSizeInBytes()), true);
                }
                // The track belongs to the mesh: write in software for this entity, then leave its mode as it was.
                const VertexAnimationTrack::TargetMode mode = track->getTargetMode();
                track->setTargetMode(VertexAnimationTrack::TARGET_SOFTWARE);
                track->applyToVertexData(target, timeIndex, state->getWeight(), &poses);
                track->setTargetMode(mode);
            }
        }
    }
    // Depends on the flags set in the loop, so it must come after all tracks have been applied.
    restoreBuffersForUnusedAnimation(hardwareAnimation);
    for (const HardwareVertexBufferSharedPtr& buf : suppressed) buf->suppressHardwareUpdate(false);
}

// A copy that no track wrote to would show stale positions, so its position slot is pointed at the
// mesh's own buffer, giving the rest shape. With hardware animation the shared copy is treated
// this way only for morph animation.
void Entity::restoreBuffersForUnusedAnimation(bool hardwareAnimation) {
    const VertexAnimationType sharedType = mMesh->getSharedVertexDataAnimationType();
    if (mSoftwareVertexAnimVertexData && !mVertexAnimationAppliedThisFrame &&
        (!hardwareAnimation || sharedType == VERTEX_ANIM_MORPH)) {
        const VertexElement* srcPos = mMesh->sharedVertexData->vertexDeclaration->findElementBySemantic(SEM_POSITION);
        if (srcPos)
            mSoftwareVertexAnimVertexData->vertexBufferBinding->setBinding(
                srcPos->getSource(), mMesh->sharedVertexData->vertexBufferBinding->getBuffer(srcPos->getSource()));
    }
    for (SubEntity* sub : mSubEntityList) sub->_restoreBuffersForUnusedAnimation(hardwareAnimation);
}

Entity::VertexBindingSource Entity::chooseVertexDataForBinding(bool vertexAnim) const {
    // The skeleton is considered first because software skinning already includes any morph or
    // pose result. A skinned and morphed entity without hardware animation therefore yields
    // VBS_SOFTWARE_SKINNED, not the vertex animation copy.
    if (mSkeletonInstance) {
        if (!mHardwareAnimation) return VBS_SOFTWARE_SKINNED;
        return vertexAnim ? VBS_HARDWARE_VERTEX_ANIM : VBS_SOURCE;
    }
    if (vertexAnim) return mHardwareAnimation ? VBS_HARDWARE_VERTEX_ANIM : VBS_SOFTWARE_VERTEX_ANIM;
    return VBS_SOURCE;
}

// Falls back to the mesh's shared data whenever the chosen working copy does not exist. The result
// stays owned by the entity or the mesh and may be null if the mesh has no shared data.
VertexData* Entity::getVertexDataForBinding() {
    switch (chooseVertexDataForBinding(mMesh->getSharedVertexDataAnimationType() != VERTEX_ANIM_NONE)) {
    case VBS_SOFTWARE_SKINNED:
        if (mSkelAnimVertexData) return mSkelAnimVertexData;
        break;
    case VBS_SOFTWARE_VERTEX_ANIM:
        if (mSoftwareVertexAnimVertexData) return mSoftwareVertexAnimVertexData;
        break;
    case VBS_SOURCE:
    case VBS_HARDWARE_VERTEX_ANIM:
        // No hardware vertex animation copy yet: the vertex program gets the source data.
        break;
    }
    return mMesh->sharedVertexData;
}

// Maps source data to its software-animated copy, without regard to hardware animation. If the
// data belongs to this entity but has no copy, it is returned unchanged; data from elsewhere
// raises an exception.
const VertexData* Entity::findBlendedVertexData(const VertexData* orig) {
    if (orig == mMesh->sharedVertexData) {
        const VertexData* blended = mSkeletonInstance ? mSkelAnimVertexData : mSoftwareVertexAnimVertexData;
        return blended ? blended : orig;
    }
    if (SubEntity* se = findSubEntityForVertexData(orig)) {
        const VertexData* blended = mSkeletonInstance ? se->mSkelAnimVertexData : se->mSoftwareVertexAnimVertexData;
        return blended ? blended : orig;
    }
    ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Cannot find blended version of the vertex data specified.",
                "Entity::findBlendedVertexData");
}

// Null means either shared data, which belongs to no single sub-entity, or data this mesh does not
// own. Callers that must tell these apart test for shared data first, as findBlendedVertexData
// does.
SubEntity* Entity::findSubEntityForVertexData(const VertexData* orig) {
    if (orig == mMesh->sharedVertexData) return nullptr;
    for (SubEntity* se : mSubEntityList) {
        if (!se->getSubMesh()->useSharedVertices && se->getSubMesh()->vertexData == orig) return se;
    }
    return nullptr;
}

} // namespace Zorv
