/**
 * @file ZorvAnimationTrack.h
 * @brief Tracks of key frames that drive one target each: nodes, animable values or vertex data.
 */
#ifndef ZORV_ANIMATIONTRACK_H
#define ZORV_ANIMATIONTRACK_H

#include "ZorvAnimable.h"
#include "ZorvKeyFrame.h"
#include "ZorvRotationalSpline.h"
#include "ZorvSimpleSpline.h"
#include "ZorvPose.h"
#include "ZorvPrerequisites.h"
#include "ZorvSubMesh.h"

#include <limits>
#include <vector>

namespace Zorv {

class Animation;
class Node;
class VertexData;

/**
 * @brief A time position, optionally with the index of the first global key time not below it,
 * which lets every track of the animation find its keys by table lookup.
 */
class ZORV_EXPORT TimeIndex {
public:
    static constexpr size_t INVALID_KEY_INDEX = std::numeric_limits<size_t>::max();

    explicit TimeIndex(Real timePos) : mTimePos(timePos) {}
    TimeIndex(Real timePos, size_t keyIndex) : mTimePos(timePos), mKeyIndex(keyIndex) {}
    bool hasKeyIndex() const { return mKeyIndex != INVALID_KEY_INDEX; }
    Real getTimePos() const { return mTimePos; }
    size_t getKeyIndex() const { return mKeyIndex; }

protected:
    Real mTimePos;
    size_t mKeyIndex = INVALID_KEY_INDEX;
};

/**
 * @brief The keys of one target, sorted by time, owned by the track; the track is owned by its
 * `Animation`.
 *
 * Key counts and indices are `size_t`: a file may hold more keys than 16 bits count.
 */
class ZORV_EXPORT AnimationTrack {
public:
    /// Lets the application supply interpolated keys itself.
    class ZORV_EXPORT Listener {
    public:
        virtual ~Listener();
        /// Fills `kf` and returns true to replace the track's own interpolation.
        virtual bool getInterpolatedKeyFrame(const AnimationTrack* t, const TimeIndex& timeIndex, KeyFrame* kf) = 0;
    };

    AnimationTrack(Animation* parent, unsigned short handle);
    virtual ~AnimationTrack();
    AnimationTrack(const AnimationTrack&) = delete;
    AnimationTrack& operator=(const AnimationTrack&) = delete;

    unsigned short getHandle() const { return mHandle; }
    Animation* getParent() const { return mParent; }

    size_t getNumKeyFrames() const { return mKeyFrames.size(); }
    /// @throws InvalidParametersException past the last key.
    KeyFrame* getKeyFrame(size_t index) const;
    /// A new key, placed after every key with the same or an earlier time.
    virtual KeyFrame* createKeyFrame(Real timePos);
    virtual void removeKeyFrame(size_t index);
    virtual void removeAllKeyFrames();

    /**
     * @brief The keys around a time and the position between them in [0, 1).
     *
     * Past the last key the track wraps: the second key is the first one, counted at the
     * animation's length plus its time. A track without keys gives null keys and 0.
     */
    virtual Real getKeyFramesAtTime(const TimeIndex& timeIndex, KeyFrame** keyFrame1, KeyFrame** keyFrame2,
                                    size_t* firstKeyIndex = nullptr) const;
    /// Fills `kf` (of this track's key type) with the key at a time.
    virtual void getInterpolatedKeyFrame(const TimeIndex& timeIndex, KeyFrame* kf) const = 0;
    /// Applies the track to its own target.
    virtual void apply(const TimeIndex& timeIndex, Real weight = 1.0, Real scale = 1.0) = 0;

    /// Called when a key's data changed (splines are rebuilt).
    virtual void _keyFrameDataChanged() const {}
    /// False when every key is an identity (the track changes nothing).
    virtual bool hasNonZeroKeyFrames() const { return true; }
    /// Removes redundant keys.
    virtual void optimise() {}

    /// Inserts this track's key times into a sorted list, once each.
    virtual void _collectKeyFrameTimes(std::vector<Real>& keyFrameTimes) const;
    /// Maps each global key time to the index of this track's first key not earlier than it.
    virtual void _buildKeyFrameIndexMap(const std::vector<Real>& keyFrameTimes);

    void setListener(Listener* l) { mListener = l; }
    Listener* getListener() const { return mListener; }

protected:
    virtual KeyFrame* createKeyFrameImpl(Real time) = 0;
    /// Copies the keys into a clone.
    void populateClone(AnimationTrack* clone) const;
    void keyFrameListChanged();

    typedef std::vector<KeyFrame*> KeyFrameList;
    KeyFrameList mKeyFrames;
    Animation* mParent;
    unsigned short mHandle;
    Listener* mListener = nullptr;
    std::vector<size_t> mKeyFrameIndexMap;
};

/**
 * @brief Moves one node (a bone, for skeleton animations) by translation, rotation and scale keys.
 */
class ZORV_EXPORT NodeAnimationTrack : public AnimationTrack {
public:
    NodeAnimationTrack(Animation* parent, unsigned short handle);
    NodeAnimationTrack(Animation* parent, unsigned short handle, Node* targetNode);
    ~NodeAnimationTrack() override;

    TransformKeyFrame* createNodeKeyFrame(Real timePos);
    TransformKeyFrame* getNodeKeyFrame(size_t index) const;
    Node* getAssociatedNode() const { return mTargetNode; }
    void setAssociatedNode(Node* node) { mTargetNode = node; }

