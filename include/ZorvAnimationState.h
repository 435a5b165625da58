/**
 * @file ZorvAnimationState.h
 * @brief The playing state of animations (time, weight, enabled, loop, blend mask) and the set
 * of them an entity or scene holds.
 */
#ifndef ZORV_ANIMATIONSTATE_H
#define ZORV_ANIMATIONSTATE_H

#include "ZorvController.h"
#include "ZorvIteratorWrappers.h"
#include "ZorvPrerequisites.h"

#include <list>
#include <map>
#include <memory>
#include <vector>

namespace Zorv {

class AnimationStateSet;

/**
 * @brief How far one animation has played and how much it counts. Owned by its set.
 *
 * Times wrap (loop) or clamp to [0, length]; a zero length keeps the time at 0 and a time that
 * is not finite counts as 0, so no value can make a state NaN.
 */
class ZORV_EXPORT AnimationState {
public:
    /// A weight factor per bone handle; bones past its end count as 1.
    typedef std::vector<float> BoneBlendMask;

    AnimationState(const String& animName, AnimationStateSet* parent, Real timePos, Real length, Real weight = 1.0,
                   bool enabled = false);
    /// A copy of `rhs` in another set.
    AnimationState(AnimationStateSet* parent, const AnimationState& rhs);
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    const String& getAnimationName() const { return mAnimationName; }
    Real getTimePosition() const { return mTimePos; }
    void setTimePosition(Real timePos);
    Real getLength() const { return mLength; }
    void setLength(Real len);
    Real getWeight() const { return mWeight; }
    void setWeight(Real weight);
    void addTime(Real offset) { setTimePosition(mTimePos + offset); }
    /// True when a state that does not loop has reached its length.
    bool hasEnded() const { return mTimePos >= mLength && !mLoop; }
    bool getEnabled() const { return mEnabled; }
    void setEnabled(bool enabled);
    void setLoop(bool loop) { mLoop = loop; }
    bool getLoop() const { return mLoop; }
    /// Copies time, length, weight, enabled and loop (not the set's enabled order).
    void copyStateFrom(const AnimationState& animState);
    bool operator==(const AnimationState& rhs) const;
    bool operator!=(const AnimationState& rhs) const { return !(*this == rhs); }

    /// A mask of `blendMaskSizeHint` entries; nothing when a mask exists.
    void createBlendMask(size_t blendMaskSizeHint, float initialWeight = 1.0f);
    void destroyBlendMask();
    /// Copies as many values as the mask holds; null destroys the mask.
    void _setBlendMaskData(const float* blendMaskData);
    /// Takes a copy of the vector (its size becomes the mask's); null destroys the mask.
    void _setBlendMask(const BoneBlendMask* blendMask);
    const BoneBlendMask* getBlendMask() const { return mBlendMask.get(); }
    bool hasBlendMask() const { return mBlendMask != nullptr; }
    /// Grows the mask (with factors of 1) to reach a handle past its end.
    void setBlendMaskEntry(size_t boneHandle, float weight);
    /// 1 for handles past the end of the mask, or without a mask.
    float getBlendMaskEntry(size_t boneHandle) const;
    AnimationStateSet* getParent() const { return mParent; }

protected:
    void dirtyIfEnabled();

    std::unique_ptr<BoneBlendMask> mBlendMask;
    String mAnimationName;
    AnimationStateSet* mParent;
    Real mTimePos;
    Real mLength;
    Real mWeight;
    bool mEnabled;
    bool mLoop = true;
};

/**
 * @brief Animation states by name, the order in which they were enabled, and a frame number
 * that changes with every change so that users can tell when to recompute.
 */
class ZORV_EXPORT AnimationStateSet {
public:
    typedef std::map<String, AnimationState*> AnimationStateMap;
    typedef MapIterator<AnimationStateMap> AnimationStateIterator;
    typedef ConstMapIterator<AnimationStateMap> ConstAnimationStateIterator;
    typedef std::list<AnimationState*> EnabledAnimationStateList;

    AnimationStateSet();
    /// Copies every state and the enabled order.
    AnimationStateSet(const AnimationStateSet& rhs);
    AnimationStateSet& operator=(const AnimationStateSet&) = delete;
    ~AnimationStateSet();

    /// @throws ItemIdentityException when the name exists.
    AnimationState* createAnimationState(const String& animName, Real timePos, Real length, Real weight = 1.0,
                                         bool enabled = false);
    /// @throws ItemIdentityException when there is no such state.
    AnimationState* getAnimationState(const String& name) const;
    bool hasAnimationState(const String& name) const;
    void removeAnimationState(const String& name);
    void removeAllAnimationStates();
    AnimationStateIterator getAnimationStateIterator() { return AnimationStateIterator(mAnimationStates); }
    ConstAnimationStateIterator getAnimationStateIterator() const {
        return ConstAnimationStateIterator(mAnimationStates);
    }
    const AnimationStateMap& getAnimationStates() const { return mAnimationStates; }
    const EnabledAnimationStateList& getEnabledAnimationStates() const { return mEnabledAnimationStates; }
    bool hasEnabledAnimationState() const { return !mEnabledAnimationStates.empty(); }

    /**
     * @brief Copies each of `target`'s states from this set's state of the same name, then the
     * enabled order and the dirty frame number.
     * @throws ItemIdentityException when this set lacks one of them.
     */
    void copyMatchingState(AnimationStateSet* target) const;
    void _notifyDirty() { ++mDirtyFrameNumber; }
    void _notifyAnimationStateEnabled(AnimationState* target, bool enabled);
    unsigned long getDirtyFrameNumber() const { return mDirtyFrameNumber; }

protected:
    unsigned long mDirtyFrameNumber;
    AnimationStateMap mAnimationStates;
    EnabledAnimationStateList mEnabledAnimationStates;
};

/**
 * @brief A controller value over one animation state: the time as a fraction of the length.
 */
class ZORV_EXPORT AnimationStateControllerValue : public ControllerValue<Real> {
public:
    /// Does not own the state.
    explicit AnimationStateControllerValue(AnimationState* targetAnimationState) : mTargetAnimationState(targetAnimationState) {}
    /// 0 for a state of zero length.
    Real getValue() const override;
    void setValue(Real value) override;

protected:
    AnimationState* mTargetAnimationState;
};

} // namespace Zorv

#endif
