/**
 * @file ZorvSkeleton.h
 * @brief A hierarchy of bones with the animations that move them; a resource of the
 * `SkeletonManager`.
 */
#ifndef ZORV_SKELETON_H
#define ZORV_SKELETON_H

#include "ZorvIteratorWrappers.h"
#include "ZorvPrerequisites.h"
#include "ZorvResource.h"
#include "ZorvSharedPtr.h"
#include "ZorvVector3.h"

#include <map>
#include <set>
#include <unordered_map>
#include <vector>

namespace Zorv {

class Animation;
class AnimationStateSet;
class Bone;
class Matrix4;
class Skeleton;
typedef SharedPtr<Skeleton> SkeletonPtr;

/// How the weights of several enabled animations combine; the values are part of the interface.
enum SkeletonAnimationBlendMode {
    /// Weights are scaled down so that they sum to at most 1.
    BLEND_AVERAGE = 0,
    /// Weights are used as given.
    BLEND_CUMULATIVE = 1
};

/// Another skeleton whose animations this one borrows, with a scale on their translations.
struct LinkedSkeletonAnimationSource {
    String skeletonName;
    SkeletonPtr pSkeleton;
    Real scale;
    LinkedSkeletonAnimationSource(const String& name, Real scl) : skeletonName(name), scale(scl) {}
    LinkedSkeletonAnimationSource(const String& name, Real scl, const SkeletonPtr& skel)
        : skeletonName(name), pSkeleton(skel), scale(scl) {}
};

/**
 * @brief Bones by handle (0..255; the list may have empty slots) and by name, and animations
 * by name. Owns both.
 */
class ZORV_EXPORT Skeleton : public Resource {
public:
    typedef std::vector<Bone*> BoneList;
    typedef VectorIterator<BoneList> BoneIterator;
    typedef std::vector<LinkedSkeletonAnimationSource> LinkedSkeletonAnimSourceList;
    /// At most this many bones: handles are 0 to 255.
    static constexpr unsigned short MAX_NUM_BONES = 256;

    Skeleton(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
             bool isManual = false, ManualResourceLoader* loader = nullptr);
    ~Skeleton() override;

    /// @throws InvalidParametersException past 255 bones.
    virtual Bone* createBone();
    /**
     * @throws InvalidParametersException "Exceeded the maximum number of bones per skeleton." above 255.
     * @throws ItemIdentityException when the handle (or name) is taken.
     */
    virtual Bone* createBone(unsigned short handle);
    virtual Bone* createBone(const String& name);
    virtual Bone* createBone(const String& name, unsigned short handle);

    /// The length of the bone list: the highest handle + 1 (empty slots included).
    virtual unsigned short getNumBones() const { return static_cast<unsigned short>(mBoneList.size()); }
    /// The first bone without parent.
    virtual Bone* getRootBone() const;
    const BoneList& getRootBones() const;
    /// The bones without parent.
    BoneIterator getRootBoneIterator() {
        getRootBones();
        return BoneIterator(mRootBones.begin(), mRootBones.end());
    }
    /// Every slot of the bone list, empty ones (null) included.
    BoneIterator getBoneIterator() { return BoneIterator(mBoneList.begin(), mBoneList.end()); }
    /// The bone list by handle; slots without a bone are null.
    const BoneList& getBones() const { return mBoneList; }
    /// @throws ItemIdentityException when no bone has that handle.
    virtual Bone* getBone(unsigned short handle) const;
    /// @throws ItemIdentityException "Bone named '...' not found."
    virtual Bone* getBone(const String& name) const;
    /// The bone of a handle, or null.
    Bone* _getBoneIfAny(unsigned short handle) const {
        return handle < mBoneList.size() ? mBoneList[handle] : nullptr;
    }
    virtual bool hasBone(const String& name) const { return mBoneListByName.count(name) != 0; }

    /// Every bone's current state becomes its binding pose.
    virtual void setBindingPose();
    /// Bones back to their initial state (manually controlled ones only when asked).
    virtual void reset(bool resetManualBones = false);

