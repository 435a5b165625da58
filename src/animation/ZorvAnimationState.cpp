/*
 * Keeps the playback state of animations: time, weight, enabled and loop flags and an optional
 * weight per bone. A set owns its states by name and also lists the enabled ones, in the order in
 * which they were enabled. Changes that affect the result are reported to the set through
 * _notifyDirty, and switching a state on or off goes through the set so that its list stays in
 * step with the flag. A controller value exposes the time of a state as a fraction of its length.
 */
#include "ZorvAnimationState.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ZorvException.h"

namespace Zorv {

// The parent must not be null, as it is notified at once. An enabled state does not enter itself
// in the parent's list; createAnimationState does that.
AnimationState::AnimationState(const String& animName, AnimationStateSet* parent, Real timePos, Real length,
                               Real weight, bool enabled)
    : mAnimationName(animName), mParent(parent), mTimePos(timePos), mLength(length), mWeight(weight),
      mEnabled(enabled) {
    mParent->_notifyDirty();
}

// Copies a state into another set. The mask is duplicated, so the two states can be changed
// independently, and the new set has to fill its enabled list itself.
AnimationState::AnimationState(AnimationStateSet* parent, const AnimationState& rhs)
    : mAnimationName(rhs.mAnimationName), mParent(parent), mTimePos(rhs.mTimePos), mLength(rhs.mLength),
      mWeight(rhs.mWeight), mEnabled(rhs.mEnabled), mLoop(rhs.mLoop) {
    if (rhs.mBlendMask) mBlendMask.reset(new BoneBlendMask(*rhs.mBlendMask));
    mParent->_notifyDirty();
}

AnimationState::~AnimationState() = default;

// Changes to a disabled state don't touch the result, so they go unreported; enabling it later
// notifies the set anyway.
void AnimationState::dirtyIfEnabled() {
    if (mEnabled) mParent->_notifyDirty();
}

// Looping wraps the time, otherwise it is clamped. With length 2, a looping state turns 5 into 1
// and 2 into 0, while a state that does not loop turns 5 into 2 and stays at the end.
void AnimationState::setTimePosition(Real timePos) {
    if (timePos == mTimePos) return;
    if (!std::isfinite(timePos)) timePos = 0;
    if (mLoop) {
        // A zero length would make fmod NaN.
        if (mLength > 0) {
            timePos = std::fmod(timePos, mLength);
            // fmod keeps the sign of its first argument: with length 2, -0.5 stays -0.5 and
            // becomes 1.5 here.
            if (timePos < 0) timePos += mLength;
        } else {
            timePos = 0;
        }
    } else {
        timePos = std::max<Real>(0, std::min(timePos, mLength));
    }
    mTimePos = timePos;
    dirtyIfEnabled();
}

void AnimationState::setLength(Real len) { mLength = len; }

void AnimationState::setWeight(Real weight) {
    mWeight = weight;
    dirtyIfEnabled();
}

void AnimationState::setEnabled(bool enabled) {
    mEnabled = enabled;
    // dirtyIfEnabled would not do here, since the flag is already false when a state is switched
    // off. The set notifies in both cases.
    mParent->_notifyAnimationStateEnabled(this, enabled);
}

// Name and blend mask are not copied, and the parent's enabled list is not updated.
// copyMatchingState rebuilds that list afterwards.
void AnimationState::copyStateFrom(const AnimationState& animState) {
    mTimePos = animState.mTimePos;
    mLength = animState.mLength;
    mWeight = animState.mWeight;
    mEnabled = animState.mEnabled;
    mLoop = animState.mLoop;
    mParent->_notifyDirty();
}

bool AnimationState::operator==(const AnimationState& rhs) const {
    return mAnimationName == rhs.mAnimationName && mEnabled == rhs.mEnabled && mTimePos == rhs.mTimePos &&
           mWeight == rhs.mWeight && mLength == rhs.mLength && mLoop == rhs.mLoop;
}

// An existing mask is kept with its size and weights. A negative initial weight becomes 0.
void AnimationState::createBlendMask(size_t blendMaskSizeHint, float initialWeight) {
    if (mBlendMask) return;
    mBlendMask.reset(new BoneBlendMask(blendMaskSizeHint, initialWeight >= 0 ? initialWeight : 0.0f));
}

void AnimationState::destroyBlendMask() { mBlendMask.reset(); }

// Fills the existing mask, so the array must hold at least as many floats as the mask has entries.
// Null removes the mask.
void AnimationState::_setBlendMaskData(const float* blendMaskData) {
    if (!blendMaskData) {
        destroyBlendMask();
        return;
    }
    if (!mBlendMask) return;
    std::copy(blendMaskData, blendMaskData + mBlendMask->size(), mBlendMask->begin());
    dirtyIfEnabled();
}

void AnimationState::_setBlendMask(const BoneBlendMask* blendMask) {
    if (!blendMask) {
        destroyBlendMask();
        return;
    }
    // Replaces the mask with a copy, size included, whereas _setBlendMaskData keeps the size.
    mBlendMask.reset(new BoneBlendMask(*blendMask));
    dirtyIfEnabled();
}

void AnimationState::setBlendMaskEntry(size_t boneHandle, float weight) {
    if (!mBlendMask) mBlendMask.reset(new BoneBlendMask());
    if (boneHandle >= mBlendMask->size()) {
        // Handles stay below 256, so the mask cannot grow without bound.
        if (boneHandle > 0xFFFF) return;
        // Bones between the old end and the new entry get 1, the value they had without an entry.
        // Setting bone 5 in a mask of 3 gives 6 entries, with 1 for bones 3 and 4.
        mBlendMask->resize(boneHandle + 1, 1.0f);
    }
    (*mBlendMask)[boneHandle] = weight;
    dirtyIfEnabled();
}

float AnimationState::getBlendMaskEntry(size_t boneHandle) const {
    return mBlendMask && boneHandle < mBlendMask->size() ? (*mBlendMask)[boneHandle] : 1.0f;
}

AnimationStateSet::AnimationStateSet() : mDirtyFrameNumber(std::numeric_limits<unsigned long>::max()) {}

AnimationStateSet::AnimationStateSet(const AnimationStateSet& rhs)
    : mDirtyFrameNumber(std::numeric_limits<unsigned long>::max()) {
    for (const auto& s : rhs.mAnimationStates) mAnimationStates[s.first] = new AnimationState(this, *s.second);
    // The enabled list holds pointers, so it is rebuilt by name to point at this set's own states,
    // in the same order.
    for (const AnimationState* s : rhs.mEnabledAnimationStates) {
        mEnabledAnimationStates.push_back(mAnimationStates[s->getAnimationName()]);
    }
}

AnimationStateSet::~AnimationStateSet() { removeAllAnimationStates(); }

AnimationState* AnimationStateSet::createAnimationState(const String& animName, Real timePos, Real length,
                                                        Real weight, bool enabled) {
    if (mAnimationStates.count(animName)) {
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "State for animation named '" + animName + "' already exists.",
                    "AnimationStateSet::createAnimationState");
    }
    AnimationState* s = new AnimationState(animName, this, timePos, length, weight, enabled);
    mAnimationStates[animName] = s;
    if (enabled) mEnabledAnimationStates.push_back(s);
    return s;
}

