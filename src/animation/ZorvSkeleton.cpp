/*
 * Owns the bones and animations of a skeleton and turns weighted animation states into bone
 * transforms. loadImpl fills the object through the serializer, then resolves links to other
 * skeletons, whose animations can be borrowed by name. In use, setAnimationState resets the bones
 * and applies the enabled animations, and _getBoneMatrices updates the hierarchy and writes out
 * the result. mBoneList is indexed by handle and may hold null gaps, mBoneListByName points at the
 * same bones, and mRootBones is a cache that bone creation empties. unloadImpl deletes bones and
 * animations but keeps the list of links.
 */
#include "ZorvSkeleton.h"

#include <algorithm>
#include <cmath>

#include "ZorvAnimation.h"
#include "ZorvAnimationState.h"
#include "ZorvBone.h"
#include "ZorvDataStream.h"
#include "ZorvException.h"
#include "ZorvLogManager.h"
#include "ZorvMatrix4.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvSkeletonManager.h"
#include "ZorvSkeletonSerializer.h"
#include "ZorvStringConverter.h"

namespace Zorv {

namespace {
/// The skeletons whose loading is in progress, innermost last: a link back into this chain
/// would wait on itself.
std::vector<const Skeleton*>& loadingChain() {
    static std::vector<const Skeleton*> chain;
    return chain;
}
} // namespace

Skeleton::Skeleton(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                   bool isManual, ManualResourceLoader* loader)
    : Resource(creator, name, handle, group, isManual, loader) {}

// A virtual call made from a destructor runs this class's own version, so a derived class has to
// release its own objects in its own destructor.
Skeleton::~Skeleton() { unloadImpl(); }

// Automatic handles go one past the highest handle used since the last unload; gaps below it are
// not filled.
Bone* Skeleton::createBone() { return createBone(mNextAutoHandle); }

Bone* Skeleton::createBone(const String& name) { return createBone(name, mNextAutoHandle); }

// Makes a bone that gets its name from Bone itself. On an empty skeleton, handle 5 grows the list
// to six slots, leaves 0 to 4 null and sets the next automatic handle to 6.
Bone* Skeleton::createBone(unsigned short handle) {
    if (handle >= MAX_NUM_BONES) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Exceeded the maximum number of bones per skeleton.",
                    "Skeleton::createBone");
    }
    if (handle < mBoneList.size() && mBoneList[handle]) {
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM,
                    "A bone with the handle " + StringConverter::toString(handle) + " already exists",
                    "Skeleton::createBone");
    }
    Bone* ret = new Bone(handle, this);
    if (mBoneListByName.count(ret->getName())) {
        delete ret;
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "A bone with the name " + ret->getName() + " already exists",
                    "Skeleton::createBone");
    }
    if (mBoneList.size() <= handle) mBoneList.resize(handle + 1u, nullptr);
    mBoneList[handle] = ret;
    mBoneListByName[ret->getName()] = ret;
    // A new bone can change which bones are without a parent, so the roots are worked out again at
    // the next request.
    mRootBones.clear();
    if (handle >= mNextAutoHandle) mNextAutoHandle = static_cast<unsigned short>(handle + 1u);
    return ret;
}

// All three checks come before the allocation, so a throw from them leaves the skeleton as it was.
Bone* Skeleton::createBone(const String& name, unsigned short handle) {
    if (handle >= MAX_NUM_BONES) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Exceeded the maximum number of bones per skeleton.",
                    "Skeleton::createBone");
    }
    if (handle < mBoneList.size() && mBoneList[handle]) {
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM,
                    "A bone with the handle " + StringConverter::toString(handle) + " already exists",
                    "Skeleton::createBone");
    }
    if (mBoneListByName.count(name)) {
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "A bone with the name " + name + " already exists",
                    "Skeleton::createBone");
    }
    Bone* ret = new Bone(name, handle, this);
    if (mBoneList.size() <= handle) mBoneList.resize(handle + 1u, nullptr);
    mBoneList[handle] = ret;
    mBoneListByName[name] = ret;
    mRootBones.clear();
    if (handle >= mNextAutoHandle) mNextAutoHandle = static_cast<unsigned short>(handle + 1u);
    return ret;
}

Bone* Skeleton::getRootBone() const {
    if (mRootBones.empty()) deriveRootBone();
    return mRootBones.front();
}

// Returns an empty list for a skeleton without bones, where getRootBone throws through
// deriveRootBone. Callers such as _updateTransforms can therefore loop over an empty skeleton.
const Skeleton::BoneList& Skeleton::getRootBones() const {
    if (mRootBones.empty() && !mBoneListByName.empty()) deriveRootBone();
    return mRootBones;
}

