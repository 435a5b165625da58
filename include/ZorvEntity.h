/**
 * @file ZorvEntity.h
 * @brief One placement of a mesh in a scene, with its own materials, level of detail and skeleton pose.
 */
#ifndef ZORV_ENTITY_H
#define ZORV_ENTITY_H

#include "ZorvPrerequisites.h"

#include <map>
#include <set>
#include <vector>

#include "ZorvAxisAlignedBox.h"
#include "ZorvHardwareBufferManager.h"
#include "ZorvMatrix4.h"
#include "ZorvMesh.h"
#include "ZorvMovableObject.h"
#include "ZorvQuaternion.h"
#include "ZorvResource.h"
#include "ZorvResourceGroupManager.h"

namespace Zorv {

class AnimationState;
class AnimationStateSet;
class EdgeData;
class SkeletonInstance;
class SubEntity;
class TagPoint;

/**
 * @brief A mesh placed in a scene: a movable object that queues one `SubEntity` per sub-mesh.
 *
 * Made by a scene manager (`SceneManager::createEntity`) through `EntityFactory`. An entity
 * whose mesh is unloaded queues and animates nothing until the mesh is loaded again; a reloaded
 * mesh gets new sub-entities at the next queue update. Skeletal meshes are skinned on the
 * processor into working copies of their vertex data (or, when every first-pass vertex program
 * skins, by the programs from the bone matrices). Morph and pose animation run on the processor
 * into working copies of the animated vertex data.
 */
class ZORV_EXPORT Entity : public MovableObject, public Resource::Listener {
public:
    typedef std::vector<SubEntity*> SubEntityList;
    typedef std::vector<Entity*> LODEntityList;
    typedef std::map<String, MovableObject*> ChildObjectList;
    typedef MapIterator<ChildObjectList> ChildObjectListIterator;
    typedef std::set<Entity*> EntitySet;

    /// Which vertex data a sub-entity draws from.
    enum VertexBindingSource {
        VBS_SOURCE = 0,
        VBS_SOFTWARE_SKINNED = 1,
        VBS_SOFTWARE_VERTEX_ANIM = 2,
        VBS_HARDWARE_VERTEX_ANIM = 3
    };

    Entity(const String& name, const MeshPtr& mesh);
    ~Entity() override;

    const MeshPtr& getMesh() const { return mMesh; }
    /// @throws InvalidParametersException for an index out of range.
    SubEntity* getSubEntity(unsigned int index) const;
    /// @throws ItemIdentityException when the mesh has no sub-mesh of that name.
    SubEntity* getSubEntity(const String& name) const;
    unsigned int getNumSubEntities() const { return static_cast<unsigned int>(mSubEntityList.size()); }

    /// A new entity of the same mesh in the same scene manager, with the same materials and animation states.
    Entity* clone(const String& newName) const;

