/*
 * Keeps the tracks of one animation in three maps, for nodes, numeric values and vertices, and
 * applies them at a given time. The animation owns its tracks and deletes them itself. To apply, a
 * time is wrapped into the length, looked up once in a merged list of the key times of all tracks,
 * and handed to the tracks as a TimeIndex. Adding or removing a track calls _keyFrameListChanged,
 * and a list flagged as dirty is rebuilt at the next lookup, together with the index map of each
 * track.
 */
#include "ZorvAnimation.h"

#include <algorithm>
#include <cmath>

#include "ZorvException.h"
#include "ZorvBone.h"
#include "ZorvSkeleton.h"
#include "ZorvStringConverter.h"

namespace Zorv {

// The constructor copies these defaults into each new animation, so changing them later leaves
// existing animations as they are.
Animation::InterpolationMode Animation::msDefaultInterpolationMode = Animation::INTERP_LINEAR;
Animation::RotationInterpolationMode Animation::msDefaultRotationInterpolationMode = Animation::ROTINTERP_LINEAR;

Animation::Animation(const String& name, Real length)
    : mName(name),
      mLength(length),
      mInterpolationMode(msDefaultInterpolationMode),
      mRotationInterpolationMode(msDefaultRotationInterpolationMode) {}

Animation::~Animation() { destroyAllTracks(); }

// The merged key times don't depend on the length, which is read only when a time is wrapped, so
// nothing needs rebuilding here.
void Animation::setLength(Real len) { mLength = len; }

// The duplicate check comes before the allocation: overwriting a map entry would lose the only
// owning pointer to the old track. The returned pointer stays owned by the animation and is valid
// until the track is destroyed.
NodeAnimationTrack* Animation::createNodeTrack(unsigned short handle) {
    if (hasNodeTrack(handle)) {
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM,
                    "Node track with the specified handle " + StringConverter::toString(handle) + " already exists",
                    "Animation::createNodeTrack");
    }
    NodeAnimationTrack* t = new NodeAnimationTrack(this, handle);
    mNodeTrackList[handle] = t;
    _keyFrameListChanged();
    return t;
}

NodeAnimationTrack* Animation::createNodeTrack(unsigned short handle, Node* node) {
    NodeAnimationTrack* t = createNodeTrack(handle);
    t->setAssociatedNode(node);
    return t;
}

bool Animation::hasNodeTrack(unsigned short handle) const { return mNodeTrackList.count(handle) != 0; }

// An unknown handle is an error here, whereas destroyNodeTrack ignores it. Callers that are unsure
// should ask hasNodeTrack first.
NodeAnimationTrack* Animation::getNodeTrack(unsigned short handle) const {
    auto i = mNodeTrackList.find(handle);
    if (i == mNodeTrackList.end()) {
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    "Cannot find node track with the specified handle " + StringConverter::toString(handle),
                    "Animation::getNodeTrack");
    }
    return i->second;
}

void Animation::destroyNodeTrack(unsigned short handle) {
    auto i = mNodeTrackList.find(handle);
    if (i == mNodeTrackList.end()) return;
    delete i->second;
    mNodeTrackList.erase(i);
    // The merged list still holds the key times of the deleted track, and the positions in the
    // other tracks' index maps refer to that list, so both have to be renewed.
    _keyFrameListChanged();
}

void Animation::destroyAllNodeTracks() {
    for (auto& t : mNodeTrackList) delete t.second;
    mNodeTrackList.clear();
    _keyFrameListChanged();
}

// Each kind of track has its own map, so a numeric track may use the same handle as a node or
// vertex track.
NumericAnimationTrack* Animation::createNumericTrack(unsigned short handle) {
    if (hasNumericTrack(handle)) {
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM,
                    "Numeric track with the specified handle " + StringConverter::toString(handle) + " already exists",
                    "Animation::createNumericTrack");
    }
    NumericAnimationTrack* t = new NumericAnimationTrack(this, handle);
    mNumericTrackList[handle] = t;
    _keyFrameListChanged();
    return t;
}

NumericAnimationTrack* Animation::createNumericTrack(unsigned short handle, const AnimableValuePtr& anim) {
    NumericAnimationTrack* t = createNumericTrack(handle);
    t->setAssociatedAnimable(anim);
    return t;
}

bool Animation::hasNumericTrack(unsigned short handle) const { return mNumericTrackList.count(handle) != 0; }

NumericAnimationTrack* Animation::getNumericTrack(unsigned short handle) const {
    auto i = mNumericTrackList.find(handle);
    if (i == mNumericTrackList.end()) {
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    "Cannot find numeric track with the specified handle " + StringConverter::toString(handle),
                    "Animation::getNumericTrack");
    }
    return i->second;
}

void Animation::destroyNumericTrack(unsigned short handle) {
    auto i = mNumericTrackList.find(handle);
    if (i == mNumericTrackList.end()) return;
    delete i->second;
    mNumericTrackList.erase(i);
    _keyFrameListChanged();
}

void Animation::destroyAllNumericTracks() {
    for (auto& t : mNumericTrackList) delete t.second;
    mNumericTrackList.clear();
    _keyFrameListChanged();
}

