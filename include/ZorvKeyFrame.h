/**
 * @file ZorvKeyFrame.h
 * @brief The key frames of animation tracks: transforms, numeric values, morph targets and pose mixes.
 */
#ifndef ZORV_KEYFRAME_H
#define ZORV_KEYFRAME_H

#include "ZorvAny.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvPrerequisites.h"
#include "ZorvQuaternion.h"
#include "ZorvVector3.h"

#include <vector>

namespace Zorv {

class AnimationTrack;

/**
 * @brief A point in time on one track. Made only by the track (`AnimationTrack::createKeyFrame`),
 * which owns it and keeps its keys sorted by time.
 */
class ZORV_EXPORT KeyFrame {
public:
    KeyFrame(const AnimationTrack* parent, Real time);
    virtual ~KeyFrame();
    KeyFrame(const KeyFrame&) = delete;
    KeyFrame& operator=(const KeyFrame&) = delete;

    Real getTime() const { return mTime; }
    /// A copy of this key for another track.
    virtual KeyFrame* _clone(AnimationTrack* newParent) const;

protected:
    Real mTime;
    const AnimationTrack* mParentTrack;
};

/// A key holding one value of an animable (an integer, a real, a vector, a colour, ...).
class ZORV_EXPORT NumericKeyFrame : public KeyFrame {
public:
    NumericKeyFrame(const AnimationTrack* parent, Real time);
    const Any& getValue() const { return mValue; }
    void setValue(const Any& val) { mValue = val; }
    KeyFrame* _clone(AnimationTrack* newParent) const override;

protected:
    Any mValue;
};

/// A key holding a node's translation, scale and rotation.
class ZORV_EXPORT TransformKeyFrame : public KeyFrame {
public:
    TransformKeyFrame(const AnimationTrack* parent, Real time);

    /// Setters tell the track that its splines must be rebuilt.
    virtual void setTranslate(const Vector3& trans);
    const Vector3& getTranslate() const { return mTranslate; }
    virtual void setScale(const Vector3& scale);
    const Vector3& getScale() const { return mScale; }
    virtual void setRotation(const Quaternion& rot);
    const Quaternion& getRotation() const { return mRotate; }
    KeyFrame* _clone(AnimationTrack* newParent) const override;

protected:
    Vector3 mTranslate = Vector3::ZERO;
    Vector3 mScale = Vector3::UNIT_SCALE;
    Quaternion mRotate = Quaternion::IDENTITY;
};

/// A morph target: the positions (three floats per vertex, packed) at this time.
class ZORV_EXPORT VertexMorphKeyFrame : public KeyFrame {
public:
    VertexMorphKeyFrame(const AnimationTrack* parent, Real time);
    void setVertexBuffer(const HardwareVertexBufferSharedPtr& buf) { mBuffer = buf; }
    const HardwareVertexBufferSharedPtr& getVertexBuffer() const { return mBuffer; }
    KeyFrame* _clone(AnimationTrack* newParent) const override;

protected:
    HardwareVertexBufferSharedPtr mBuffer;
};

/// A mix of poses of the mesh (by index into its pose list) with their influences.
class ZORV_EXPORT VertexPoseKeyFrame : public KeyFrame {
public:
    struct PoseRef {
        /// Index into the mesh's pose list.
        unsigned short poseIndex;
        Real influence;
        PoseRef(unsigned short p, Real i) : poseIndex(p), influence(i) {}
    };
    typedef std::vector<PoseRef> PoseRefList;

    VertexPoseKeyFrame(const AnimationTrack* parent, Real time);

    void addPoseReference(unsigned short poseIndex, Real influence);
    /// Updates the reference to `poseIndex`, or adds one.
    void updatePoseReference(unsigned short poseIndex, Real influence);
    void removePoseReference(unsigned short poseIndex);
    void removeAllPoseReferences();
    const PoseRefList& getPoseReferences() const { return mPoseRefs; }
    KeyFrame* _clone(AnimationTrack* newParent) const override;

protected:
    PoseRefList mPoseRefs;
};

} // namespace Zorv

#endif
