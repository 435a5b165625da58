/*
 * Holds a track's key frames in time order and finds the two that surround a given time. Creating
 * a key inserts it at its sorted place, which the binary search in getKeyFramesAtTime depends on.
 * _collectKeyFrameTimes merges key times into one sorted list, and _buildKeyFrameIndexMap turns
 * such a list into a table that replaces the search when a TimeIndex carries a key index. Creating
 * or removing keys runs _keyFrameDataChanged and then keyFrameListChanged, which tells the parent
 * animation.
 */
#include "ZorvAnimationTrack.h"

#include <algorithm>

#include "ZorvAnimation.h"
#include "ZorvException.h"
#include "ZorvStringConverter.h"

namespace Zorv {

AnimationTrack::Listener::~Listener() = default;

AnimationTrack::AnimationTrack(Animation* parent, unsigned short handle) : mParent(parent), mHandle(handle) {}

// The track owns its key frames, so pointers handed out earlier end with it.
AnimationTrack::~AnimationTrack() {
    for (KeyFrame* k : mKeyFrames) delete k;
}

KeyFrame* AnimationTrack::getKeyFrame(size_t index) const {
    if (index >= mKeyFrames.size()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "AnimationTrack::getKeyFrame: key " + StringConverter::toString(index) + " of a track with " +
                        StringConverter::toString(mKeyFrames.size()) + " keys",
                    "AnimationTrack::getKeyFrame");
    }
    return mKeyFrames[index];
}

// Among equal times the new key goes last: with keys at 0, 1, 1 and 2, a new key at 1 gets index
// 3.
KeyFrame* AnimationTrack::createKeyFrame(Real timePos) {
    KeyFrame* kf = createKeyFrameImpl(timePos);
    auto at = std::upper_bound(mKeyFrames.begin(), mKeyFrames.end(), timePos,
                               [](Real t, const KeyFrame* k) { return t < k->getTime(); });
    mKeyFrames.insert(at, kf);
    _keyFrameDataChanged();
    keyFrameListChanged();
    return kf;
}

// Keys after the removed one move down by one index.
void AnimationTrack::removeKeyFrame(size_t index) {
    if (index >= mKeyFrames.size()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "AnimationTrack::removeKeyFrame: key " + StringConverter::toString(index) + " of a track with " +
                        StringConverter::toString(mKeyFrames.size()) + " keys",
                    "AnimationTrack::removeKeyFrame");
    }
    delete mKeyFrames[index];
    mKeyFrames.erase(mKeyFrames.begin() + static_cast<std::ptrdiff_t>(index));
    _keyFrameDataChanged();
    keyFrameListChanged();
}

void AnimationTrack::removeAllKeyFrames() {
    for (KeyFrame* k : mKeyFrames) delete k;
    mKeyFrames.clear();
    _keyFrameDataChanged();
    keyFrameListChanged();
}

void AnimationTrack::keyFrameListChanged() {
    if (mParent) mParent->_keyFrameListChanged();
}

// Returns the fraction of the way from keyFrame1 to keyFrame2. With length 10 and keys at 0, 4 and
// 8, time 5 gives (5 - 4) / (8 - 4) = 0.25, and time 9 wraps to the first key, counted at 10, for
// 0.5. An empty track gives two null keys.
Real AnimationTrack::getKeyFramesAtTime(const TimeIndex& timeIndex, KeyFrame** keyFrame1, KeyFrame** keyFrame2,
                                        size_t* firstKeyIndex) const {
    if (mKeyFrames.empty()) {
        *keyFrame1 = *keyFrame2 = nullptr;
        if (firstKeyIndex) *firstKeyIndex = 0;
        return 0;
    }
    const Real length = mParent ? mParent->getLength() : 0;
    Real timePos = timeIndex.getTimePos();
    size_t i;
    // The index only holds for the index map this track built from its animation's times.
    if (timeIndex.hasKeyIndex() && timeIndex.getKeyIndex() < mKeyFrameIndexMap.size()) {
        i = mKeyFrameIndexMap[timeIndex.getKeyIndex()];
    } else {
        timePos = Animation::wrapTime(timePos, length);
        i = static_cast<size_t>(std::lower_bound(mKeyFrames.begin(), mKeyFrames.end(), timePos,
                                                 [](const KeyFrame* k, Real t) { return k->getTime() < t; }) -
                                mKeyFrames.begin());
    }
    Real t2;
    if (i >= mKeyFrames.size()) {
        // Past the last key: wrap round to the first.
        *keyFrame2 = mKeyFrames.front();
        t2 = length + (*keyFrame2)->getTime();
        i = mKeyFrames.size() - 1;
    } else {
        *keyFrame2 = mKeyFrames[i];
        t2 = (*keyFrame2)->getTime();
        // On an exact hit, or before the first key, i stays, both pointers name the same key and
        // the result is 0.
        if (i != 0 && timePos < t2) --i;
    }
    *keyFrame1 = mKeyFrames[i];
    if (firstKeyIndex) *firstKeyIndex = i;
    const Real t1 = (*keyFrame1)->getTime();
    if (*keyFrame1 == *keyFrame2 || t1 == t2) return 0;
    return (timePos - t1) / (t2 - t1);
}

void AnimationTrack::_collectKeyFrameTimes(std::vector<Real>& keyFrameTimes) const {
    for (const KeyFrame* k : mKeyFrames) {
        const Real t = k->getTime();
        // The list must already be sorted; a time equal to one in it is not added again.
        auto it = std::lower_bound(keyFrameTimes.begin(), keyFrameTimes.end(), t);
        if (it == keyFrameTimes.end() || *it != t) keyFrameTimes.insert(it, t);
    }
}

// Entry j is the first key at or after keyFrameTimes[j], and the extra last entry stands for past
// the end. Keys at 0 and 4 with times 0, 2 and 4 give 0, 1, 1, 2.
void AnimationTrack::_buildKeyFrameIndexMap(const std::vector<Real>& keyFrameTimes) {
    mKeyFrameIndexMap.resize(keyFrameTimes.size() + 1);
    size_t i = 0;
    for (size_t j = 0; j <= keyFrameTimes.size(); ++j) {
        while (j < keyFrameTimes.size() && i < mKeyFrames.size() && mKeyFrames[i]->getTime() < keyFrameTimes[j]) ++i;
        if (j == keyFrameTimes.size()) i = mKeyFrames.size();
        mKeyFrameIndexMap[j] = i;
    }
}

// Appending keeps the time order if the clone starts empty; neither change hook runs here.
void AnimationTrack::populateClone(AnimationTrack* clone) const {
    for (const KeyFrame* k : mKeyFrames) clone->mKeyFrames.push_back(k->_clone(clone));
}

} // namespace Zorv