AnimationState* AnimationStateSet::getAnimationState(const String& name) const {
    auto i = mAnimationStates.find(name);
    if (i == mAnimationStates.end()) {
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "No state found for animation named '" + name + "'",
                    "AnimationStateSet::getAnimationState");
    }
    return i->second;
}

bool AnimationStateSet::hasAnimationState(const String& name) const { return mAnimationStates.count(name) != 0; }

void AnimationStateSet::removeAnimationState(const String& name) {
    auto i = mAnimationStates.find(name);
    if (i == mAnimationStates.end()) return;
    // The list entry must go before the state is deleted, or the list would keep a dangling
    // pointer.
    mEnabledAnimationStates.remove(i->second);
    delete i->second;
    mAnimationStates.erase(i);
    _notifyDirty();
}

void AnimationStateSet::removeAllAnimationStates() {
    for (auto& s : mAnimationStates) delete s.second;
    mAnimationStates.clear();
    mEnabledAnimationStates.clear();
    _notifyDirty();
}

// Each state in the target needs a namesake here, or this throws. States found only in this set
// are passed over.
void AnimationStateSet::copyMatchingState(AnimationStateSet* target) const {
    for (auto& t : target->mAnimationStates) {
        auto mine = mAnimationStates.find(t.first);
        if (mine == mAnimationStates.end()) {
            ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "No animation entry found named " + t.first,
                        "AnimationStateSet::copyMatchingState");
        }
        t.second->copyStateFrom(*mine->second);
    }
    target->mEnabledAnimationStates.clear();
    for (const AnimationState* s : mEnabledAnimationStates) {
        auto theirs = target->mAnimationStates.find(s->getAnimationName());
        if (theirs != target->mAnimationStates.end()) target->mEnabledAnimationStates.push_back(theirs->second);
    }
    // Done last, because copyStateFrom notifies the target for each state. Both sets end up with
    // the same number.
    target->mDirtyFrameNumber = mDirtyFrameNumber;
}

void AnimationStateSet::_notifyAnimationStateEnabled(AnimationState* target, bool enabled) {
    // Removing first means that enabling a state twice leaves one entry, moved to the end of the
    // list.
    mEnabledAnimationStates.remove(target);
    if (enabled) mEnabledAnimationStates.push_back(target);
    _notifyDirty();
}

// A length of zero gives 0 instead of a division by zero.
Real AnimationStateControllerValue::getValue() const {
    const Real len = mTargetAnimationState->getLength();
    return len > 0 ? mTargetAnimationState->getTimePosition() / len : 0;
}

// The inverse of getValue: with length 4, 0.25 sets time 1. Values outside 0 to 1 are wrapped or
// clamped by setTimePosition, and a looping state turns 1 into time 0.
void AnimationStateControllerValue::setValue(Real value) {
    mTargetAnimationState->setTimePosition(value * mTargetAnimationState->getLength());
}

} // namespace Zorv