VertexAnimationTrack* Animation::createVertexTrack(unsigned short handle, VertexAnimationType animType) {
    if (hasVertexTrack(handle)) {
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM,
                    "Vertex track with the specified handle " + StringConverter::toString(handle) + " already exists",
                    "Animation::createVertexTrack");
    }
    VertexAnimationTrack* t = new VertexAnimationTrack(this, handle, animType);
    mVertexTrackList[handle] = t;
    _keyFrameListChanged();
    return t;
}

VertexAnimationTrack* Animation::createVertexTrack(unsigned short handle, VertexData* data,
                                                   VertexAnimationType animType) {
    VertexAnimationTrack* t = createVertexTrack(handle, animType);
    t->setAssociatedVertexData(data);
    return t;
}

bool Animation::hasVertexTrack(unsigned short handle) const { return mVertexTrackList.count(handle) != 0; }

VertexAnimationTrack* Animation::getVertexTrack(unsigned short handle) const {
    auto i = mVertexTrackList.find(handle);
    if (i == mVertexTrackList.end()) {
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    "Cannot find vertex track with the specified handle " + StringConverter::toString(handle),
                    "Animation::getVertexTrack");
    }
    return i->second;
}

void Animation::destroyVertexTrack(unsigned short handle) {
    auto i = mVertexTrackList.find(handle);
    if (i == mVertexTrackList.end()) return;
    delete i->second;
    mVertexTrackList.erase(i);
    _keyFrameListChanged();
}

void Animation::destroyAllVertexTracks() {
    for (auto& t : mVertexTrackList) delete t.second;
    mVertexTrackList.clear();
    _keyFrameListChanged();
}

void Animation::destroyAllTracks() {
    destroyAllNodeTracks();
    destroyAllNumericTracks();
    destroyAllVertexTracks();
}

// Uses the targets associated with the tracks. The time is wrapped and searched once, and the same
// index serves every track, which works because all index maps are built from the same list.
void Animation::apply(Real timePos, Real weight, Real scale) {
    const TimeIndex timeIndex = _getTimeIndex(timePos);
    for (auto& t : mNodeTrackList) t.second->apply(timeIndex, weight, scale);
    for (auto& t : mNumericTrackList) t.second->apply(timeIndex, weight, scale);
    for (auto& t : mVertexTrackList) t.second->apply(timeIndex, weight, scale);
}

// Applies every node track to the one given node, whatever the tracks' handles or associated nodes
// are.
void Animation::applyToNode(Node* node, Real timePos, Real weight, Real scale) {
    const TimeIndex timeIndex = _getTimeIndex(timePos);
    for (auto& t : mNodeTrackList) t.second->applyToNode(node, timeIndex, weight, scale);
}

void Animation::applyToAnimable(const AnimableValuePtr& anim, Real timePos, Real weight, Real scale) {
    const TimeIndex timeIndex = _getTimeIndex(timePos);
    for (auto& t : mNumericTrackList) t.second->applyToAnimable(anim, timeIndex, weight, scale);
}

void Animation::apply(Skeleton* skeleton, Real timePos, Real weight, Real scale) {
    apply(skeleton, timePos, weight, nullptr, scale);
}

// Here a track's handle is taken as the handle of a bone in the given skeleton, and the nodes
// associated with the tracks play no part. That lets one animation drive several skeletons.
void Animation::apply(Skeleton* skeleton, Real timePos, Real weight, const BoneBlendMask* blendMask, Real scale) {
    const TimeIndex timeIndex = _getTimeIndex(timePos);
    for (auto& t : mNodeTrackList) {
        const unsigned short handle = t.first;
        // A linked skeleton or a file may carry tracks for bones this skeleton lacks.
        Bone* bone = skeleton->_getBoneIfAny(handle);
        if (!bone) continue;
        // The mask scales the weight bone by bone, and a bone beyond its end counts as 1. With
        // weight 0.5 and a mask of 60 entries, an entry of 0.4 gives 0.2, while bone 70 keeps the
        // full 0.5.
        const Real factor = blendMask && handle < blendMask->size() ? (*blendMask)[handle] : 1.0f;
        t.second->applyToNode(bone, timeIndex, weight * factor, scale);
    }
}

void Animation::applyToVertexData(VertexData* data, Real timePos, Real weight, const PoseList* poseList) {
    const TimeIndex timeIndex = _getTimeIndex(timePos);
    for (auto& t : mVertexTrackList) t.second->applyToVertexData(data, timeIndex, weight, poseList);
}

// Drops tracks without any non-zero key frame and lets the remaining ones optimise themselves. For
// node tracks the dropping is optional; for vertex tracks it is always done. Pointers to dropped
// tracks become invalid.
void Animation::optimise(bool discardIdentityNodeTracks) {
    for (auto i = mNodeTrackList.begin(); i != mNodeTrackList.end();) {
        if (discardIdentityNodeTracks && !i->second->hasNonZeroKeyFrames()) {
            delete i->second;
            // erase returns the next element, so the iterator is advanced by hand only in the
            // other branch. Doing both would skip a track.
            i = mNodeTrackList.erase(i);
            _keyFrameListChanged();
        } else {
            i->second->optimise();
            ++i;
        }
    }
    for (auto i = mVertexTrackList.begin(); i != mVertexTrackList.end();) {
        if (!i->second->hasNonZeroKeyFrames()) {
            delete i->second;
            i = mVertexTrackList.erase(i);
            _keyFrameListChanged();
        } else {
            i->second->optimise();
            ++i;
        }
    }
}