    /// Applies to every sub-entity.
    void setMaterialName(const String& name, const String& groupName = ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
    void setMaterial(const MaterialPtr& material);
    void setRenderQueueGroup(uint8 queueID) override;
    void setRenderQueueGroupAndPriority(uint8 queueID, ushort priority) override;
    void setPolygonModeOverrideable(bool overrideable);

    const String& getMovableType() const override;
    void _notifyCurrentCamera(Camera* cam) override;
    void _updateRenderQueue(RenderQueue* queue) override;
    void visitRenderables(Renderable::Visitor* visitor, bool debugRenderables = false) override;
    void _notifyAttached(Node* parent, bool isTagPoint = false) override;
    void _notifyManager(SceneManager* man) override;

    const AxisAlignedBox& getBoundingBox() const override;
    AxisAlignedBox getChildObjectsBoundingBox() const;
    Real getBoundingRadius() const override;
    const AxisAlignedBox& getWorldBoundingBox(bool derive = false) const override;
    const Sphere& getWorldBoundingSphere(bool derive = false) const override;

    // ---- animation ------------------------------------------------------------------------
    /// @throws ItemIdentityException "Entity is not animated" without animation states.
    AnimationState* getAnimationState(const String& name) const;
    /// The entity's animation states, or null when the mesh has neither skeleton nor vertex animation.
    AnimationStateSet* getAllAnimationStates() const { return mAnimationState; }
    void refreshAvailableAnimationState();
    bool hasSkeleton() const { return mSkeletonInstance != nullptr; }
    SkeletonInstance* getSkeleton() const { return mSkeletonInstance; }
    bool hasVertexAnimation() const { return mMesh->hasVertexAnimation(); }
    /// Runs `updateAnimation` when the entity has a skeleton or vertex animation.
    void _updateAnimation();
    bool _isAnimated() const;
    bool _isSkeletonAnimated() const;
    bool isHardwareAnimationEnabled() const { return mHardwareAnimation; }
    /// Skip copying the animation states into the skeleton (the application poses the bones itself).
    void setSkipAnimationStateUpdate(bool skip) { mSkipAnimStateUpdates = skip; }
    bool getSkipAnimationStateUpdate() const { return mSkipAnimStateUpdates; }
    void addSoftwareAnimationRequest(bool normalsAlso);
    /// @throws InvalidParametersException "Attempt to remove nonexistant request." when there is none to remove.
    void removeSoftwareAnimationRequest(bool normalsAlso);
    /// The bone matrices of this frame (one per bone), or null without a skeleton.
    const Matrix4* _getBoneMatrices() const { return mBoneMatrices; }
    unsigned short _getNumBoneMatrices() const { return mNumBoneMatrices; }
    /// Bone matrices premultiplied by the parent node's transform (hardware skinning only).
    const Matrix4* _getBoneWorldMatrices() const { return mBoneWorldMatrices; }

    // ---- level of detail ------------------------------------------------------------------
    void setMeshLodBias(Real factor, unsigned short maxDetailIndex = 0, unsigned short minDetailIndex = 99);
    void setMaterialLodBias(Real factor, unsigned short maxDetailIndex = 0, unsigned short minDetailIndex = 99);
    Real _getMeshLodFactorTransformed() const { return mMeshLodFactorTransformed; }
    unsigned short _getMeshLodIndex() const { return mMeshLodIndex; }
    size_t getNumManualLodLevels() const { return mLodEntityList.size(); }
    /// The entity of manual level `index` (1 and up); null for a level whose mesh could not be used.
    Entity* getManualLodLevel(size_t index) const;

    void setDisplaySkeleton(bool display) { mDisplaySkeleton = display; }
    bool getDisplaySkeleton() const { return mDisplaySkeleton; }

    // ---- bones ----------------------------------------------------------------------------
    /**
     * @brief Hangs `pMovable` on a bone of the skeleton.
     * @throws ItemIdentityException / InvalidParametersException as the messages say.
     */
    TagPoint* attachObjectToBone(const String& boneName, MovableObject* pMovable,
                                 const Quaternion& offsetOrientation = Quaternion::IDENTITY,
                                 const Vector3& offsetPosition = Vector3::ZERO);
    MovableObject* detachObjectFromBone(const String& movableName);
    void detachObjectFromBone(MovableObject* obj);
    void detachAllObjectsFromBone();
    ChildObjectListIterator getAttachedObjectIterator() {
        return ChildObjectListIterator(mChildObjectList.begin(), mChildObjectList.end());
    }

    /// Shares one skeleton pose with `entity` (same skeleton); refused while bones carry objects.
    void shareSkeletonInstanceWith(Entity* entity);
    void stopSharingSkeletonInstance();
    bool sharesSkeletonInstance() const { return mSharedSkeletonEntities != nullptr; }
    const EntitySet* getSkeletonInstanceSharingSet() const { return mSharedSkeletonEntities; }

    // ---- shadow casting -------------------------------------------------------------------
    EdgeData* getEdgeList() override;
    bool hasEdgeList() override;

    // ---- working data -----------------------------------------------------------------------
    VertexData* _getSkelAnimVertexData() const { return mSkelAnimVertexData; }
    TempBlendedBufferInfo* _getSkelAnimTempBufferInfo() { return &mTempSkelAnimInfo; }
    /// Copy of the shared vertex data that software morph and pose animation write into; null unless animated.
    VertexData* _getSoftwareVertexAnimVertexData() const { return mSoftwareVertexAnimVertexData; }
    TempBlendedBufferInfo* _getVertexAnimTempBufferInfo() { return &mTempVertexAnimInfo; }
    /// A vertex track wrote the shared data this frame.
    void _markBuffersUsedForAnimation() { mVertexAnimationAppliedThisFrame = true; }
    bool _getBuffersMarkedForAnimation() const { return mVertexAnimationAppliedThisFrame; }
    /// Clears the applied marks of the entity and every sub-entity.
    void markBuffersUnusedForAnimation();
    /// The vertex data the entity draws its shared geometry from this frame.
    VertexData* getVertexDataForBinding();
    VertexBindingSource chooseVertexDataForBinding(bool hasVertexAnim) const;
    /// @throws ItemIdentityException when `orig` is neither the shared data nor a sub-mesh's.
    const VertexData* findBlendedVertexData(const VertexData* orig);
    SubEntity* findSubEntityForVertexData(const VertexData* orig);

    /// Builds the sub-entities and the skeleton state once the mesh is loaded; `forceReinitialise` starts over.
    void _initialise(bool forceReinitialise = false);
    void _deinitialise();
    bool isInitialised() const { return mInitialised; }
    void backgroundLoadingComplete(Resource* res) override;
    /// Which vertex processing the first passes allow; run again when a material changes.
    void reevaluateVertexProcessing();

protected:
    /// A manual LOD level: `lodChain` holds the meshes above it, so a level leading back is refused.
    Entity(const String& name, const MeshPtr& mesh, std::set<const Mesh*>& lodChain);
    void buildSubEntityList(const MeshPtr& mesh, SubEntityList* sublist);
    void prepareTempBlendBuffers();
    void updateAnimation();
    void cacheBoneMatrices();
    /// Applies the vertex tracks of every enabled state to the working copies (software only).
    void applyVertexAnimation(bool hardwareAnimation, bool stencilShadows);
    /// Rebinds the unanimated positions into working copies no track wrote this frame.
    void restoreBuffersForUnusedAnimation(bool hardwareAnimation);
    /// A copy of `source` without blend indices and weights: the target of software skinning.
    VertexData* cloneVertexDataRemoveBlendInfo(const VertexData* source);
    /// Whether the mesh was unloaded or reloaded since the entity was built; deinitialises on unload.
    bool meshChanged();
    /// Whether every level of detail is bound to come out 0 this frame: one mesh level, one level
    /// per material and no listener that could move them.
    bool hasSingleLodLevels(const Camera* cam) const;
    void initialiseImpl(std::set<const Mesh*>& lodChain);

    MeshPtr mMesh;
    SubEntityList mSubEntityList;
    AnimationStateSet* mAnimationState = nullptr;
    TempBlendedBufferInfo mTempSkelAnimInfo;
    VertexData* mSkelAnimVertexData = nullptr;
    TempBlendedBufferInfo mTempVertexAnimInfo;
    VertexData* mSoftwareVertexAnimVertexData = nullptr;
    bool mVertexAnimationAppliedThisFrame = false;
    Matrix4* mBoneWorldMatrices = nullptr;
    Matrix4* mBoneMatrices = nullptr;
    unsigned short mNumBoneMatrices = 0;
    unsigned long mFrameAnimationLastUpdated = static_cast<unsigned long>(-1);
    unsigned long* mFrameBonesLastUpdated = nullptr;
    EntitySet* mSharedSkeletonEntities = nullptr;
    bool mHardwareAnimation = false;
    bool mVertexProgramInUse = false;
    int mSoftwareAnimationRequests = 0;
    int mSoftwareAnimationNormalsRequests = 0;
    bool mSkipAnimStateUpdates = false;
    unsigned short mMeshLodIndex = 0;
    Real mMeshLodFactorTransformed = 1.0f;
    unsigned short mMinMeshLodIndex = 99;
    unsigned short mMaxMeshLodIndex = 0;
    Real mMaterialLodFactor = 1.0f;
    Real mMaterialLodFactorTransformed = 1.0f;
    unsigned short mMinMaterialLodIndex = 99;
    unsigned short mMaxMaterialLodIndex = 0;
    LODEntityList mLodEntityList;
    SkeletonInstance* mSkeletonInstance = nullptr;
    bool mInitialised = false;
    Matrix4 mLastParentXform = Matrix4::ZERO;
    size_t mMeshStateCount = 0;
    ChildObjectList mChildObjectList;
    mutable AxisAlignedBox mFullBoundingBox;
    bool mDisplaySkeleton = false;

    friend class SubEntity;
};

/// Makes entities for scene managers; type "Entity".
class ZORV_EXPORT EntityFactory : public MovableObjectFactory {
public:
    static const String FACTORY_TYPE_NAME;
    EntityFactory();
    const String& getType() const override { return FACTORY_TYPE_NAME; }
    void destroyInstance(MovableObject* obj) override;

protected:
    /// @throws InvalidParametersException without the "mesh" parameter.
    MovableObject* createInstanceImpl(const String& name, const NameValuePairList* params) override;
};

} // namespace Zorv

#endif
