/*
 * Animates vertices either by morphing between two position buffers or by blending weighted poses.
 * The type given at construction decides which key frame class is created and which branch of
 * applyToVertexData runs. That method finds the two key frames around a time, then either has the
 * vertices computed in software or binds buffers and blend factors for the hardware, depending on
 * the target mode. Poses pass one by one through applyPoseToVertexData, which uses up hardware
 * slots as it goes.
 */
#include "ZorvAnimationTrack.h"

#include "ZorvAnimation.h"
#include "ZorvException.h"
#include "ZorvMesh.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

VertexAnimationTrack::VertexAnimationTrack(Animation* parent, unsigned short handle, VertexAnimationType animType)
    : AnimationTrack(parent, handle), mAnimationType(animType) {}

// The vertex data is kept as a plain pointer and used by each apply, so it must outlive the track.
VertexAnimationTrack::VertexAnimationTrack(Animation* parent, unsigned short handle, VertexAnimationType animType,
                                           VertexData* targetData, TargetMode target)
    : AnimationTrack(parent, handle), mAnimationType(animType), mTargetVertexData(targetData), mTargetMode(target) {}

VertexMorphKeyFrame* VertexAnimationTrack::createVertexMorphKeyFrame(Real timePos) {
    if (mAnimationType != VERTEX_ANIM_MORPH) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Morph keyframes can only be created on vertex tracks of type morph.",
                    "VertexAnimationTrack::createVertexMorphKeyFrame");
    }
    return static_cast<VertexMorphKeyFrame*>(createKeyFrame(timePos));
}

VertexPoseKeyFrame* VertexAnimationTrack::createVertexPoseKeyFrame(Real timePos) {
    if (mAnimationType != VERTEX_ANIM_POSE) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Pose keyframes can only be created on vertex tracks of type pose.",
                    "VertexAnimationTrack::createVertexPoseKeyFrame");
    }
    return static_cast<VertexPoseKeyFrame*>(createKeyFrame(timePos));
}

VertexMorphKeyFrame* VertexAnimationTrack::getVertexMorphKeyFrame(size_t index) const {
    if (mAnimationType != VERTEX_ANIM_MORPH) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Morph keyframes can only be created on vertex tracks of type morph.",
                    "VertexAnimationTrack::getVertexMorphKeyFrame");
    }
    return static_cast<VertexMorphKeyFrame*>(getKeyFrame(index));
}

VertexPoseKeyFrame* VertexAnimationTrack::getVertexPoseKeyFrame(size_t index) const {
    if (mAnimationType != VERTEX_ANIM_POSE) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Pose keyframes can only be created on vertex tracks of type pose.",
                    "VertexAnimationTrack::getVertexPoseKeyFrame");
    }
    return static_cast<VertexPoseKeyFrame*>(getKeyFrame(index));
}

// Has to agree with the casts in the typed create and get methods, which check only mAnimationType
// and not the frame itself. Every type other than pose gets morph frames.
KeyFrame* VertexAnimationTrack::createKeyFrameImpl(Real time) {
    if (mAnimationType == VERTEX_ANIM_POSE) return new VertexPoseKeyFrame(this, time);
    return new VertexMorphKeyFrame(this, time);
}

void VertexAnimationTrack::apply(const TimeIndex& timeIndex, Real weight, Real) {
    applyToVertexData(mTargetVertexData, timeIndex, weight);
}

