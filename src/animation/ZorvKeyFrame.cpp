/*
 * Stores what a track holds at one point in time: a plain value, a transform, a morph buffer or a
 * list of pose influences. The transform setters report edits to the parent track so that it can
 * drop data derived from its keys. Each _clone makes a key of its own type with the same time,
 * attached to the new parent.
 */
#include "ZorvKeyFrame.h"

#include <algorithm>

#include "ZorvAnimationTrack.h"

namespace Zorv {

KeyFrame::KeyFrame(const AnimationTrack* parent, Real time) : mTime(time), mParentTrack(parent) {}

KeyFrame::~KeyFrame() = default;

KeyFrame* KeyFrame::_clone(AnimationTrack* newParent) const { return new KeyFrame(newParent, mTime); }

NumericKeyFrame::NumericKeyFrame(const AnimationTrack* parent, Real time) : KeyFrame(parent, time) {}

KeyFrame* NumericKeyFrame::_clone(AnimationTrack* newParent) const {
    // The copy names newParent but is not added to its list; AnimationTrack::populateClone does
    // that.
    NumericKeyFrame* k = new NumericKeyFrame(newParent, mTime);
    k->mValue = mValue;
    return k;
}

TransformKeyFrame::TransformKeyFrame(const AnimationTrack* parent, Real time) : KeyFrame(parent, time) {}

void TransformKeyFrame::setTranslate(const Vector3& trans) {
    mTranslate = trans;
    // Scratch keys that receive an interpolated result have no parent track, so writing to them
    // must not notify anyone.
    if (mParentTrack) mParentTrack->_keyFrameDataChanged();
}

void TransformKeyFrame::setScale(const Vector3& scale) {
    mScale = scale;
    if (mParentTrack) mParentTrack->_keyFrameDataChanged();
}

void TransformKeyFrame::setRotation(const Quaternion& rot) {
    mRotate = rot;
    if (mParentTrack) mParentTrack->_keyFrameDataChanged();
}

KeyFrame* TransformKeyFrame::_clone(AnimationTrack* newParent) const {
    TransformKeyFrame* k = new TransformKeyFrame(newParent, mTime);
    // Assigning the members directly avoids a change notice to the new parent for each field.
    k->mTranslate = mTranslate;
    k->mScale = mScale;
    k->mRotate = mRotate;
    return k;
}

VertexMorphKeyFrame::VertexMorphKeyFrame(const AnimationTrack* parent, Real time) : KeyFrame(parent, time) {}

KeyFrame* VertexMorphKeyFrame::_clone(AnimationTrack* newParent) const {
    VertexMorphKeyFrame* k = new VertexMorphKeyFrame(newParent, mTime);
    k->mBuffer = mBuffer;
    return k;
}

VertexPoseKeyFrame::VertexPoseKeyFrame(const AnimationTrack* parent, Real time) : KeyFrame(parent, time) {}

// Appends without looking for an existing entry, so repeated calls with one index leave several.
void VertexPoseKeyFrame::addPoseReference(unsigned short poseIndex, Real influence) {
    mPoseRefs.push_back(PoseRef(poseIndex, influence));
}

// Changes the first entry for the pose and adds one if there is none.
void VertexPoseKeyFrame::updatePoseReference(unsigned short poseIndex, Real influence) {
    for (PoseRef& r : mPoseRefs) {
        if (r.poseIndex == poseIndex) {
            r.influence = influence;
            return;
        }
    }
    addPoseReference(poseIndex, influence);
}

// Removes every entry for the pose; an index that is not listed changes nothing.
void VertexPoseKeyFrame::removePoseReference(unsigned short poseIndex) {
    mPoseRefs.erase(std::remove_if(mPoseRefs.begin(), mPoseRefs.end(),
                                   [poseIndex](const PoseRef& r) { return r.poseIndex == poseIndex; }),
                    mPoseRefs.end());
}

void VertexPoseKeyFrame::removeAllPoseReferences() { mPoseRefs.clear(); }

KeyFrame* VertexPoseKeyFrame::_clone(AnimationTrack* newParent) const {
    VertexPoseKeyFrame* k = new VertexPoseKeyFrame(newParent, mTime);
    k->mPoseRefs = mPoseRefs;
    return k;
}

} // namespace Zorv