// Works by elimination: the caller passes in candidate handles, and those whose track has real
// movement here are taken out. From 1, 2 and 3, a moving track 2 leaves 1 and 3. Run over several
// animations with the same set, it leaves the handles that move in none of them. A handle without
// a track here stays in.
void Animation::_collectIdentityNodeTracks(TrackHandleList& tracks) const {
    for (const auto& t : mNodeTrackList) {
        if (t.second->hasNonZeroKeyFrames()) tracks.erase(t.first);
    }
}

// Handles without a track are skipped by destroyNodeTrack, so a set gathered over several
// animations can be passed to each of them.
void Animation::_destroyNodeTracks(const TrackHandleList& tracks) {
    for (unsigned short h : tracks) destroyNodeTrack(h);
}

// Brings a time past the end back into the length. Negative times, and any finite time when the
// length is zero, come back unchanged; NaN and infinity become 0.
Real Animation::wrapTime(Real timePos, Real length) {
    if (!std::isfinite(timePos)) return 0;
    if (length > 0 && timePos > length) {
        // fmod instead of repeated subtraction: for t far above the length t - length == t.
        const Real r = std::fmod(timePos, length);
        // An exact multiple means the end, not the start. With length 2, time 5 gives 1, but 4
        // gives 2, the same as time 2 itself, so the final pose is not replaced by the first one.
        return r == 0 ? length : r;
    }
    return timePos;
}

// Finds the first key time that is not before the wrapped time. With keys at 0, 0.5 and 1, time
// 0.5 gives index 1 and 0.7 gives index 2. A time after the last key gives the size of the list,
// so users of the index must allow for that value. Although const, the first call after a change
// rebuilds the cached list and the tracks' maps.
TimeIndex Animation::_getTimeIndex(Real timePos) const {
    if (mKeyFrameTimesDirty) buildKeyFrameTimeList();
    const Real t = wrapTime(timePos, mLength);
    const auto it = std::lower_bound(mKeyFrameTimes.begin(), mKeyFrameTimes.end(), t);
    return TimeIndex(t, static_cast<size_t>(it - mKeyFrameTimes.begin()));
}

// The reference is to the cached list itself, whose contents change at the next rebuild.
const Animation::KeyFrameTimeList& Animation::_getKeyFrameTimes() const {
    if (mKeyFrameTimesDirty) buildKeyFrameTimeList();
    return mKeyFrameTimes;
}

// The order matters: all tracks must have added their times before any index map is built, since a
// map refers to positions in the finished list. The flag is cleared last, so an exception on the
// way leaves the list marked for another rebuild.
void Animation::buildKeyFrameTimeList() const {
    mKeyFrameTimes.clear();
    collectKeyFrameTimes(mKeyFrameTimes);
    buildKeyFrameIndexMaps(mKeyFrameTimes);
    mKeyFrameTimesDirty = false;
}

// All tracks add to one shared list. It has to be in ascending order once the last track is done,
// because _getTimeIndex does a binary search on it.
void Animation::collectKeyFrameTimes(KeyFrameTimeList& times) const {
    for (const auto& t : mNodeTrackList) t.second->_collectKeyFrameTimes(times);
    for (const auto& t : mNumericTrackList) t.second->_collectKeyFrameTimes(times);
    for (const auto& t : mVertexTrackList) t.second->_collectKeyFrameTimes(times);
}

void Animation::buildKeyFrameIndexMaps(const KeyFrameTimeList& times) const {
    for (const auto& t : mNodeTrackList) t.second->_buildKeyFrameIndexMap(times);
    for (const auto& t : mNumericTrackList) t.second->_buildKeyFrameIndexMap(times);
    for (const auto& t : mVertexTrackList) t.second->_buildKeyFrameIndexMap(times);
}

// The caller owns the copy. The interpolation modes are copied by hand because the constructor
// takes the current defaults instead. The tracks are cloned with the new animation as their parent
// and put straight into its maps, so one change notice at the end covers them all.
Animation* Animation::clone(const String& newName) const {
    Animation* a = new Animation(newName, mLength);
    a->mInterpolationMode = mInterpolationMode;
    a->mRotationInterpolationMode = mRotationInterpolationMode;
    for (const auto& t : mNodeTrackList) a->mNodeTrackList[t.first] = t.second->_clone(a);
    for (const auto& t : mNumericTrackList) a->mNumericTrackList[t.first] = t.second->_clone(a);
    for (const auto& t : mVertexTrackList) a->mVertexTrackList[t.first] = t.second->_clone(a);
    a->_keyFrameListChanged();
    return a;
}

} // namespace Zorv
