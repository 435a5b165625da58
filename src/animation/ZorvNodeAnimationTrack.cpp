/*
 * Animates a node's position, rotation and scale from transform keys. apply passes the target node
 * to applyToNode, which interpolates into a scratch key and then adds the weighted result to the
 * node's current transform. Interpolation asks the listener first, then blends the surrounding
 * keys linearly or through splines that are built on first use and kept until mSplineBuildNeeded
 * is set again. optimise thins out runs of equal keys.
 */
#include "ZorvAnimationTrack.h"

#include <cmath>
#include <set>

#include "ZorvAnimation.h"
#include "ZorvException.h"
#include "ZorvMath.h"
#include "ZorvNode.h"

namespace Zorv {

namespace {
const Real kTolerance = 0.001f;

// Compares each component on its own, and a difference of exactly kTolerance still counts as near.
bool nearVector(const Vector3& a, const Vector3& b) {
    return std::fabs(a.x - b.x) <= kTolerance && std::fabs(a.y - b.y) <= kTolerance && std::fabs(a.z - b.z) <= kTolerance;
}
} // namespace

NodeAnimationTrack::NodeAnimationTrack(Animation* parent, unsigned short handle) : AnimationTrack(parent, handle) {}

NodeAnimationTrack::NodeAnimationTrack(Animation* parent, unsigned short handle, Node* targetNode)
    : AnimationTrack(parent, handle), mTargetNode(targetNode) {}

NodeAnimationTrack::~NodeAnimationTrack() = default;

// Making only TransformKeyFrame objects here is what permits the static casts from KeyFrame
// throughout this class.
KeyFrame* NodeAnimationTrack::createKeyFrameImpl(Real time) { return new TransformKeyFrame(this, time); }

TransformKeyFrame* NodeAnimationTrack::createNodeKeyFrame(Real timePos) {
    return static_cast<TransformKeyFrame*>(createKeyFrame(timePos));
}

TransformKeyFrame* NodeAnimationTrack::getNodeKeyFrame(size_t index) const {
    return static_cast<TransformKeyFrame*>(getKeyFrame(index));
}

// kf must be a TransformKeyFrame. If the listener returns true, its result stands and nothing is
// interpolated; on an empty track without such a listener kf is left as it was.
void NodeAnimationTrack::getInterpolatedKeyFrame(const TimeIndex& timeIndex, KeyFrame* kf) const {
    if (mListener && mListener->getInterpolatedKeyFrame(this, timeIndex, kf)) return;
    TransformKeyFrame* out = static_cast<TransformKeyFrame*>(kf);
    KeyFrame* base1;
    KeyFrame* base2;
    size_t firstKeyIndex = 0;
    const Real t = getKeyFramesAtTime(timeIndex, &base1, &base2, &firstKeyIndex);
    if (!base1) return;
    const TransformKeyFrame* k1 = static_cast<const TransformKeyFrame*>(base1);
    const TransformKeyFrame* k2 = static_cast<const TransformKeyFrame*>(base2);
    // A fraction of 0 means the time falls on a key or before the first one, so its values are
    // copied without blending.
    if (t == 0) {
        out->setRotation(k1->getRotation());
        out->setTranslate(k1->getTranslate());
        out->setScale(k1->getScale());
        return;
    }
    const Animation::InterpolationMode im = mParent ? mParent->getInterpolationMode() : Animation::INTERP_LINEAR;
    const Animation::RotationInterpolationMode rim =
        mParent ? mParent->getRotationInterpolationMode() : Animation::ROTINTERP_LINEAR;
    // Splines need at least two keys; tracks outside this size range use the linear blend below.
    if (im == Animation::INTERP_SPLINE && mKeyFrames.size() > 1 && mKeyFrames.size() <= 0xFFFF) {
        // The splines are rebuilt here, inside a const method, so the first call after a key edit
        // bears the cost for the ones that follow.
        if (mSplineBuildNeeded) buildInterpolationSplines();
        const unsigned int from = static_cast<unsigned int>(firstKeyIndex);
        out->setRotation(mRotationSpline.interpolate(from, t, mUseShortestRotationPath));
        out->setTranslate(mPositionSpline.interpolate(from, t));
        out->setScale(mScaleSpline.interpolate(from, t));
        return;
    }
    out->setRotation(rim == Animation::ROTINTERP_LINEAR
                         ? Quaternion::nlerp(t, k1->getRotation(), k2->getRotation(), mUseShortestRotationPath)
                         : Quaternion::Slerp(t, k1->getRotation(), k2->getRotation(), mUseShortestRotationPath));
    // Going from 2 to 6 at t = 0.25 gives 2 + 4 × 0.25 = 3.
    out->setTranslate(k1->getTranslate() + (k2->getTranslate() - k1->getTranslate()) * t);
    out->setScale(k1->getScale() + (k2->getScale() - k1->getScale()) * t);
}

void NodeAnimationTrack::buildInterpolationSplines() const {
    // With automatic calculation off, tangents are worked out once by recalcTangents after the
    // last point, not after each addPoint.
    mPositionSpline.setAutoCalculate(false);
    mRotationSpline.setAutoCalculate(false);
    mScaleSpline.setAutoCalculate(false);
    mPositionSpline.clear();
    mRotationSpline.clear();
    mScaleSpline.clear();
    // One point per key in key order, so firstKeyIndex from getKeyFramesAtTime can serve directly
    // as the spline's segment index.
    for (const KeyFrame* k : mKeyFrames) {
        const TransformKeyFrame* kf = static_cast<const TransformKeyFrame*>(k);
        mPositionSpline.addPoint(kf->getTranslate());
        mRotationSpline.addPoint(kf->getRotation());
        mScaleSpline.addPoint(kf->getScale());
    }
    mPositionSpline.recalcTangents();
    mRotationSpline.recalcTangents();
    mScaleSpline.recalcTangents();
    mSplineBuildNeeded = false;
}

void NodeAnimationTrack::apply(const TimeIndex& timeIndex, Real weight, Real scale) {
    applyToNode(mTargetNode, timeIndex, weight, scale);
}

// Changes are relative to the node's present transform, so several tracks can act on one node in
// turn. A null node, a zero weight or an empty track leaves it alone.
void NodeAnimationTrack::applyToNode(Node* node, const TimeIndex& timeIndex, Real weight, Real scl) {
    if (mKeyFrames.empty() || weight == 0 || !node) return;
    // The null parent keeps the setters from reporting changes to this track while it is being
    // evaluated.
    TransformKeyFrame kf(nullptr, timeIndex.getTimePos());
    getInterpolatedKeyFrame(timeIndex, &kf);
    node->translate(kf.getTranslate() * weight * scl);
    const bool linear = !mParent || mParent->getRotationInterpolationMode() == Animation::ROTINTERP_LINEAR;
    // Weight blends from no rotation to the full key rotation: 0.5 with a 90 degree key turns the
    // node by 45.
    const Quaternion rotate = linear ? Quaternion::nlerp(weight, Quaternion::IDENTITY, kf.getRotation(), mUseShortestRotationPath)
                                     : Quaternion::Slerp(weight, Quaternion::IDENTITY, kf.getRotation(), mUseShortestRotationPath);
    node->rotate(rotate);
    Vector3 s = kf.getScale();
    // A scale is moved towards unit scale like a translation is shortened.
    if (s != Vector3::UNIT_SCALE) {
        if (scl != 1.0f) {
            s = Vector3::UNIT_SCALE + (s - Vector3::UNIT_SCALE) * scl;
        } else if (weight != 1.0f) {
            // A scale of 3 at weight 0.25 becomes 1 + 2 × 0.25 = 1.5.
            s = Vector3::UNIT_SCALE + (s - Vector3::UNIT_SCALE) * weight;
        }
    }
    node->scale(s);
}

// Tells whether some key moves, scales or turns by more than the tolerance; an empty track gives
// false.
bool NodeAnimationTrack::hasNonZeroKeyFrames() const {
    for (const KeyFrame* k : mKeyFrames) {
        const TransformKeyFrame* kf = static_cast<const TransformKeyFrame*>(k);
        if (!nearVector(kf->getTranslate(), Vector3::ZERO) || !nearVector(kf->getScale(), Vector3::UNIT_SCALE)) return true;
        Radian angle;
        Vector3 axis;
        kf->getRotation().ToAngleAxis(angle, axis);
        if (std::fabs(angle.valueRadians()) > kTolerance) return true;
    }
    return false;
}

// Drops the inner keys of runs with equal values. Six equal keys at 0 to 5 reach a count of 4 at i
// = 4, marking key 2, and again at i = 5, marking key 3, which leaves 0, 1, 4 and 5.
void NodeAnimationTrack::optimise() {
    if (mKeyFrames.size() < 3) return;
    std::set<size_t> removeList;
    const TransformKeyFrame* reference = static_cast<const TransformKeyFrame*>(mKeyFrames[0]);
    unsigned dupCount = 0;
    for (size_t i = 1; i < mKeyFrames.size(); ++i) {
        const TransformKeyFrame* kf = static_cast<const TransformKeyFrame*>(mKeyFrames[i]);
        const bool same = nearVector(kf->getTranslate(), reference->getTranslate()) &&
                          nearVector(kf->getScale(), reference->getScale()) &&
                          kf->getRotation().equals(reference->getRotation(), Radian(kTolerance));
        if (!same) {
            // Keys are compared with the first of their run, not with their neighbour, so a slow
            // drift eventually starts a new run.
            reference = kf;
            dupCount = 0;
            continue;
        }
        // Two keys stay at each end of a run: spline tangents need them.
        if (++dupCount == 4) {
            removeList.insert(i - 2);
            // Going back to 3 makes each further equal key mark one more for removal.
            dupCount = 3;
        }
    }
    // Removing from the highest index down keeps the remaining indices in the set valid.
    for (auto r = removeList.rbegin(); r != removeList.rend(); ++r) {
        delete mKeyFrames[*r];
        mKeyFrames.erase(mKeyFrames.begin() + static_cast<std::ptrdiff_t>(*r));
    }
    if (!removeList.empty()) {
        _keyFrameDataChanged();
        keyFrameListChanged();
    }
}

NodeAnimationTrack* NodeAnimationTrack::_clone(Animation* newParent) const {
    NodeAnimationTrack* t = new NodeAnimationTrack(newParent, mHandle, mTargetNode);
    t->mUseShortestRotationPath = mUseShortestRotationPath;
    populateClone(t);
    // populateClone fills the list without reporting it, so the clone is told here that its keys
    // changed.
    t->_keyFrameDataChanged();
    return t;
}

} // namespace Zorv
