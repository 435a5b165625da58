// Copying animations between skeletons, and the readable dump of a skeleton.
#include "ZorvSkeleton.h"

#include <cmath>
#include <fstream>

#include "ZorvAnimation.h"
#include "ZorvBone.h"
#include "ZorvException.h"
#include "ZorvStringConverter.h"

namespace Zorv {

namespace {
// The offset that turns a key relative to the source's binding pose into one relative to this
// skeleton's. The defaults mean no change, and isIdentity lets the merge copy keys unaltered.
struct DeltaTransform {
    Vector3 translate = Vector3::ZERO;
    Quaternion rotate = Quaternion::IDENTITY;
    Vector3 scale = Vector3::UNIT_SCALE;
    bool isIdentity = true;
};
} // namespace

// Maps each handle to itself, for skeletons whose handles already agree. Source handles beyond
// this skeleton's range become new bones in the merge.
void Skeleton::_buildMapBoneByHandle(const Skeleton* source, BoneHandleMap& boneHandleMap) const {
    boneHandleMap.resize(source->getNumBones());
    for (unsigned short h = 0; h < boneHandleMap.size(); ++h) boneHandleMap[h] = h;
}

// Matches bones by name and gives unmatched ones handles from getNumBones() upwards. If this
// skeleton has root 0, arm 1 and hand 2, and the source has root 0, hand 1 and tail 2, the map
// becomes 0, 2, 3.
void Skeleton::_buildMapBoneByName(const Skeleton* source, BoneHandleMap& boneHandleMap) const {
    boneHandleMap.resize(source->getNumBones());
    unsigned short newHandle = getNumBones();
    for (unsigned short h = 0; h < source->getNumBones(); ++h) {
        const Bone* b = source->_getBoneIfAny(h);
        if (!b) {
            // Only a filler for an empty slot: the merge skips source handles without a bone.
            boneHandleMap[h] = h;
            continue;
        }
        auto found = mBoneListByName.find(b->getName());
        boneHandleMap[h] = found != mBoneListByName.end() ? found->second->getHandle() : newHandle++;
    }
}

// Adds the source's missing bones and copies the chosen animations, converting keys where the
// binding poses differ. The map holds one target handle for each source handle. The hierarchy is
// checked before anything is changed, so an incompatible source leaves this skeleton untouched.
void Skeleton::_mergeSkeletonAnimations(const Skeleton* src, const BoneHandleMap& boneHandleMap,
                                        const StringVector& animations) {
    const unsigned short numSrcBones = src->getNumBones();
    if (boneHandleMap.size() != numSrcBones) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "Number of bones in the bone handle map must equal to number of bones in the source skeleton.",
                    "Skeleton::_mergeSkeletonAnimations");
    }
    // Taken before any bone is added, so throughout the function a mapped handle at or above it
    // marks a bone that this merge creates.
    const unsigned short numDstBones = getNumBones();
    // Existing bones must sit in the same hierarchy.
    for (unsigned short h = 0; h < numSrcBones; ++h) {
        const Bone* srcBone = src->_getBoneIfAny(h);
        const Bone* dstBone = boneHandleMap[h] < numDstBones ? _getBoneIfAny(boneHandleMap[h]) : nullptr;
        if (!srcBone || !dstBone) continue;
        const Bone* srcParent = static_cast<const Bone*>(srcBone->getParent());
        const Bone* dstParent = static_cast<const Bone*>(dstBone->getParent());
        // Two bones match when both are roots, or when the source parent maps to the target
        // parent. With the map 0, 2, 3 and source bone 1 under bone 0, target bone 2 must hang
        // from bone 0; if it hangs from bone 1, the merge is refused.
        const bool same = (!srcParent && !dstParent) ||
                          (srcParent && dstParent && boneHandleMap[srcParent->getHandle()] == dstParent->getHandle());
        if (!same) {
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                        "Source skeleton incompatible with this skeleton: difference hierarchy between bone '" +
                            srcBone->getName() + "' and '" + dstBone->getName() + "'.",
                        "Skeleton::_mergeSkeletonAnimations");
        }
    }
    // Bones mapped past this skeleton's are made, then linked to their mapped parents.
    bool added = false;
    for (unsigned short h = 0; h < numSrcBones; ++h) {
        const Bone* srcBone = src->_getBoneIfAny(h);
        if (!srcBone || boneHandleMap[h] < numDstBones) continue;
        Bone* b = createBone(srcBone->getName(), boneHandleMap[h]);
        b->setPosition(srcBone->getInitialPosition());
        b->setOrientation(srcBone->getInitialOrientation());
        b->setScale(srcBone->getInitialScale());
        b->setInitialState();
        added = true;
    }
    if (added) {
        // Linking needs a second pass because a parent can have a higher handle than its child and
        // would not exist yet during the first.
        for (unsigned short h = 0; h < numSrcBones; ++h) {
            const Bone* srcBone = src->_getBoneIfAny(h);
            if (!srcBone || boneHandleMap[h] < numDstBones || !srcBone->getParent()) continue;
            Bone* parent = getBone(boneHandleMap[static_cast<const Bone*>(srcBone->getParent())->getHandle()]);
            parent->addChild(getBone(boneHandleMap[h]));
        }
        // The links just made have given some bones a parent, so the list of roots is rebuilt from
        // the finished hierarchy.
        deriveRootBone();
        // All bones, manual ones included, go back to their initial state first; otherwise a pose
        // in progress would be taken into the binding pose.
        reset(true);
        setBindingPose();
    }

    // The difference between the binding poses of bones both skeletons have.
    std::vector<DeltaTransform> deltas(numSrcBones);
    for (unsigned short h = 0; h < numSrcBones; ++h) {
        const Bone* srcBone = src->_getBoneIfAny(h);
        // Bones created above keep the identity delta, because their initial state was copied from
        // the source.
        const Bone* dstBone = boneHandleMap[h] < numDstBones ? _getBoneIfAny(boneHandleMap[h]) : nullptr;
        if (!srcBone || !dstBone) continue;
        DeltaTransform& d = deltas[h];
        // Each delta is chosen so that target pose combined with delta gives the source pose. With
        // a source position of 5 and a target position of 3 the delta is 2, so a key of 1 becomes
        // 3, and 3 + 3 gives the same 6 as 5 + 1.
        d.translate = srcBone->getInitialPosition() - dstBone->getInitialPosition();
        d.rotate = dstBone->getInitialOrientation().Inverse() * srcBone->getInitialOrientation();
        const Vector3& ds = dstBone->getInitialScale();
        const Vector3& ss = srcBone->getInitialScale();
        // By the same rule, a source scale of 3 over a target scale of 2 gives 1.5. The target's
        // initial scale must not be zero on any axis.
        d.scale = Vector3(ss.x / ds.x, ss.y / ds.y, ss.z / ds.z);
        Radian angle;
        Vector3 axis;
        d.rotate.ToAngleAxis(angle, axis);
        // Small differences count as none, so rounding noise between two exports of the same pose
        // does not alter the keys or add tracks.
        d.isIdentity = d.translate.positionEquals(Vector3::ZERO, 0.001f) &&
                       d.scale.positionEquals(Vector3::UNIT_SCALE, 0.001f) && std::fabs(angle.valueRadians()) < 0.001f;
    }

    std::vector<const Animation*> chosen;
    // An empty list of names selects all animations. The qualified calls bypass the forwarding in
    // SkeletonInstance, so both branches read the source's own mAnimationsList; animations from
    // linked skeletons are not merged.
    if (animations.empty()) {
        for (unsigned short i = 0; i < src->Skeleton::getNumAnimations(); ++i) chosen.push_back(src->Skeleton::getAnimation(i));
    } else {
        for (const String& name : animations) {
            auto found = src->mAnimationsList.find(name);
            if (found == src->mAnimationsList.end()) {
                // Every name is looked up before the first animation is created, so an unknown
                // name never leaves only part of the requested animations copied.
                ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "No animation entry found named " + name,
                            "Skeleton::_mergeSkeletonAnimations");
            }
            chosen.push_back(found->second);
        }
    }
    for (const Animation* srcAnim : chosen) {
        // Throws if this skeleton already has an animation of that name; animations are not merged
        // into each other.
        Animation* dstAnim = createAnimation(srcAnim->getName(), srcAnim->getLength());
        dstAnim->setInterpolationMode(srcAnim->getInterpolationMode());
        dstAnim->setRotationInterpolationMode(srcAnim->getRotationInterpolationMode());
        for (unsigned short h = 0; h < numSrcBones; ++h) {
            if (!src->_getBoneIfAny(h)) continue;
            const DeltaTransform& d = deltas[h];
            Bone* dstBone = getBone(boneHandleMap[h]);
            if (srcAnim->hasNodeTrack(h)) {
                const NodeAnimationTrack* st = srcAnim->getNodeTrack(h);
                NodeAnimationTrack* dt = dstAnim->createNodeTrack(dstBone->getHandle(), dstBone);
                dt->setUseShortestRotationPath(st->getUseShortestRotationPath());
                for (size_t k = 0; k < st->getNumKeyFrames(); ++k) {
                    const TransformKeyFrame* sk = st->getNodeKeyFrame(k);
                    TransformKeyFrame* dk = dt->createNodeKeyFrame(sk->getTime());
                    if (d.isIdentity) {
                        dk->setTranslate(sk->getTranslate());
                        dk->setRotation(sk->getRotation());
                        dk->setScale(sk->getScale());
                    } else {
                        dk->setTranslate(d.translate + sk->getTranslate());
                        // The delta stands on the left because rotations do not commute: target *
                        // (target inverse * source) * key reduces to source * key.
                        dk->setRotation(d.rotate * sk->getRotation());
                        dk->setScale(d.scale * sk->getScale());
                    }
                }
            } else if (!d.isIdentity) {
                // The source bone rests in its binding pose during this animation, which differs
                // from the target's. Two equal keys, at the start and the end, hold the target
                // bone at that offset for the whole length.
                NodeAnimationTrack* dt = dstAnim->createNodeTrack(dstBone->getHandle(), dstBone);
                for (Real t : {Real(0), srcAnim->getLength()}) {
                    TransformKeyFrame* dk = dt->createNodeKeyFrame(t);
                    dk->setTranslate(d.translate);
                    dk->setRotation(d.rotate);
                    dk->setScale(d.scale);
                }
            }
        }
    }
}