// Fills the cache with every bone that has no parent, in handle order, so there may be several
// roots. It reads the parents as they are now, so the bones must be linked before it runs.
void Skeleton::deriveRootBone() const {
    if (mBoneListByName.empty()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Cannot derive root bone as this skeleton has no bones!",
                    "Skeleton::deriveRootBone");
    }
    mRootBones.clear();
    for (Bone* b : mBoneList) {
        if (b && !b->getParent()) mRootBones.push_back(b);
    }
}

Bone* Skeleton::getBone(unsigned short handle) const {
    Bone* b = _getBoneIfAny(handle);
    if (!b) {
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    "Skeleton::getBone: " + mName + " has no bone with the handle " + StringConverter::toString(handle),
                    "Skeleton::getBone");
    }
    return b;
}

Bone* Skeleton::getBone(const String& name) const {
    auto i = mBoneListByName.find(name);
    if (i == mBoneListByName.end()) {
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Bone named '" + name + "' not found.", "Skeleton::getBone");
    }
    return i->second;
}

// The derived transforms are refreshed first so that no bone takes its binding pose from stale
// ones.
void Skeleton::setBindingPose() {
    _updateTransforms();
    for (Bone* b : mBoneList) {
        if (b) b->setBindingPose();
    }
}

// Manually controlled bones keep their pose unless resetManualBones is true. That lets a pose set
// by hand survive the reset at the start of setAnimationState.
void Skeleton::reset(bool resetManualBones) {
    for (Bone* b : mBoneList) {
        if (b && (resetManualBones || !b->isManuallyControlled())) b->reset();
    }
}

Animation* Skeleton::createAnimation(const String& name, Real length) {
    if (mAnimationsList.count(name)) {
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "An animation with the name " + name + " already exists",
                    "Skeleton::createAnimation");
    }
    Animation* a = new Animation(name, length);
    mAnimationsList[name] = a;
    return a;
}

Animation* Skeleton::getAnimation(const String& name, const LinkedSkeletonAnimationSource** linker) const {
    Animation* a = _getAnimationImpl(name, linker);
    if (!a) {
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "No animation entry found named " + name, "Skeleton::getAnimation");
    }
    return a;
}

// An own animation wins over a linked one of the same name, and an earlier link over a later one.
// On success linker receives null for an own animation, or else the link it came from; when
// nothing is found it is left untouched. The link pointer refers into
// mLinkedSkeletonAnimSourceList, so it must not be kept across changes to that list.
Animation* Skeleton::_getAnimationImpl(const String& name, const LinkedSkeletonAnimationSource** linker) const {
    auto i = mAnimationsList.find(name);
    if (i != mAnimationsList.end()) {
        if (linker) *linker = nullptr;
        return i->second;
    }
    // Only a linked skeleton's own animations: links are not followed further, so a chain of
    // links cannot loop here.
    for (const LinkedSkeletonAnimationSource& l : mLinkedSkeletonAnimSourceList) {
        if (l.pSkeleton.isNull()) continue;
        auto j = l.pSkeleton->mAnimationsList.find(name);
        if (j != l.pSkeleton->mAnimationsList.end()) {
            if (linker) *linker = &l;
            return j->second;
        }
    }
    return nullptr;
}

bool Skeleton::hasAnimation(const String& name) const { return _getAnimationImpl(name) != nullptr; }

// Deletes the animation, so pointers obtained earlier from getAnimation become invalid. Only own
// animations are searched; a linked one raises the not-found exception.
void Skeleton::removeAnimation(const String& name) {
    auto i = mAnimationsList.find(name);
    if (i == mAnimationsList.end()) {
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "No animation entry found named " + name, "Skeleton::getAnimation");
    }
    delete i->second;
    mAnimationsList.erase(i);
}

unsigned short Skeleton::getNumAnimations() const { return static_cast<unsigned short>(mAnimationsList.size()); }

// The index follows the name order of the map, so it can shift when animations are added or
// removed. Linked animations have no index here.
Animation* Skeleton::getAnimation(unsigned short index) const {
    if (index >= mAnimationsList.size()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds.", "Skeleton::getAnimation");
    }
    auto i = mAnimationsList.begin();
    std::advance(i, index);
    return i->second;
}

