/**
 * @file ZorvSkeletonInstance.h
 * @brief An entity's own copy of a skeleton's bones, sharing the master's animations, with the
 * tag points objects hang on.
 */
#ifndef ZORV_SKELETONINSTANCE_H
#define ZORV_SKELETONINSTANCE_H

#include "ZorvQuaternion.h"
#include "ZorvSkeleton.h"

#include <list>

namespace Zorv {

class TagPoint;

/**
 * @brief Bones of its own (cloned from the master when loaded); every animation operation goes
 * to the master. Owns its tag points. Not registered with any manager.
 */
class ZORV_EXPORT SkeletonInstance : public Skeleton {
public:
    typedef std::list<TagPoint*> TagPointList;

    explicit SkeletonInstance(const SkeletonPtr& masterCopy);
    ~SkeletonInstance() override;

    unsigned short getNumAnimations() const override;
    Animation* getAnimation(unsigned short index) const override;
    Animation* _getAnimationImpl(const String& name,
                                 const LinkedSkeletonAnimationSource** linker = nullptr) const override;
    using Skeleton::getAnimation;
    Animation* getAnimation(const String& name, const LinkedSkeletonAnimationSource** linker = nullptr) const override;
    Animation* createAnimation(const String& name, Real length) override;
    void removeAnimation(const String& name) override;
    bool hasAnimation(const String& name) const override;
    void addLinkedSkeletonAnimationSource(const String& skelName, Real scale = 1.0f) override;
    void removeAllLinkedSkeletonAnimationSources() override;
    const LinkedSkeletonAnimSourceList& getLinkedSkeletonAnimationSources() const override;
    void _initAnimationState(AnimationStateSet* animSet) override;
    void _refreshAnimationState(AnimationStateSet* animSet) override;

    const String& getName() const override;
    ResourceHandle getHandle() const override;
    const String& getGroup() const override;
    const SkeletonPtr& _getMaster() const { return mSkeleton; }

    /**
     * @brief A tag point (a reused free one, else a new one) as a child of `bone`, at the offsets,
     * which become its binding pose.
     */
    TagPoint* createTagPointOnBone(Bone* bone, const Quaternion& offsetOrientation = Quaternion::IDENTITY,
                                   const Vector3& offsetPosition = Vector3::ZERO);
    /// Detaches it from its bone and keeps it for reuse.
    void freeTagPoint(TagPoint* tagPoint);
    const TagPointList& getActiveTagPoints() const { return mActiveTagPoints; }

protected:
    void loadImpl() override;
    void unloadImpl() override;
    /// A copy of `source` (handle, name, initial state) under `parent`, or a root; then its children.
    void cloneBoneAndChildren(Bone* source, Bone* parent);

    SkeletonPtr mSkeleton;
    TagPointList mActiveTagPoints;
    TagPointList mFreeTagPoints;
    unsigned short mNextTagPointAutoHandle = 0;
};

} // namespace Zorv

#endif