// Writes bones, animations, tracks and keyframes as text, replacing an existing file. Scales are
// not written. A file that cannot be opened raises no exception, since the stream then just
// discards the output.
void Skeleton::_dumpContents(const String& filename) {
    std::ofstream of(filename);
    auto vec = [](const Vector3& v) {
        return "Vector3(" + StringConverter::toString(v.x) + ", " + StringConverter::toString(v.y) + ", " +
               StringConverter::toString(v.z) + ")";
    };
    auto rot = [&](const Quaternion& q) {
        Radian angle;
        Vector3 axis;
        q.ToAngleAxis(angle, axis);
        return "Quaternion(" + StringConverter::toString(q.w) + ", " + StringConverter::toString(q.x) + ", " +
               StringConverter::toString(q.y) + ", " + StringConverter::toString(q.z) + ") = " +
               StringConverter::toString(angle.valueRadians()) + " radians around axis " + vec(axis);
    };
    of << "-= Debug output of skeleton " << mName << " =-\n\n";
    of << "== Bones ==\n";
    // Counts the slots of mBoneList, so with gaps the number is higher than that of the bones
    // listed below it.
    of << "Number of bones: " << mBoneList.size() << "\n";
    for (const Bone* b : mBoneList) {
        if (!b) continue;
        of << "-- Bone " << b->getHandle() << " --\n";
        of << "Position: " << vec(b->getPosition()) << "\n";
        of << "Rotation: " << rot(b->getOrientation()) << "\n";
    }
    of << "\n== Animations ==\n";
    of << "Number of animations: " << mAnimationsList.size() << "\n";
    for (const auto& a : mAnimationsList) {
        const Animation* anim = a.second;
        of << "-- Animation '" << anim->getName() << "' (length " << anim->getLength() << ") --\n";
        of << "Number of tracks: " << anim->getNumNodeTracks() << "\n";
        for (const auto& t : anim->_getNodeTrackList()) {
            const NodeAnimationTrack* track = t.second;
            of << "  -- AnimationTrack " << t.first << " --\n";
            // A track whose node is null or not a Bone shows its own handle instead.
            of << "  Affects bone: " << (dynamic_cast<const Bone*>(track->getAssociatedNode()) ? dynamic_cast<const Bone*>(track->getAssociatedNode())->getHandle() : t.first)
               << "\n";
            of << "  Number of keyframes: " << track->getNumKeyFrames() << "\n";
            for (size_t k = 0; k < track->getNumKeyFrames(); ++k) {
                const TransformKeyFrame* kf = track->getNodeKeyFrame(k);
                of << "    -- KeyFrame " << k << " --\n";
                of << "    Time index: " << kf->getTime() << "\n";
                of << "    Translation: " << vec(kf->getTranslate()) << "\n";
                of << "    Rotation: " << rot(kf->getRotation()) << "\n";
            }
        }
    }
}

} // namespace Zorv