// Builds the pose from the reset bones on each call instead of adding to the last one. States that
// name an unknown animation are left out of both the weight sum and the blending.
void Skeleton::setAnimationState(const AnimationStateSet& animSet) {
    reset(false);
    Real weightFactor = 1.0f;
    // Averaging scales weights down when they sum to more than 1: 0.5 and 1.5 make 2, so the
    // factor is 0.5 and they count as 0.25 and 0.75. Other blend modes use the weights unchanged.
    if (mBlendState == BLEND_AVERAGE) {
        Real totalWeights = 0;
        for (const AnimationState* s : animSet.getEnabledAnimationStates()) {
            if (_getAnimationImpl(s->getAnimationName())) totalWeights += s->getWeight();
        }
        // Sums below 1 leave room for a manual pose.
        if (totalWeights > 1.0f) weightFactor = 1.0f / totalWeights;
    }
    for (const AnimationState* s : animSet.getEnabledAnimationStates()) {
        const LinkedSkeletonAnimationSource* linker = nullptr;
        Animation* anim = _getAnimationImpl(s->getAnimationName(), &linker);
        if (!anim) continue;
        const Real scale = linker ? linker->scale : 1.0f;
        anim->apply(this, s->getTimePosition(), s->getWeight() * weightFactor, s->getBlendMask(), scale);
    }
}

// Replaces whatever the set held. Own animations are entered first and the hasAnimationState test
// keeps out later ones of the same name, which matches the lookup order of _getAnimationImpl.
void Skeleton::_initAnimationState(AnimationStateSet* animSet) {
    animSet->removeAllAnimationStates();
    for (const auto& a : mAnimationsList) animSet->createAnimationState(a.first, 0, a.second->getLength());
    for (const LinkedSkeletonAnimationSource& l : mLinkedSkeletonAnimSourceList) {
        if (!l.pSkeleton.isNull() && l.pSkeleton.get() != this) {
            for (const auto& a : l.pSkeleton->mAnimationsList) {
                if (!animSet->hasAnimationState(a.first)) animSet->createAnimationState(a.first, 0, a.second->getLength());
            }
        }
    }
}

// Updates the set in place, so existing states are kept. A state whose animation no longer exists
// is not removed.
void Skeleton::_refreshAnimationState(AnimationStateSet* animSet) {
    auto refresh = [animSet](const std::map<String, Animation*>& anims) {
        for (const auto& a : anims) {
            if (!animSet->hasAnimationState(a.first)) {
                animSet->createAnimationState(a.first, 0, a.second->getLength());
            } else {
                AnimationState* s = animSet->getAnimationState(a.first);
                // The length goes in first because the clamp reads it back: a state at time 3
                // whose animation is now 2 long ends up at 2.
                s->setLength(a.second->getLength());
                s->setTimePosition(std::min(s->getLength(), s->getTimePosition()));
            }
        }
    };
    refresh(mAnimationsList);
    for (const LinkedSkeletonAnimationSource& l : mLinkedSkeletonAnimSourceList) {
        if (!l.pSkeleton.isNull() && l.pSkeleton.get() != this) refresh(l.pSkeleton->mAnimationsList);
    }
}

void Skeleton::_updateTransforms() {
    for (Bone* root : getRootBones()) root->_update(true, false);
    mManualBonesDirty = false;
}

// pMatrices needs one element for each slot of mBoneList, gaps included, because the matrix index
// is the bone handle.
void Skeleton::_getBoneMatrices(Matrix4* pMatrices) {
    _updateTransforms();
    for (size_t i = 0; i < mBoneList.size(); ++i) {
        if (mBoneList[i]) {
            mBoneList[i]->_getOffsetTransform(pMatrices[i]);
        } else {
            pMatrices[i] = Matrix4::IDENTITY;
        }
    }
}

// Changes only this skeleton's own animations, not those of linked skeletons. With
// preservingIdentityNodeTracks set, no track is destroyed here and the animations are just
// optimised.
void Skeleton::optimiseAllAnimations(bool preservingIdentityNodeTracks) {
    if (!preservingIdentityNodeTracks) {
        Animation::TrackHandleList tracks;
        for (const Bone* b : mBoneList) {
            if (b) tracks.insert(b->getHandle());
        }
        // Every animation gets to see the handle set before any track is destroyed, because the
        // one set then decides which tracks go from all of them.
        for (const auto& a : mAnimationsList) a.second->_collectIdentityNodeTracks(tracks);
        for (const auto& a : mAnimationsList) a.second->_destroyNodeTracks(tracks);
    }
    for (const auto& a : mAnimationsList) a.second->optimise(false);
}

