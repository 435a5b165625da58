/**
 * @file ZorvAnimation.h
 * @brief A named, timed set of tracks.
 */
#ifndef ZORV_ANIMATION_H
#define ZORV_ANIMATION_H

#include "ZorvAnimationTrack.h"
#include "ZorvPrerequisites.h"

#include <map>
#include <set>
#include <vector>

namespace Zorv {

class Skeleton;

/**
 * @brief Tracks keyed by handle, with a length in seconds and interpolation modes.
 *
 * Owns its tracks. A sorted list of every key time of every track (rebuilt lazily after a
 * change) turns a time into a `TimeIndex`, with which each track finds its keys in O(1).
 */
class ZORV_EXPORT Animation {
public:
    enum InterpolationMode { INTERP_LINEAR = 0, INTERP_SPLINE = 1 };
    enum RotationInterpolationMode { ROTINTERP_LINEAR = 0, ROTINTERP_SPHERICAL = 1 };

    typedef std::map<unsigned short, NodeAnimationTrack*> NodeTrackList;
    typedef std::map<unsigned short, NumericAnimationTrack*> NumericTrackList;
    typedef std::map<unsigned short, VertexAnimationTrack*> VertexTrackList;
    typedef std::vector<Real> BoneBlendMask;
    typedef std::set<unsigned short> TrackHandleList;
    typedef std::vector<Real> KeyFrameTimeList;

    Animation(const String& name, Real length);
    virtual ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    const String& getName() const { return mName; }
    Real getLength() const { return mLength; }
    void setLength(Real len);

    /// @throws ItemIdentityException when the handle is in use.
    NodeAnimationTrack* createNodeTrack(unsigned short handle);
    NodeAnimationTrack* createNodeTrack(unsigned short handle, Node* node);
    unsigned short getNumNodeTracks() const { return static_cast<unsigned short>(mNodeTrackList.size()); }
    bool hasNodeTrack(unsigned short handle) const;
    /// @throws ItemIdentityException when there is no such track.
    NodeAnimationTrack* getNodeTrack(unsigned short handle) const;
    void destroyNodeTrack(unsigned short handle);
    void destroyAllNodeTracks();
    const NodeTrackList& _getNodeTrackList() const { return mNodeTrackList; }

    /// @throws ItemIdentityException when the handle is in use.
    NumericAnimationTrack* createNumericTrack(unsigned short handle);
    NumericAnimationTrack* createNumericTrack(unsigned short handle, const AnimableValuePtr& anim);
    unsigned short getNumNumericTracks() const { return static_cast<unsigned short>(mNumericTrackList.size()); }
    bool hasNumericTrack(unsigned short handle) const;
    /// @throws ItemIdentityException when there is no such track.
    NumericAnimationTrack* getNumericTrack(unsigned short handle) const;
    void destroyNumericTrack(unsigned short handle);
    void destroyAllNumericTracks();
    const NumericTrackList& _getNumericTrackList() const { return mNumericTrackList; }

    /// @throws ItemIdentityException when the handle is in use.
    VertexAnimationTrack* createVertexTrack(unsigned short handle, VertexAnimationType animType);
    VertexAnimationTrack* createVertexTrack(unsigned short handle, VertexData* data, VertexAnimationType animType);
    unsigned short getNumVertexTracks() const { return static_cast<unsigned short>(mVertexTrackList.size()); }
    bool hasVertexTrack(unsigned short handle) const;
    /// @throws ItemIdentityException when there is no such track.
    VertexAnimationTrack* getVertexTrack(unsigned short handle) const;
    void destroyVertexTrack(unsigned short handle);
    void destroyAllVertexTracks();
    virtual void destroyAllTracks();
    const VertexTrackList& _getVertexTrackList() const { return mVertexTrackList; }

    void setInterpolationMode(InterpolationMode im) { mInterpolationMode = im; }
    InterpolationMode getInterpolationMode() const { return mInterpolationMode; }
    void setRotationInterpolationMode(RotationInterpolationMode im) { mRotationInterpolationMode = im; }
    RotationInterpolationMode getRotationInterpolationMode() const { return mRotationInterpolationMode; }
    static void setDefaultInterpolationMode(InterpolationMode im) { msDefaultInterpolationMode = im; }
    static InterpolationMode getDefaultInterpolationMode() { return msDefaultInterpolationMode; }
    static void setDefaultRotationInterpolationMode(RotationInterpolationMode im) {
        msDefaultRotationInterpolationMode = im;
    }
    static RotationInterpolationMode getDefaultRotationInterpolationMode() {
        return msDefaultRotationInterpolationMode;
    }

    /// Applies every track to its own target.
    virtual void apply(Real timePos, Real weight = 1.0, Real scale = 1.0);
    /// Applies every node track to one node.
    void applyToNode(Node* node, Real timePos, Real weight = 1.0, Real scale = 1.0);
    /// Applies every numeric track to one animable value.
    void applyToAnimable(const AnimableValuePtr& anim, Real timePos, Real weight = 1.0, Real scale = 1.0);
    /// Applies every node track to the bone of the same handle; tracks without a bone are skipped.
    void apply(Skeleton* skeleton, Real timePos, Real weight = 1.0, Real scale = 1.0);
    /**
     * @brief As `apply(skeleton, ...)`, each bone's weight multiplied by its mask entry; bones
     * past the end of the mask count as unmasked (factor 1).
     */
    void apply(Skeleton* skeleton, Real timePos, Real weight, const BoneBlendMask* blendMask, Real scale);
    /// Applies every vertex track to one vertex data.
    void applyToVertexData(VertexData* data, Real timePos, Real weight = 1.0, const PoseList* poseList = nullptr);

    /**
     * @brief Removes redundant data: vertex tracks that change nothing, and repeated node keys;
     * with `discardIdentityNodeTracks` also node tracks whose keys are all identities.
     */
    virtual void optimise(bool discardIdentityNodeTracks = true);
    /// Removes from `tracks` the handles whose node tracks move their node here.
    void _collectIdentityNodeTracks(TrackHandleList& tracks) const;
    void _destroyNodeTracks(const TrackHandleList& tracks);

    /**
     * @brief The wrapped time and its global key index.
     *
     * Times past the length wrap to (0, length] (a time equal to the length stays); a time that
     * is not finite counts as 0, so no input can make the wrap loop forever.
     */
    TimeIndex _getTimeIndex(Real timePos) const;
    /// The wrapping of `_getTimeIndex` for any length.
    static Real wrapTime(Real timePos, Real length);

    /// A copy with the same length, modes and tracks (keys included).
    virtual Animation* clone(const String& newName) const;

    /// Marks the global key time list for rebuilding; tracks call it when their keys change.
    void _keyFrameListChanged() { mKeyFrameTimesDirty = true; }
    const KeyFrameTimeList& _getKeyFrameTimes() const;

protected:
    void buildKeyFrameTimeList() const;
    virtual void collectKeyFrameTimes(KeyFrameTimeList& times) const;
    virtual void buildKeyFrameIndexMaps(const KeyFrameTimeList& times) const;

    String mName;
    Real mLength;
    NodeTrackList mNodeTrackList;
    NumericTrackList mNumericTrackList;
    VertexTrackList mVertexTrackList;
    InterpolationMode mInterpolationMode;
    RotationInterpolationMode mRotationInterpolationMode;
    mutable KeyFrameTimeList mKeyFrameTimes;
    mutable bool mKeyFrameTimesDirty = false;

    static InterpolationMode msDefaultInterpolationMode;
    static RotationInterpolationMode msDefaultRotationInterpolationMode;
};

} // namespace Zorv

#endif
