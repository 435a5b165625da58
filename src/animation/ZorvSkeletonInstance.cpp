/*
 * Gives each user of a shared skeleton its own set of bones while the animations stay with the
 * master copy. Animation and link calls are forwarded to mSkeleton, so adding or removing an
 * animation through one instance changes it for all that share the master. loadImpl clones the
 * master's bone hierarchy into this object, which can then be posed independently. The instance
 * also owns tag points attached to its bones, moving them between an active and a free list for
 * reuse.
 */
#include "ZorvSkeletonInstance.h"

#include <algorithm>

#include "ZorvAnimation.h"
#include "ZorvBone.h"
#include "ZorvTagPoint.h"

namespace Zorv {

// The base is built without a creator and with handle 0; getHandle answers with the master's
// handle instead.
SkeletonInstance::SkeletonInstance(const SkeletonPtr& masterCopy)
    : Skeleton(nullptr, masterCopy->getName(), 0, masterCopy->getGroup()), mSkeleton(masterCopy) {}

SkeletonInstance::~SkeletonInstance() { unloadImpl(); }

unsigned short SkeletonInstance::getNumAnimations() const { return mSkeleton->getNumAnimations(); }

Animation* SkeletonInstance::getAnimation(unsigned short index) const { return mSkeleton->getAnimation(index); }

Animation* SkeletonInstance::_getAnimationImpl(const String& name, const LinkedSkeletonAnimationSource** linker) const {
    return mSkeleton->_getAnimationImpl(name, linker);
}

Animation* SkeletonInstance::getAnimation(const String& name, const LinkedSkeletonAnimationSource** linker) const {
    return mSkeleton->getAnimation(name, linker);
}

Animation* SkeletonInstance::createAnimation(const String& name, Real length) {
    return mSkeleton->createAnimation(name, length);
}

void SkeletonInstance::removeAnimation(const String& name) { mSkeleton->removeAnimation(name); }

bool SkeletonInstance::hasAnimation(const String& name) const { return mSkeleton->hasAnimation(name); }

void SkeletonInstance::addLinkedSkeletonAnimationSource(const String& skelName, Real scale) {
    mSkeleton->addLinkedSkeletonAnimationSource(skelName, scale);
}

void SkeletonInstance::removeAllLinkedSkeletonAnimationSources() { mSkeleton->removeAllLinkedSkeletonAnimationSources(); }

const Skeleton::LinkedSkeletonAnimSourceList& SkeletonInstance::getLinkedSkeletonAnimationSources() const {
    return mSkeleton->getLinkedSkeletonAnimationSources();
}

void SkeletonInstance::_initAnimationState(AnimationStateSet* animSet) { mSkeleton->_initAnimationState(animSet); }

void SkeletonInstance::_refreshAnimationState(AnimationStateSet* animSet) {
    mSkeleton->_refreshAnimationState(animSet);
}

const String& SkeletonInstance::getName() const { return mSkeleton->getName(); }

ResourceHandle SkeletonInstance::getHandle() const { return mSkeleton->getHandle(); }

const String& SkeletonInstance::getGroup() const { return mSkeleton->getGroup(); }

// Copies depth first, so a parent exists before its children are attached. Handles are kept
// because the master's animation tracks are keyed by bone handle and must find the matching copy.
void SkeletonInstance::cloneBoneAndChildren(Bone* source, Bone* parent) {
    Bone* newBone = source->getName().empty() ? createBone(source->getHandle())
                                              : createBone(source->getName(), source->getHandle());
    if (parent) parent->addChild(newBone);
    // The initial values are copied, not the current ones, so a master that is posed at the moment
    // still yields a clone in its initial state.
    newBone->setOrientation(source->getInitialOrientation());
    newBone->setPosition(source->getInitialPosition());
    newBone->setScale(source->getInitialScale());
    newBone->setInitialState();
    for (unsigned short i = 0; i < source->numChildren(); ++i) {
        cloneBoneAndChildren(static_cast<Bone*>(source->getChild(i)), newBone);
    }
}

void SkeletonInstance::loadImpl() {
    unloadImpl();
    mNextAutoHandle = 0;
    mBlendState = mSkeleton->getBlendMode();
    mNextTagPointAutoHandle = 0;
    // The empty test must come first because getRootBone throws for a skeleton without bones.
    if (mSkeleton->getBones().empty() || !mSkeleton->getRootBone()) return;
    for (Bone* root : mSkeleton->getRootBones()) cloneBoneAndChildren(root, nullptr);
    for (Bone* root : getRootBones()) root->_update(true, false);
    setBindingPose();
}

// Tag points hang from bones, so they are detached and deleted while the bones still exist, before
// the base class deletes those. Both lists are cleared, so a second call finds nothing left to
// delete.
void SkeletonInstance::unloadImpl() {
    for (TagPoint* t : mActiveTagPoints) {
        if (Node* parent = t->getParent()) parent->removeChild(t);
        delete t;
    }
    mActiveTagPoints.clear();
    for (TagPoint* t : mFreeTagPoints) delete t;
    mFreeTagPoints.clear();
    Skeleton::unloadImpl();
}

// Takes the tag point that was freed longest ago, which keeps its old handle, or makes a new one.
// The instance keeps ownership, so callers give it back through freeTagPoint and do not delete it.
TagPoint* SkeletonInstance::createTagPointOnBone(Bone* bone, const Quaternion& offsetOrientation,
                                                 const Vector3& offsetPosition) {
    TagPoint* ret;
    if (mFreeTagPoints.empty()) {
        ret = new TagPoint(mNextTagPointAutoHandle++, this);
    } else {
        ret = mFreeTagPoints.front();
        mFreeTagPoints.pop_front();
        // A reused tag point still carries the settings of its last use, so they are put back
        // before it is handed out.
        ret->setParentEntity(nullptr);
        ret->setChildObject(nullptr);
        ret->setInheritOrientation(true);
        ret->setInheritScale(true);
        ret->setInheritParentEntityOrientation(true);
        ret->setInheritParentEntityScale(true);
    }
    mActiveTagPoints.push_back(ret);
    ret->setPosition(offsetPosition);
    ret->setOrientation(offsetOrientation);
    ret->setScale(Vector3::UNIT_SCALE);
    bone->addChild(ret);
    // The update has to follow addChild, so that the bone's transform is taken in, and precede
    // setBindingPose, which would otherwise work from stale values.
    ret->_update(true, true);
    ret->setBindingPose();
    return ret;
}

// Ignores a tag point that is not in the active list, so freeing the same one twice in a row has
// no effect the second time.
void SkeletonInstance::freeTagPoint(TagPoint* tagPoint) {
    auto it = std::find(mActiveTagPoints.begin(), mActiveTagPoints.end(), tagPoint);
    if (it == mActiveTagPoints.end()) return;
    mActiveTagPoints.erase(it);
    if (Node* parent = tagPoint->getParent()) parent->removeChild(tagPoint);
    mFreeTagPoints.push_back(tagPoint);
}

} // namespace Zorv
