#include "ZorvAnimation.h"

#include <algorithm>
#include <cmath>

#include "ZorvException.h"
#include "ZorvStringConverter.h"

namespace Zorv {

Animation::InterpolationMode Animation::msDefaultInterpolationMode = Animation::INTERP_LINEAR;
Animation::RotationInterpolationMode Animation::msDefaultRotationInterpolationMode = Animation::ROTINTERP_LINEAR;

Animation::Animation(const String& name, Real length)
    : mName(name),
      mLength(length),
      mInterpolationMode(msDefaultInterpolationMode),
      mRotationInterpolationMode(msDefaultRotationInterpolationMode) {}

Animation::~Animation() { destroyAllVertexTracks(); }

void Animation::setLength(Real len) { mLength = len; }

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

void Animation::destroyAllTracks() { destroyAllVertexTracks(); }

void Animation::apply(Real timePos, Real weight, Real scale) {
    const TimeIndex timeIndex = _getTimeIndex(timePos);
    for (auto& t : mVertexTrackList) t.second->apply(timeIndex, weight, scale);
}

void Animation::applyToVertexData(VertexData* data, Real timePos, Real weight, const PoseList* poseList) {
    const TimeIndex timeIndex = _getTimeIndex(timePos);
    for (auto& t : mVertexTrackList) t.second->applyToVertexData(data, timeIndex, weight, poseList);
}

void Animation::optimise(bool) {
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

Real Animation::wrapTime(Real timePos, Real length) {
    if (!std::isfinite(timePos)) return 0;
    if (length > 0 && timePos > length) {
        // fmod instead of repeated subtraction: for t far above the length t - length == t.
        const Real r = std::fmod(timePos, length);
        return r == 0 ? length : r;
    }
    return timePos;
}

TimeIndex Animation::_getTimeIndex(Real timePos) const {
    if (mKeyFrameTimesDirty) buildKeyFrameTimeList();
    const Real t = wrapTime(timePos, mLength);
    const auto it = std::lower_bound(mKeyFrameTimes.begin(), mKeyFrameTimes.end(), t);
    return TimeIndex(t, static_cast<size_t>(it - mKeyFrameTimes.begin()));
}

const Animation::KeyFrameTimeList& Animation::_getKeyFrameTimes() const {
    if (mKeyFrameTimesDirty) buildKeyFrameTimeList();
    return mKeyFrameTimes;
}

void Animation::buildKeyFrameTimeList() const {
    mKeyFrameTimes.clear();
    collectKeyFrameTimes(mKeyFrameTimes);
    buildKeyFrameIndexMaps(mKeyFrameTimes);
    mKeyFrameTimesDirty = false;
}

void Animation::collectKeyFrameTimes(KeyFrameTimeList& times) const {
    for (const auto& t : mVertexTrackList) t.second->_collectKeyFrameTimes(times);
}

void Animation::buildKeyFrameIndexMaps(const KeyFrameTimeList& times) const {
    for (const auto& t : mVertexTrackList) t.second->_buildKeyFrameIndexMap(times);
}

Animation* Animation::clone(const String& newName) const {
    Animation* a = new Animation(newName, mLength);
    a->mInterpolationMode = mInterpolationMode;
    a->mRotationInterpolationMode = mRotationInterpolationMode;
    for (const auto& t : mVertexTrackList) a->mVertexTrackList[t.first] = t.second->_clone(a);
    a->_keyFrameListChanged();
    return a;
}

} // namespace Zorv
