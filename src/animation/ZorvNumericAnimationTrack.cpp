/*
 * Animates a single value of varying type, such as a number, vector, colour or angle, held in an
 * Any. apply passes the target to applyToAnimable, which interpolates into a scratch key, scales
 * the result and hands it to the target as a delta. The helpers lerp and scaled test which type
 * the Any holds and do the arithmetic in it. Blending here is linear, whatever interpolation mode
 * the animation has.
 */
#include "ZorvAnimationTrack.h"

#include "ZorvAnimation.h"
#include "ZorvColourValue.h"
#include "ZorvMath.h"
#include "ZorvVector2.h"
#include "ZorvVector4.h"

namespace Zorv {

namespace {
/// k1 + (k2 − k1) × t for one value type; values of another type count as the first key.
template <typename V> Any lerpAs(const Any& a, const Any& b, Real t) {
    const V* va = a.getPtr<V>();
    const V* vb = b.getPtr<V>();
    // An empty result means the first value is not a V; lerp tests the type before calling, so it
    // does not meet this case.
    if (!va) return Any();
    if (!vb) return a;
    return Any(static_cast<V>(*va + (*vb - *va) * t));
}

template <typename V> Any scaleAs(const Any& a, Real f) {
    const V* v = a.getPtr<V>();
    return v ? Any(static_cast<V>(*v * f)) : Any();
}

// The first key's type decides the arithmetic. A type not listed here cannot be blended and keeps
// the first key's value until the next key is reached.
Any lerp(const Any& a, const Any& b, Real t) {
    if (a.getPtr<int>()) {
        const int* vb = b.getPtr<int>();
        const int va = *a.getPtr<int>();
        // The cast cuts off the fraction: from 1 to 4 at t = 0.5 gives 2.5 and so 2. If the second
        // key is not an int, the first value holds.
        return Any(vb ? static_cast<int>(va + (*vb - va) * t) : va);
    }
    if (a.getPtr<Real>()) return lerpAs<Real>(a, b, t);
    if (a.getPtr<Vector2>()) return lerpAs<Vector2>(a, b, t);
    if (a.getPtr<Vector3>()) return lerpAs<Vector3>(a, b, t);
    if (a.getPtr<Vector4>()) return lerpAs<Vector4>(a, b, t);
    // Quaternions take the same straight formula as vectors, not Slerp.
    if (a.getPtr<Quaternion>()) return lerpAs<Quaternion>(a, b, t);
    if (a.getPtr<ColourValue>()) return lerpAs<ColourValue>(a, b, t);
    if (a.getPtr<Radian>()) return lerpAs<Radian>(a, b, t);
    if (a.getPtr<Degree>()) return lerpAs<Degree>(a, b, t);
    return a;
}

// Must cover the same types as lerp, because a type not listed comes back unscaled.
Any scaled(const Any& a, Real f) {
    // Fractions are cut towards zero, so 5 × 0.5 gives 2 and small weights can reduce an int to 0.
    if (const int* v = a.getPtr<int>()) return Any(static_cast<int>(*v * f));
    if (a.getPtr<Real>()) return scaleAs<Real>(a, f);
    if (a.getPtr<Vector2>()) return scaleAs<Vector2>(a, f);
    if (a.getPtr<Vector3>()) return scaleAs<Vector3>(a, f);
    if (a.getPtr<Vector4>()) return scaleAs<Vector4>(a, f);
    if (const Quaternion* q = a.getPtr<Quaternion>()) return Any(*q * f);
    if (a.getPtr<ColourValue>()) return scaleAs<ColourValue>(a, f);
    if (a.getPtr<Radian>()) return scaleAs<Radian>(a, f);
    if (a.getPtr<Degree>()) return scaleAs<Degree>(a, f);
    return a;
}
} // namespace

NumericAnimationTrack::NumericAnimationTrack(Animation* parent, unsigned short handle)
    : AnimationTrack(parent, handle) {}

NumericAnimationTrack::NumericAnimationTrack(Animation* parent, unsigned short handle, const AnimableValuePtr& target)
    : AnimationTrack(parent, handle), mTargetAnim(target) {}

// The static casts to NumericKeyFrame in this class rely on this being the type created.
KeyFrame* NumericAnimationTrack::createKeyFrameImpl(Real time) { return new NumericKeyFrame(this, time); }

NumericKeyFrame* NumericAnimationTrack::createNumericKeyFrame(Real timePos) {
    return static_cast<NumericKeyFrame*>(createKeyFrame(timePos));
}

NumericKeyFrame* NumericAnimationTrack::getNumericKeyFrame(size_t index) const {
    return static_cast<NumericKeyFrame*>(getKeyFrame(index));
}

// A listener that returns true replaces the interpolation. On an empty track kf keeps the value it
// came with.
void NumericAnimationTrack::getInterpolatedKeyFrame(const TimeIndex& timeIndex, KeyFrame* kf) const {
    if (mListener && mListener->getInterpolatedKeyFrame(this, timeIndex, kf)) return;
    NumericKeyFrame* out = static_cast<NumericKeyFrame*>(kf);
    KeyFrame* base1;
    KeyFrame* base2;
    const Real t = getKeyFramesAtTime(timeIndex, &base1, &base2);
    if (!base1) return;
    const NumericKeyFrame* k1 = static_cast<const NumericKeyFrame*>(base1);
    const NumericKeyFrame* k2 = static_cast<const NumericKeyFrame*>(base2);
    out->setValue(t == 0 ? k1->getValue() : lerp(k1->getValue(), k2->getValue(), t));
}

void NumericAnimationTrack::apply(const TimeIndex& timeIndex, Real weight, Real scale) {
    applyToAnimable(mTargetAnim, timeIndex, weight, scale);
}

void NumericAnimationTrack::applyToAnimable(const AnimableValuePtr& anim, const TimeIndex& timeIndex, Real weight,
                                            Real scale) {
    // A zero weight or scale would produce a zero delta, so the work is skipped along with the
    // null target and the empty track.
    if (mKeyFrames.empty() || weight == 0 || scale == 0 || anim.isNull()) return;
    NumericKeyFrame kf(nullptr, timeIndex.getTimePos());
    getInterpolatedKeyFrame(timeIndex, &kf);
    // Keys whose value was never set give an empty Any, and then the target is not touched.
    if (kf.getValue().isEmpty()) return;
    // Weight and scale act as one factor: weight 0.5 with scale 2 applies the value in full.
    anim->applyDeltaValue(scaled(kf.getValue(), weight * scale));
}

// The clone drives the same target as this track, and its key frames are its own copies.
NumericAnimationTrack* NumericAnimationTrack::_clone(Animation* newParent) const {
    NumericAnimationTrack* t = new NumericAnimationTrack(newParent, mHandle, mTargetAnim);
    populateClone(t);
    return t;
}

} // namespace Zorv