    virtual Animation* createAnimation(const String& name, Real length);
    /**
     * @brief An own animation, else one of a linked skeleton (the link is returned in `linker`).
     * @throws ItemIdentityException when neither exists.
     */
    virtual Animation* getAnimation(const String& name, const LinkedSkeletonAnimationSource** linker = nullptr) const;
    /// As `getAnimation`, null when there is none.
    virtual Animation* _getAnimationImpl(const String& name,
                                         const LinkedSkeletonAnimationSource** linker = nullptr) const;
    virtual bool hasAnimation(const String& name) const;
    virtual void removeAnimation(const String& name);
    virtual unsigned short getNumAnimations() const;
    /// An own animation by position in name order.
    virtual Animation* getAnimation(unsigned short index) const;

    /**
     * @brief Poses the bones: resets them, then applies each enabled state's animation in the
     * order they were enabled (states without an animation here are ignored).
     */
    virtual void setAnimationState(const AnimationStateSet& animSet);
    /// Replaces the set's states with one disabled state per animation (own and linked).
    virtual void _initAnimationState(AnimationStateSet* animSet);
    /// Adds states for new animations and updates the lengths of the others.
    virtual void _refreshAnimationState(AnimationStateSet* animSet);
    /// One offset matrix per handle (identity for empty slots); `pMatrices` holds `getNumBones()`.
    virtual void _getBoneMatrices(Matrix4* pMatrices);
    virtual void _updateTransforms();

    SkeletonAnimationBlendMode getBlendMode() const { return mBlendState; }
    void setBlendMode(SkeletonAnimationBlendMode state) { mBlendState = state; }

    /// Removes tracks of bones that no animation moves (unless preserving), then redundant keys.
    virtual void optimiseAllAnimations(bool preservingIdentityNodeTracks = false);

    /**
     * @brief Borrows the animations of another skeleton file (its translations scaled); loads it
     * now when this skeleton is loaded. A name already linked is ignored.
     */
    virtual void addLinkedSkeletonAnimationSource(const String& skelName, Real scale = 1.0f);
    virtual void removeAllLinkedSkeletonAnimationSources();
    virtual const LinkedSkeletonAnimSourceList& getLinkedSkeletonAnimationSources() const {
        return mLinkedSkeletonAnimSourceList;
    }

    void _notifyManualBonesDirty() { mManualBonesDirty = true; }
    void _notifyManualBoneStateChange(Bone* bone);
    bool getManualBonesDirty() const { return mManualBonesDirty; }
    bool hasManualBones() const { return !mManualBones.empty(); }

    /// Source bone handle → bone handle in this skeleton.
    typedef std::vector<unsigned short> BoneHandleMap;
    /**
     * @brief Copies animations of another skeleton, mapping its bones by `boneHandleMap`: bones
     * mapped past this skeleton's are created, keys are adjusted by the difference between the
     * two binding poses. No names: all of the source's own animations.
     * @throws InvalidParametersException when the map's length or the hierarchies differ.
     * @throws ItemIdentityException when a named animation is missing or a name is taken.
     */
    virtual void _mergeSkeletonAnimations(const Skeleton* source, const BoneHandleMap& boneHandleMap,
                                          const StringVector& animations = StringVector());
    /// Every source handle to itself.
    virtual void _buildMapBoneByHandle(const Skeleton* source, BoneHandleMap& boneHandleMap) const;
    /// Each source bone to this skeleton's bone of the same name; others to new handles after this skeleton's.
    virtual void _buildMapBoneByName(const Skeleton* source, BoneHandleMap& boneHandleMap) const;
    /// Writes a readable listing of the bones and animations to a file.
    virtual void _dumpContents(const String& filename);

    /// Rebuilds the list of bones without parent; @throws InvalidParametersException without bones.
    void deriveRootBone() const;

protected:
    void loadImpl() override;
    void unloadImpl() override;
    size_t calculateSize() const override;
    /// Loads the linked skeletons not loaded yet, skipping links back into the loading chain.
    void loadLinkedSkeletons();

    BoneList mBoneList;
    std::unordered_map<String, Bone*> mBoneListByName;
    mutable BoneList mRootBones;
    unsigned short mNextAutoHandle = 0;
    std::set<Bone*> mManualBones;
    bool mManualBonesDirty = false;
    std::map<String, Animation*> mAnimationsList;
    SkeletonAnimationBlendMode mBlendState = BLEND_AVERAGE;
    LinkedSkeletonAnimSourceList mLinkedSkeletonAnimSourceList;
};

} // namespace Zorv

#endif