    /// Linear or spline by the animation's modes; rotation by nlerp or slerp.
    void getInterpolatedKeyFrame(const TimeIndex& timeIndex, KeyFrame* kf) const override;
    void apply(const TimeIndex& timeIndex, Real weight = 1.0, Real scale = 1.0) override;
    /**
     * @brief Adds the key at a time to a node: translation × weight × scale, rotation from
     * identity by `weight`, and a scale moved towards unit scale by `scale` (or `weight`).
     */
    void applyToNode(Node* node, const TimeIndex& timeIndex, Real weight = 1.0, Real scale = 1.0);

    void setUseShortestRotationPath(bool useShortestPath) { mUseShortestRotationPath = useShortestPath; }
    bool getUseShortestRotationPath() const { return mUseShortestRotationPath; }

    void _keyFrameDataChanged() const override { mSplineBuildNeeded = true; }
    /// True when some key moves, turns or scales by more than 0.001.
    bool hasNonZeroKeyFrames() const override;
    /// Removes the inner keys of runs of identical keys, keeping two at each end of a run.
    void optimise() override;

    NodeAnimationTrack* _clone(Animation* newParent) const;

protected:
    KeyFrame* createKeyFrameImpl(Real time) override;
    void buildInterpolationSplines() const;

    Node* mTargetNode = nullptr;
    mutable bool mSplineBuildNeeded = false;
    mutable SimpleSpline mPositionSpline;
    mutable SimpleSpline mScaleSpline;
    mutable RotationalSpline mRotationSpline;
    bool mUseShortestRotationPath = true;
};

/// Drives one animable value by numeric keys, interpolated linearly.
class ZORV_EXPORT NumericAnimationTrack : public AnimationTrack {
public:
    NumericAnimationTrack(Animation* parent, unsigned short handle);
    NumericAnimationTrack(Animation* parent, unsigned short handle, const AnimableValuePtr& target);

    NumericKeyFrame* createNumericKeyFrame(Real timePos);
    NumericKeyFrame* getNumericKeyFrame(size_t index) const;
    const AnimableValuePtr& getAssociatedAnimable() const { return mTargetAnim; }
    void setAssociatedAnimable(const AnimableValuePtr& val) { mTargetAnim = val; }

    void getInterpolatedKeyFrame(const TimeIndex& timeIndex, KeyFrame* kf) const override;
    void apply(const TimeIndex& timeIndex, Real weight = 1.0, Real scale = 1.0) override;
    /// Interpolates, multiplies by weight × scale and applies the result as a delta.
    void applyToAnimable(const AnimableValuePtr& anim, const TimeIndex& timeIndex, Real weight = 1.0,
                         Real scale = 1.0);

    NumericAnimationTrack* _clone(Animation* newParent) const;

protected:
    KeyFrame* createKeyFrameImpl(Real time) override;

    AnimableValuePtr mTargetAnim;
};

/**
 * @brief Morphs or blends poses into one vertex data: handle 0 is a mesh's shared data,
 * n the dedicated data of sub-mesh n − 1.
 */
class ZORV_EXPORT VertexAnimationTrack : public AnimationTrack {
public:
    enum TargetMode {
        /// Written into the target's position buffer.
        TARGET_SOFTWARE = 0,
        /// Bound as extra buffers for a vertex program to blend.
        TARGET_HARDWARE = 1
    };

    VertexAnimationTrack(Animation* parent, unsigned short handle, VertexAnimationType animType);
    VertexAnimationTrack(Animation* parent, unsigned short handle, VertexAnimationType animType,
                         VertexData* targetData, TargetMode target = TARGET_SOFTWARE);

    VertexAnimationType getAnimationType() const { return mAnimationType; }

    /// @throws InvalidParametersException unless this is a morph track.
    VertexMorphKeyFrame* createVertexMorphKeyFrame(Real timePos);
    /// @throws InvalidParametersException unless this is a pose track.
    VertexPoseKeyFrame* createVertexPoseKeyFrame(Real timePos);
    VertexMorphKeyFrame* getVertexMorphKeyFrame(size_t index) const;
    VertexPoseKeyFrame* getVertexPoseKeyFrame(size_t index) const;

    /// Vertex keys are not interpolated into a key; they are applied directly.
    void getInterpolatedKeyFrame(const TimeIndex&, KeyFrame*) const override {}
    void apply(const TimeIndex& timeIndex, Real weight = 1.0, Real scale = 1.0) override;
    /**
     * @brief Morphs or blends into `data` at a time.
     *
     * Pose references to poses missing from `poseList`, morph keys whose buffers are shorter
     * than the data, and hardware targets without a free hardware animation element are skipped.
     */
    virtual void applyToVertexData(VertexData* data, const TimeIndex& timeIndex, Real weight = 1.0,
                                   const PoseList* poseList = nullptr);

    void setAssociatedVertexData(VertexData* data) { mTargetVertexData = data; }
    VertexData* getAssociatedVertexData() const { return mTargetVertexData; }
    void setTargetMode(TargetMode m) { mTargetMode = m; }
    TargetMode getTargetMode() const { return mTargetMode; }

    /// Morph: any key; pose: any reference with an influence above 0.
    bool hasNonZeroKeyFrames() const override;

    VertexAnimationTrack* _clone(Animation* newParent) const;

protected:
    KeyFrame* createKeyFrameImpl(Real time) override;
    /// Mixes one pose in with an influence, in the track's target mode.
    void applyPoseToVertexData(const Pose* pose, VertexData* data, Real influence);

    VertexAnimationType mAnimationType;
    VertexData* mTargetVertexData = nullptr;
    TargetMode mTargetMode = TARGET_SOFTWARE;
};

} // namespace Zorv

#endif