void VertexAnimationTrack::applyToVertexData(VertexData* data, const TimeIndex& timeIndex, Real weight,
                                             const PoseList* poseList) {
    // An empty track has no key frames to look up, so this test must come before
    // getKeyFramesAtTime.
    if (mKeyFrames.empty() || !data) return;
    KeyFrame* kf1;
    KeyFrame* kf2;
    const Real t = getKeyFramesAtTime(timeIndex, &kf1, &kf2);

    if (mAnimationType == VERTEX_ANIM_MORPH) {
        const VertexMorphKeyFrame* vkf1 = static_cast<const VertexMorphKeyFrame*>(kf1);
        const VertexMorphKeyFrame* vkf2 = static_cast<const VertexMorphKeyFrame*>(kf2);
        const HardwareVertexBufferSharedPtr& b1 = vkf1->getVertexBuffer();
        const HardwareVertexBufferSharedPtr& b2 = vkf2->getVertexBuffer();
        if (b1.isNull() || b2.isNull()) return;
        if (mTargetMode == TARGET_HARDWARE) {
            const VertexElement* posElem = data->vertexDeclaration->findElementBySemantic(SEM_POSITION);
            if (!posElem || data->hwAnimationDataList.empty()) return;
            // The first buffer takes the place of the normal positions and the second goes to the
            // extra slot; the factor t is passed along for blending the two. The weight plays no
            // part in morphing.
            data->vertexBufferBinding->setBinding(posElem->getSource(), b1);
            data->vertexBufferBinding->setBinding(data->hwAnimationDataList[0].targetBufferIndex, b2);
            data->hwAnimationDataList[0].parametric = t;
        } else {
            Mesh::softwareVertexMorph(t, b1, b2, data);
        }
        return;
    }

    const VertexPoseKeyFrame* vkf1 = static_cast<const VertexPoseKeyFrame*>(kf1);
    const VertexPoseKeyFrame* vkf2 = static_cast<const VertexPoseKeyFrame*>(kf2);
    // Pose references are only indices, so without a list there is nothing to apply.
    if (!poseList) return;
    auto poseAt = [poseList](unsigned short i) -> const Pose* { return i < poseList->size() ? (*poseList)[i] : nullptr; };
    for (const VertexPoseKeyFrame::PoseRef& r1 : vkf1->getPoseReferences()) {
        // Stays 0 if the second key frame lacks this pose, which then fades out towards that
        // frame.
        Real i2 = 0;
        for (const VertexPoseKeyFrame::PoseRef& r2 : vkf2->getPoseReferences()) {
            if (r2.poseIndex == r1.poseIndex) {
                i2 = r2.influence;
                break;
            }
        }
        // With influences 0.8 and 0.4, t = 0.25 and weight 0.5 this gives (0.8 - 0.1) * 0.5 =
        // 0.35. If the second frame lacked the pose it would be (0.8 - 0.2) * 0.5 = 0.3.
        const Real influence = (r1.influence + t * (i2 - r1.influence)) * weight;
        if (const Pose* p = poseAt(r1.poseIndex)) applyPoseToVertexData(p, data, influence);
    }
    // Handles poses found only in the second key frame, which fade in from 0. Those in both frames
    // were blended above and would be added twice without the inFirst test.
    for (const VertexPoseKeyFrame::PoseRef& r2 : vkf2->getPoseReferences()) {
        bool inFirst = false;
        for (const VertexPoseKeyFrame::PoseRef& r1 : vkf1->getPoseReferences()) {
            if (r1.poseIndex == r2.poseIndex) {
                inFirst = true;
                break;
            }
        }
        if (inFirst) continue;
        // An influence of 0.4 at t = 0.25 and weight 0.5 gives 0.05. An index past the end of the
        // list, or a null entry, is passed over.
        if (const Pose* p = poseAt(r2.poseIndex)) applyPoseToVertexData(p, data, t * r2.influence * weight);
    }
}

// In hardware mode each call takes the next slot, and the count runs on across calls, so it must
// be reset before a new round of poses. With two slots, a third pose raises the count to 3 and
// binds nothing.
void VertexAnimationTrack::applyPoseToVertexData(const Pose* pose, VertexData* data, Real influence) {
    if (mTargetMode == TARGET_HARDWARE) {
        // Poses beyond the hardware elements are counted but not bound.
        if (data->hwAnimDataItemsUsed < data->hwAnimationDataList.size()) {
            VertexData::HardwareAnimationData& animData = data->hwAnimationDataList[data->hwAnimDataItemsUsed];
            data->vertexBufferBinding->setBinding(animData.targetBufferIndex,
                                                  pose->_getHardwareVertexBuffer(data->vertexCount));
            animData.parametric = influence;
        }
        ++data->hwAnimDataItemsUsed;
    } else {
        Mesh::softwareVertexPoseBlend(influence, pose->getVertexOffsets(), data);
    }
}

bool VertexAnimationTrack::hasNonZeroKeyFrames() const {
    // Morph frames refer to whole vertex buffers and have no influence to test, so having a frame
    // is enough.
    if (mAnimationType == VERTEX_ANIM_MORPH) return !mKeyFrames.empty();
    for (const KeyFrame* k : mKeyFrames) {
        for (const VertexPoseKeyFrame::PoseRef& r : static_cast<const VertexPoseKeyFrame*>(k)->getPoseReferences()) {
            if (r.influence > 0) return true;
        }
    }
    return false;
}

// The clone works on the same vertex data as this track, since only the pointer is passed on. The
// caller receives a new object.
VertexAnimationTrack* VertexAnimationTrack::_clone(Animation* newParent) const {
    VertexAnimationTrack* t = new VertexAnimationTrack(newParent, mHandle, mAnimationType, mTargetVertexData, mTargetMode);
    populateClone(t);
    return t;
}

} // namespace Zorv