// A name that is already listed keeps its first scale. Before the skeleton is loaded the link is
// only recorded, and loadImpl resolves it.
void Skeleton::addLinkedSkeletonAnimationSource(const String& skelName, Real scale) {
    for (const LinkedSkeletonAnimationSource& l : mLinkedSkeletonAnimSourceList) {
        if (l.skeletonName == skelName) return;
    }
    mLinkedSkeletonAnimSourceList.push_back(LinkedSkeletonAnimationSource(skelName, scale));
    if (isLoaded()) loadLinkedSkeletons();
}

void Skeleton::removeAllLinkedSkeletonAnimationSources() { mLinkedSkeletonAnimSourceList.clear(); }

// Reads the bone's flag to decide, so the flag must already have its new value when this is
// called.
void Skeleton::_notifyManualBoneStateChange(Bone* bone) {
    if (bone->isManuallyControlled()) {
        mManualBones.insert(bone);
    } else {
        mManualBones.erase(bone);
    }
}

// Fills the null pSkeleton of each link and skips resolved ones, so it can run again after a link
// is added. If A links to B and B back to A, loading A starts B, which finds A in the chain, logs
// a warning and leaves its own link null, while A still gets B. The lookups pass over null links.
void Skeleton::loadLinkedSkeletons() {
    SkeletonManager* sm = SkeletonManager::getSingletonPtr();
    if (!sm) return;
    std::vector<const Skeleton*>& chain = loadingChain();
    chain.push_back(this);
    try {
        for (LinkedSkeletonAnimationSource& l : mLinkedSkeletonAnimSourceList) {
            if (!l.pSkeleton.isNull()) continue;
            SkeletonPtr linked = sm->getByName(l.skeletonName, mGroup).staticCast<Skeleton>();
            const bool inChain = l.skeletonName == mName ||
                                 (!linked.isNull() && std::find(chain.begin(), chain.end(), linked.get()) != chain.end());
            if (inChain) {
                LogManager::getSingleton().logMessage("WARNING: skeleton " + mName + " links to " + l.skeletonName +
                                                          ", which is itself or is being loaded around it; the link is ignored.",
                                                      MESSAGE_CRITICAL);
                continue;
            }
            try {
                l.pSkeleton = sm->load(l.skeletonName, mGroup).staticCast<Skeleton>();
            } catch (const Exception& e) {
                // The skeleton's own bones and animations stay usable without the borrowed ones.
                LogManager::getSingleton().logMessage("WARNING: skeleton " + mName + " could not load its linked skeleton " +
                                                          l.skeletonName + ": " + e.getDescription(),
                                                      MESSAGE_CRITICAL);
            }
        }
    } catch (...) {
        // Exceptions of other types are passed on, but this skeleton must leave the chain first,
        // or later links to it would be taken for loops and ignored.
        chain.pop_back();
        throw;
    }
    chain.pop_back();
}

// The import needs an empty skeleton because createBone and createAnimation refuse handles and
// names that are already present. Links are resolved last, once the skeleton's own content is in
// place.
void Skeleton::loadImpl() {
    LogManager::getSingleton().logMessage("Skeleton: Loading " + mName, MESSAGE_NORMAL);
    // A read that failed part-way left bones behind; a retry starts clean.
    unloadImpl();
    DataStreamPtr file = ResourceGroupManager::getSingleton().openResource(mName, mGroup, true, this);
    // Read from memory: its size is known, so every count is checked against what is there.
    DataStreamPtr stream(new MemoryDataStream(mName, file));
    SkeletonSerializer serializer;
    serializer.importSkeleton(stream, this);
    loadLinkedSkeletons();
}

void Skeleton::unloadImpl() {
    // Children are unlinked before any bone goes, so no bone touches a deleted parent.
    for (Bone* b : mBoneList) {
        if (b) b->removeAllChildren();
    }
    for (Bone* b : mBoneList) delete b;
    mBoneList.clear();
    mBoneListByName.clear();
    mRootBones.clear();
    mManualBones.clear();
    mManualBonesDirty = false;
    mNextAutoHandle = 0;
    for (auto& a : mAnimationsList) delete a.second;
    mAnimationsList.clear();
    // Gives up the references to the linked skeletons. loadLinkedSkeletons takes them again on the
    // next load because it looks for null pointers.
    for (LinkedSkeletonAnimationSource& l : mLinkedSkeletonAnimSourceList) l.pSkeleton.reset();
}

// An estimate: gaps in mBoneList count as whole bones, and animations are not included.
size_t Skeleton::calculateSize() const { return mBoneList.size() * sizeof(Bone) + sizeof(*this); }

} // namespace Zorv
