/*
 * Puts a mesh into the scene as an object with its own state. Building loads the mesh and makes a
 * SubEntity per sub-mesh, further entities for manual LOD levels, and skeleton and animation data
 * where the mesh has them; _deinitialise takes this apart, and meshChanged repeats both after the
 * mesh changes. In a frame, _notifyCurrentCamera picks the mesh and material levels, and
 * _updateRenderQueue then queues the sub-entities of the chosen level and the objects hanging on
 * bones. Entities may share one skeleton instance with its matrices and animation state; a common
 * set then records the sharers.
 */
#include "ZorvEntity.h"

#include <algorithm>
#include <cmath>

#include "ZorvAnimationState.h"
#include "ZorvCamera.h"
#include "ZorvException.h"
#include "ZorvGpuProgram.h"
#include "ZorvLodListener.h"
#include "ZorvLodStrategy.h"
#include "ZorvLogManager.h"
#include "ZorvMaterial.h"
#include "ZorvMaterialManager.h"
#include "ZorvMeshManager.h"
#include "ZorvPass.h"
#include "ZorvRenderQueue.h"
#include "ZorvSceneManager.h"
#include "ZorvSceneNode.h"
#include "ZorvSkeletonInstance.h"
#include "ZorvStringConverter.h"
#include "ZorvSubEntity.h"
#include "ZorvSubMesh.h"
#include "ZorvTagPoint.h"
#include "ZorvTechnique.h"
#include "ZorvVertexDeclaration.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

const String EntityFactory::FACTORY_TYPE_NAME = "Entity";

namespace {

Matrix4* allocMatrices(size_t n) { return new Matrix4[n]; }

} // namespace

Entity::Entity(const String& name, const MeshPtr& mesh) : MovableObject(name), mMesh(mesh) { _initialise(false); }

// The parts go first, while mMesh still holds the mesh they refer to. The listener is taken off so
// that the mesh cannot call a destroyed entity.
Entity::~Entity() {
    _deinitialise();
    if (mMesh) mMesh->removeListener(this);
}

const String& Entity::getMovableType() const { return EntityFactory::FACTORY_TYPE_NAME; }

// Finishes a build that had to wait: initialiseImpl registers this entity with a mesh that loads
// in the background and returns early until the data is there.
void Entity::backgroundLoadingComplete(Resource* res) {
    if (res == mMesh.get()) _initialise(false);
}

// Without force, an entity that is already built is left alone; with it, the old parts are taken
// down first. The empty chain makes this entity the root for its manual LOD levels.
void Entity::_initialise(bool forceReinitialise) {
    std::set<const Mesh*> chain;
    if (forceReinitialise) _deinitialise();
    initialiseImpl(chain);
}

// Builds the parts step by step and sets mInitialised near the end. It returns with nothing built
// if there is no mesh or its data is not there yet; backgroundLoadingComplete or meshChanged tries
// again later. lodChain carries the meshes met so far into nested levels.
void Entity::initialiseImpl(std::set<const Mesh*>& lodChain) {
    if (mInitialised || !mMesh) return;
    // Registered before load(), so that a completion cannot slip in between and be missed.
    if (mMesh->isBackgroundLoaded() && !mMesh->isLoaded()) mMesh->addListener(this);
    mMesh->load();
    if (!mMesh->isLoaded()) return;
    // Entered before the levels are built, so that a level naming this same mesh is recognised as
    // a loop.
    lodChain.insert(mMesh.get());

    if (mMesh->hasSkeleton() && mMesh->getSkeleton()) {
        mSkeletonInstance = new SkeletonInstance(mMesh->getSkeleton());
        mSkeletonInstance->load();
    }

    buildSubEntityList(mMesh, &mSubEntityList);

    if (mMesh->isLodManual()) {
        // Level 0 is this entity itself, so the loop starts at 1 and level i lands in slot i - 1.
        for (unsigned short i = 1; i < mMesh->getNumLodLevels(); ++i) {
            const MeshLodUsage& usage = mMesh->getLodLevel(i);
            MeshPtr lodMesh = usage.manualMesh;
            Entity* lodEnt = nullptr;
            // A level that fails to load or build is logged and its slot left null, so the rest of
            // the entity can still be used.
            try {
                if (!lodMesh && !usage.manualName.empty())
                    lodMesh = MeshManager::getSingleton().load(usage.manualName, usage.manualGroup);
                if (lodMesh && lodChain.count(lodMesh.get())) {
                    // A level that leads back to a mesh on this chain would never end.
                    LogManager::getSingleton().logMessage("Entity " + mName + ": manual LOD level " +
                                                          StringConverter::toString(i) + " of mesh " +
                                                          mMesh->getName() + " refers back to " + lodMesh->getName() +
                                                          "; the level is not drawn");
                    lodMesh.setNull();
                }
                if (lodMesh) {
                    lodEnt = new Entity(mName + "Lod" + StringConverter::toString(i), lodMesh, lodChain);
                }
            } catch (const Exception& e) {
                LogManager::getSingleton().logMessage("Entity " + mName + ": manual LOD level " +
                                                      StringConverter::toString(i) + " cannot be used: " +
                                                      e.getDescription());
                lodEnt = nullptr;
            }
            // An empty slot keeps the indices of the later levels.
            mLodEntityList.push_back(lodEnt);
            if (lodEnt) {
                // On a rebuild the manager and parent are already known and will not be announced
                // again, so a new level has to be told here. Later changes reach it through
                // _notifyManager and _notifyAttached.
                lodEnt->_notifyManager(mManager);
                if (mParentNode) lodEnt->_notifyAttached(mParentNode, mParentIsTagPoint);
            }
        }
    }

    if (mSkeletonInstance) {
        // Blend maps come from the file: no entry may point past the skeleton, and at most 256 bones.
        const unsigned short bones = mSkeletonInstance->getNumBones();
        // Throws at the first bad entry. With a skeleton of 30 bones, index 29 is accepted and 30
        // is refused.
        auto checkMap = [&](const Mesh::IndexMap& map) {
            if (map.size() > 256)
                ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                            "Mesh " + mMesh->getName() + " blends " + StringConverter::toString(map.size()) +
                                " bones; at most 256 are allowed",
                            "Entity::_initialise");
            for (unsigned short b : map) {
                if (b >= bones)
                    ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                                "Mesh " + mMesh->getName() + " blends bone " + StringConverter::toString(b) +
                                    " but its skeleton has " + StringConverter::toString(bones) + " bones",
                                "Entity::_initialise");
            }
        };
        try {
            checkMap(mMesh->sharedBlendIndexToBoneIndexMap);
            for (unsigned short i = 0; i < mMesh->getNumSubMeshes(); ++i)
                checkMap(mMesh->getSubMesh(i)->blendIndexToBoneIndexMap);
        } catch (...) {
            // When a constructor throws, its destructor does not run, so the sub-entities, levels
            // and skeleton made so far have to be released here.
            _deinitialise();
            throw;
        }
        // The stamp is on the heap because entities that share a skeleton all point at the same
        // one. It starts at the largest unsigned long value.
        mFrameBonesLastUpdated = new unsigned long(static_cast<unsigned long>(-1));
        mNumBoneMatrices = bones;
        mBoneMatrices = allocMatrices(std::max<size_t>(1, mNumBoneMatrices));
    }
    // Vertex animation needs an animation state too, so mAnimationState can exist without a
    // skeleton; _deinitialise has its own branch for that case.
    if (mSkeletonInstance || mMesh->hasVertexAnimation()) {
        mAnimationState = new AnimationStateSet();
        mMesh->_initAnimationState(mAnimationState);
        prepareTempBlendBuffers();
    }

    mInitialised = true;
    mMeshStateCount = mMesh->getStateCount();
    // Has to come after the sub-entities and mAnimationState are made, because it reads the
    // materials of the first and the dirty frame number of the second.
    reevaluateVertexProcessing();
    if (mParentNode) mParentNode->needUpdate();
}

// Used for manual levels. It goes on with the caller's chain instead of starting an empty one, so
// a loop that runs through several meshes is found too.
Entity::Entity(const String& name, const MeshPtr& mesh, std::set<const Mesh*>& lodChain)
    : MovableObject(name), mMesh(mesh) {
    initialiseImpl(lodChain);
}

// Undoes initialiseImpl, including a build that broke off half-way, which is why the early return
// looks at the parts as well as at mInitialised. A second call finds nothing left and returns.
void Entity::_deinitialise() {
    if (!mInitialised && mSubEntityList.empty() && !mSkeletonInstance) return;
    for (SubEntity* s : mSubEntityList) delete s;
    mSubEntityList.clear();
    for (Entity* e : mLodEntityList) delete e;
    mLodEntityList.clear();
    // Must happen before the skeleton goes, since it owns the tag points that hold the objects.
    // The objects themselves are not deleted; they just lose their parent.
    detachAllObjectsFromBone();

    if (mSkeletonInstance) {
        // This array is not among the data that shareSkeletonInstanceWith hands over, so it is
        // freed whether or not the skeleton is shared.
        delete[] mBoneWorldMatrices;
        mBoneWorldMatrices = nullptr;
        // Shared data belongs to the group: this entity takes itself out of the set, and the data
        // is freed here only if no sharer remains. Its own pointers are cleared below in both
        // cases.
        if (mSharedSkeletonEntities) {
            mSharedSkeletonEntities->erase(this);
            if (mSharedSkeletonEntities->size() == 1) {
                (*mSharedSkeletonEntities->begin())->stopSharingSkeletonInstance();
            } else if (mSharedSkeletonEntities->empty()) {
                delete mSharedSkeletonEntities;
                delete mFrameBonesLastUpdated;
                delete mSkeletonInstance;
                delete[] mBoneMatrices;
                delete mAnimationState;
            }
            mSharedSkeletonEntities = nullptr;
        } else {
            delete mFrameBonesLastUpdated;
            delete mSkeletonInstance;
            delete[] mBoneMatrices;
            delete mAnimationState;
        }
        mFrameBonesLastUpdated = nullptr;
        mSkeletonInstance = nullptr;
        mBoneMatrices = nullptr;
        mAnimationState = nullptr;
        mNumBoneMatrices = 0;
    } else {
        delete mAnimationState;
        mAnimationState = nullptr;
    }
    delete mSkelAnimVertexData;
    mSkelAnimVertexData = nullptr;
    delete mSoftwareVertexAnimVertexData;
    mSoftwareVertexAnimVertexData = nullptr;
    mVertexAnimationAppliedThisFrame = false;
    mInitialised = false;
}

// Returns true if the entity cannot be drawn now. A state count that differs from the remembered
// one means the mesh has changed since the build, so the sub-entities may refer to old sub-meshes
// and everything is rebuilt.
bool Entity::meshChanged() {
    if (!mMesh->isLoaded()) {
        // Never touch the freed sub-meshes; build again once the mesh is back.
        if (mInitialised) _deinitialise();
        return true;
    }
    if (!mInitialised || mMesh->getStateCount() != mMeshStateCount) {
        _initialise(true);
        return !mInitialised;
    }
    return false;
}

void Entity::buildSubEntityList(const MeshPtr& mesh, SubEntityList* sublist) {
    for (unsigned short i = 0; i < mesh->getNumSubMeshes(); ++i) {
        SubMesh* subMesh = mesh->getSubMesh(i);
        auto* sub = new SubEntity(this, subMesh);
        sublist->push_back(sub);
        if (subMesh->isMatInitialised()) sub->setMaterialName(subMesh->getMaterialName(), mesh->getGroup());
    }
}

SubEntity* Entity::getSubEntity(unsigned int index) const {
    if (index >= mSubEntityList.size())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds.", "Entity::getSubEntity");
    return mSubEntityList[index];
}

SubEntity* Entity::getSubEntity(const String& name) const {
    return getSubEntity(mMesh->_getSubMeshIndex(name));
}

// Levels count from 1 here, as 0 is the entity itself, so index 1 reads slot 0. The result is null
// for a level that could not be used.
Entity* Entity::getManualLodLevel(size_t index) const {
    if (index < 1 || index > mLodEntityList.size())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds.", "Entity::getManualLodLevel");
    return mLodEntityList[index - 1];
}

// Makes a new entity from the same mesh through the manager, then copies material names and
// animation state. Attached objects, LOD bias and render queue settings are not carried over.
Entity* Entity::clone(const String& newName) const {
    if (!mManager)
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Cannot clone an Entity that wasn't created through a SceneManager",
                    "Entity::clone");
    Entity* newEnt = mManager->createEntity(newName, getMesh()->getName());
    if (mInitialised) {
        for (size_t i = 0; i < mSubEntityList.size() && i < newEnt->mSubEntityList.size(); ++i)
            newEnt->mSubEntityList[i]->setMaterialName(mSubEntityList[i]->getMaterialName(), mMesh->getGroup());
        if (mAnimationState && newEnt->mAnimationState) {
            // The new entity shares its animation state with no other, so the one it was built
            // with can be deleted and replaced by a copy.
            delete newEnt->mAnimationState;
            newEnt->mAnimationState = new AnimationStateSet(*mAnimationState);
        }
    }
    return newEnt;
}

void Entity::setMaterialName(const String& name, const String& groupName) {
    for (SubEntity* s : mSubEntityList) s->setMaterialName(name, groupName);
}

void Entity::setMaterial(const MaterialPtr& material) {
    for (SubEntity* s : mSubEntityList) s->setMaterial(material);
}

void Entity::setRenderQueueGroup(uint8 queueID) {
    MovableObject::setRenderQueueGroup(queueID);
    for (Entity* e : mLodEntityList)
        if (e) e->setRenderQueueGroup(queueID);
}

void Entity::setRenderQueueGroupAndPriority(uint8 queueID, ushort priority) {
    MovableObject::setRenderQueueGroupAndPriority(queueID, priority);
    for (Entity* e : mLodEntityList)
        if (e) e->setRenderQueueGroupAndPriority(queueID, priority);
}

void Entity::setPolygonModeOverrideable(bool overrideable) {
    for (SubEntity* s : mSubEntityList) s->setPolygonModeOverrideable(overrideable);
}

void Entity::_notifyAttached(Node* parent, bool isTagPoint) {
    MovableObject::_notifyAttached(parent, isTagPoint);
    // Manual levels draw where this entity is, lit by its lights.
    for (Entity* e : mLodEntityList)
        if (e) e->_notifyAttached(parent, isTagPoint);
}

void Entity::_notifyManager(SceneManager* man) {
    MovableObject::_notifyManager(man);
    for (Entity* e : mLodEntityList)
        if (e) e->_notifyManager(man);
}

// True if there is nothing to choose between, which lets _notifyCurrentCamera skip the LOD values.
// Material levels are counted for the active scheme, so the answer can change with the scheme.
bool Entity::hasSingleLodLevels(const Camera* cam) const {
    // Listeners may move any level, so they hear every frame's distances.
    const SceneManager* sm = cam->getSceneManager();
    if ((sm && sm->_hasLodListeners()) || mMesh->getNumLodLevels() != 1) return false;
    const unsigned short scheme = MaterialManager::getSingleton()._getActiveSchemeIndex();
    for (const SubEntity* sub : mSubEntityList) {
        const MaterialPtr& material = sub->getMaterial();
        if (material && material->getNumLodLevels(scheme) > 1) return false;
    }
    return true;
}

void Entity::_notifyCurrentCamera(Camera* cam) {
    MovableObject::_notifyCurrentCamera(cam);
    if (!mInitialised) return;
    if (mParentNode && mMesh->isLoaded() && !hasSingleLodLevels(cam)) {
        LodStrategy* meshStrategy = mMesh->getLodStrategy();
        Real lodValue = meshStrategy ? meshStrategy->getValue(this, cam) : 0;
        const Real biasedMeshLodValue = lodValue * mMeshLodFactorTransformed;
        int newIndex = mMesh->getLodIndex(biasedMeshLodValue);
        // A lower index means more detail, so the maximum detail index is the lower bound. With
        // limits 1 and 3, a computed index of 0 becomes 1 and 5 becomes 3.
        newIndex = std::max<int>(mMaxMeshLodIndex, newIndex);
        newIndex = std::min<int>(mMinMeshLodIndex, newIndex);

        // The event carries the proposed index out to the listeners and brings their choice back
        // in newLodIndex.
        EntityMeshLodChangedEvent evt{this, cam, biasedMeshLodValue, mMeshLodIndex,
                                      static_cast<unsigned short>(newIndex)};
        if (SceneManager* sm = cam->getSceneManager()) sm->_notifyEntityMeshLodChanged(evt);
        // Whatever a listener answered, the index must name a level the mesh has.
        mMeshLodIndex = std::min<unsigned short>(evt.newLodIndex, mMesh->getNumLodLevels() - 1);

        for (SubEntity* sub : mSubEntityList) {
            const MaterialPtr& material = sub->getMaterial();
            if (!material) continue;
            const LodStrategy* matStrategy = material->getLodStrategy();
            Real matValue;
            // A material with the mesh's strategy reuses the value already measured, with the
            // factor that setMaterialLodBias transformed through that same strategy. With another
            // strategy the value is measured afresh and the raw factor transformed to suit it.
            if (matStrategy == meshStrategy) {
                matValue = lodValue * mMaterialLodFactorTransformed;
            } else {
                matValue = matStrategy ? matStrategy->getValue(this, cam) * matStrategy->transformBias(mMaterialLodFactor)
                                       : 0;
            }
            int idx = material->getLodIndex(matValue);
            idx = std::max<int>(mMaxMaterialLodIndex, idx);
            idx = std::min<int>(mMinMaterialLodIndex, idx);
            EntityMaterialLodChangedEvent mevt{sub, cam, matValue, sub->mMaterialLodIndex,
                                               static_cast<unsigned short>(idx)};
            if (SceneManager* sm = cam->getSceneManager()) sm->_notifyEntityMaterialLodChanged(mevt);
            // Taking at least 1 keeps levels - 1 from wrapping round for a material that reports
            // no levels.
            const unsigned short levels = std::max<unsigned short>(
                1, material->getNumLodLevels(MaterialManager::getSingleton()._getActiveSchemeIndex()));
            sub->mMaterialLodIndex = std::min<unsigned short>(mevt.newLodIndex, levels - 1);
            sub->_invalidateCameraCache();
        }
    } else if (mParentNode && mMesh->isLoaded()) {
        // An earlier frame may have left a higher index, for example before a material was
        // exchanged, so the indices are put back to 0.
        mMeshLodIndex = 0;
        for (SubEntity* sub : mSubEntityList) {
            if (!sub->getMaterial()) continue;
            sub->mMaterialLodIndex = 0;
            sub->_invalidateCameraCache();
        }
    }
    for (auto& child : mChildObjectList) child.second->_notifyCurrentCamera(cam);
    // The displayed manual level needs the camera too (its view depth cache and its own LOD).
    if (mMeshLodIndex > 0 && mMeshLodIndex <= mLodEntityList.size()) {
        if (Entity* lodEnt = mLodEntityList[mMeshLodIndex - 1]) lodEnt->_notifyCurrentCamera(cam);
    }
}

// Queues the sub-entities of the chosen level. The mesh check comes first because it may rebuild
// or drop those sub-entities. Queue group and priority come from this entity, even when the
// sub-entities belong to a manual level.
void Entity::_updateRenderQueue(RenderQueue* queue) {
    if (meshChanged()) return;

    Entity* displayEntity = this;
    if (mMeshLodIndex > 0 && mMesh->isLodManual() && mMeshLodIndex <= mLodEntityList.size() &&
        mLodEntityList[mMeshLodIndex - 1]) {
        displayEntity = mLodEntityList[mMeshLodIndex - 1];
        // A manual level has an animation state of its own, so the states set on this entity are
        // carried over before the level is animated.
        if (mAnimationState && displayEntity->mAnimationState && displayEntity->hasSkeleton() && hasSkeleton())
            mAnimationState->copyMatchingState(displayEntity->mAnimationState);
    }

    for (SubEntity* sub : displayEntity->mSubEntityList) {
        if (!sub->isVisible()) continue;
        if (mRenderQueuePrioritySet) {
            queue->addRenderable(sub, mRenderQueueID, mRenderQueuePriority);
        } else if (mRenderQueueIDSet) {
            queue->addRenderable(sub, mRenderQueueID);
        } else {
            queue->addRenderable(sub, queue->getDefaultQueueGroup());
        }
    }

    if (displayEntity->mSkeletonInstance || displayEntity->hasVertexAnimation()) {
        displayEntity->updateAnimation();
        for (auto& child : mChildObjectList) {
            MovableObject* obj = child.second;
            if (!obj->isVisible()) continue;
            // The object hangs on a bone of this entity's skeleton, and the displayed level may
            // have fewer bones. If its skeleton has no bone of that name, the object is left out:
            // something held by a finger bone vanishes at a level without fingers.
            if (displayEntity != this && displayEntity->mSkeletonInstance) {
                auto* tp = static_cast<TagPoint*>(obj->getParentNode());
                if (!tp || !tp->getParent() || !displayEntity->mSkeletonInstance->hasBone(tp->getParent()->getName()))
                    continue;
            }
            obj->_updateRenderQueue(queue);
        }
    }
}

// Manual levels are visited whichever one is displayed. lodi also counts empty slots, so it stays
// equal to the level index.
void Entity::visitRenderables(Renderable::Visitor* visitor, bool /*debugRenderables*/) {
    for (SubEntity* sub : mSubEntityList) visitor->visit(sub, 0, false);
    unsigned short lodi = 1;
    for (Entity* e : mLodEntityList) {
        if (e) {
            for (SubEntity* sub : e->mSubEntityList) visitor->visit(sub, lodi, false);
        }
        ++lodi;
    }
}

// The box is in the entity's own space and is worked out again at each call into one member, so a
// reference kept from before shows the later result. It is null while the mesh is not loaded.
const AxisAlignedBox& Entity::getBoundingBox() const {
    if (mMesh && mMesh->isLoaded()) {
        mFullBoundingBox = mMesh->getBounds();
        if (!mChildObjectList.empty()) mFullBoundingBox.merge(getChildObjectsBoundingBox());
    } else {
        mFullBoundingBox.setNull();
    }
    return mFullBoundingBox;
}

AxisAlignedBox Entity::getChildObjectsBoundingBox() const {
    AxisAlignedBox full;
    for (const auto& child : mChildObjectList) {
        AxisAlignedBox aa = child.second->getBoundingBox();
        auto* tp = static_cast<TagPoint*>(child.second->getParentNode());
        // A child's box is in the child's own space; the tag point's transform brings it into this
        // entity's space before the merge.
        if (tp) aa.transformAffine(tp->_getFullLocalTransform());
        full.merge(aa);
    }
    return full;
}

// Scales by the largest axis, sign ignored, so that the sphere still encloses a stretched mesh:
// radius 2 with scale (1, -3, 2) gives 6.
Real Entity::getBoundingRadius() const {
    Real rad = mMesh ? mMesh->getBoundingSphereRadius() : 0;
    if (mParentNode) {
        const Vector3& s = mParentNode->_getDerivedScale();
        rad *= std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
    }
    return rad;
}

const AxisAlignedBox& Entity::getWorldBoundingBox(bool derive) const {
    if (derive) {
        // The results are not used here; the calls make the attached objects derive their own
        // world boxes again.
        for (const auto& child : mChildObjectList) child.second->getWorldBoundingBox(true);
    }
    return MovableObject::getWorldBoundingBox(derive);
}

const Sphere& Entity::getWorldBoundingSphere(bool derive) const {
    if (!derive) return mWorldBoundingSphere;
    for (const auto& child : mChildObjectList) child.second->getWorldBoundingSphere(true);
    MovableObject::getWorldBoundingSphere(true);
    // The entity's radius carries its node's scale already; the base would scale it a second time.
    mWorldBoundingSphere.setRadius(getBoundingRadius());
    return mWorldBoundingSphere;
}

void Entity::setMeshLodBias(Real factor, unsigned short maxDetailIndex, unsigned short minDetailIndex) {
    // Transformed once here, so that choosing a level in each frame takes just a multiplication.
    mMeshLodFactorTransformed = mMesh->getLodStrategy() ? mMesh->getLodStrategy()->transformBias(factor) : factor;
    mMaxMeshLodIndex = maxDetailIndex;
    mMinMeshLodIndex = minDetailIndex;
}

void Entity::setMaterialLodBias(Real factor, unsigned short maxDetailIndex, unsigned short minDetailIndex) {
    // The raw factor is kept as well, for materials whose strategy differs from the mesh's.
    mMaterialLodFactor = factor;
    mMaterialLodFactorTransformed =
        mMesh->getLodStrategy() ? mMesh->getLodStrategy()->transformBias(factor) : factor;
    mMaxMaterialLodIndex = maxDetailIndex;
    mMinMaterialLodIndex = minDetailIndex;
}

// Finds out whether vertex programs can do the skinning. It looks at pass 0 of each sub-entity's
// best technique, and every vertex program found there must include skeletal animation: yes, yes,
// no gives no. Run it again after materials change, since the flags are not updated elsewhere
// here.
void Entity::reevaluateVertexProcessing() {
    mHardwareAnimation = false;
    mVertexProgramInUse = false;
    bool firstPass = true;
    for (SubEntity* sub : mSubEntityList) {
        const MaterialPtr& m = sub->getMaterial();
        if (!m) continue;
        m->load();
        Technique* t = m->getBestTechnique(0, sub);
        if (!t || t->getNumPasses() == 0) continue;
        Pass* p = t->getPass(0);
        if (!p->hasVertexProgram()) continue;
        mVertexProgramInUse = true;
        const GpuProgramPtr& prog = p->getVertexProgram();
        if (mSkeletonInstance) {
            const bool skinning = prog->isSkeletalAnimationIncluded();
            // The first program sets the flag and later ones can only clear it. As the flag starts
            // out false, a plain && from the start could never give true.
            mHardwareAnimation = firstPass ? skinning : (mHardwareAnimation && skinning);
            firstPass = false;
        }
    }
    // One behind the dirty number, so the two differ and the animation counts as out of date.
    if (mAnimationState) mFrameAnimationLastUpdated = mAnimationState->getDirtyFrameNumber() - 1;
}

// ---- bones ----------------------------------------------------------------------------------

TagPoint* Entity::attachObjectToBone(const String& boneName, MovableObject* pMovable,
                                     const Quaternion& offsetOrientation, const Vector3& offsetPosition) {
    // The checks come before the first change, so a refusal leaves entity and object as they were.
    // Attached objects are kept by name, so names must be unique within one entity.
    if (mChildObjectList.count(pMovable->getName()))
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "An object with the name " + pMovable->getName() + " already attached",
                    "Entity::attachObjectToBone");
    if (pMovable->isAttached())
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Object already attached to a sceneNode or a Bone",
                    "Entity::attachObjectToBone");
    if (!mSkeletonInstance)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "This entity's mesh has no skeleton to attach object to.",
                    "Entity::attachObjectToBone");
    if (!mSkeletonInstance->hasBone(boneName))
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Cannot locate bone named " + boneName,
                    "Entity::attachObjectToBone");
    Bone* bone = mSkeletonInstance->getBone(boneName);
    TagPoint* tp = mSkeletonInstance->createTagPointOnBone(bone, offsetOrientation, offsetPosition);
    tp->setParentEntity(this);
    tp->setChildObject(pMovable);
    mChildObjectList[pMovable->getName()] = pMovable;
    pMovable->_notifyAttached(tp, true);
    // The entity's bounds include attached objects, so the node has to work them out again.
    if (mParentNode) mParentNode->needUpdate();
    return tp;
}

MovableObject* Entity::detachObjectFromBone(const String& name) {
    auto it = mChildObjectList.find(name);
    if (it == mChildObjectList.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "No child object entry found named " + name,
                    "Entity::detachObjectFromBone");
    MovableObject* obj = it->second;
    auto* tp = static_cast<TagPoint*>(obj->getParentNode());
    // name may refer to the key inside this very entry, as when detachAllObjectsFromBone passes
    // it, so it must not be read after the erase.
    mChildObjectList.erase(it);
    if (tp && mSkeletonInstance) mSkeletonInstance->freeTagPoint(tp);
    obj->_notifyAttached(nullptr);
    if (mParentNode) mParentNode->needUpdate();
    return obj;
}

void Entity::detachObjectFromBone(MovableObject* obj) {
    for (auto& child : mChildObjectList) {
        if (child.second == obj) {
            // The call erases the entry the loop stands on, so the loop must not go on after it.
            detachObjectFromBone(child.first);
            return;
        }
    }
}

void Entity::detachAllObjectsFromBone() {
    while (!mChildObjectList.empty()) detachObjectFromBone(mChildObjectList.begin()->first);
}

// Gives up this entity's skeleton, bone matrices, animation state and frame stamp and uses those
// of the other entity, so that animating one moves both. Both meshes must have the same skeleton,
// and at most one side may already be sharing.
void Entity::shareSkeletonInstanceWith(Entity* entity) {
    if (entity->getMesh()->getSkeleton() != getMesh()->getSkeleton())
        ZORV_EXCEPT(Exception::ERR_ASSERTION_FAILED, "The supplied entity has a different skeleton.",
                    "Entity::shareSkeletonWith");
    if (!mSkeletonInstance)
        ZORV_EXCEPT(Exception::ERR_ASSERTION_FAILED, "This entity has no skeleton.", "Entity::shareSkeletonWith");
    if (mSharedSkeletonEntities && entity->mSharedSkeletonEntities)
        ZORV_EXCEPT(Exception::ERR_ASSERTION_FAILED,
                    "Both entities already shares their SkeletonInstances! At least one of the instances must not "
                    "share it's instance.",
                    "Entity::shareSkeletonWith");
    // The skeleton instance owns the tag points: objects on its bones would keep a freed parent.
    if (!mChildObjectList.empty())
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE,
                    "Entity " + mName + " has objects attached to its bones; detach them before sharing its skeleton",
                    "Entity::shareSkeletonWith");
    // Replacing the data on this side would cut it off from the group it is already in, so the
    // other entity joins that group instead.
    if (mSharedSkeletonEntities && !entity->mSharedSkeletonEntities) {
        entity->shareSkeletonInstanceWith(this);
        return;
    }
    delete mSkeletonInstance;
    delete[] mBoneMatrices;
    delete mAnimationState;
    delete mFrameBonesLastUpdated;
    mSkeletonInstance = entity->mSkeletonInstance;
    mNumBoneMatrices = entity->mNumBoneMatrices;
    mBoneMatrices = entity->mBoneMatrices;
    mAnimationState = entity->mAnimationState;
    mFrameBonesLastUpdated = entity->mFrameBonesLastUpdated;
    // The first sharing creates the set with the owner as its first member. From then on both
    // entities point to the same set.
    if (!entity->mSharedSkeletonEntities) {
        entity->mSharedSkeletonEntities = new EntitySet();
        entity->mSharedSkeletonEntities->insert(entity);
    }
    mSharedSkeletonEntities = entity->mSharedSkeletonEntities;
    mSharedSkeletonEntities->insert(this);
}

void Entity::stopSharingSkeletonInstance() {
    if (!mSharedSkeletonEntities)
        ZORV_EXCEPT(Exception::ERR_ASSERTION_FAILED, "This entity is not sharing it's skeletoninstance.",
                    "Entity::shareSkeletonWith");
    if (!mChildObjectList.empty())
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE,
                    "Entity " + mName + " has objects attached to its bones; detach them before it stops sharing",
                    "Entity::stopSharingSkeletonInstance");
    // The last member keeps the data it already points to and becomes its only owner, so just the
    // set is deleted.
    if (mSharedSkeletonEntities->size() == 1) {
        delete mSharedSkeletonEntities;
        mSharedSkeletonEntities = nullptr;
        return;
    }
    // The old pointers are overwritten without a delete because the remaining members still use
    // that data. The new animation state starts as the mesh sets it up, not as a copy of the
    // group's current one.
    mSkeletonInstance = new SkeletonInstance(mMesh->getSkeleton());
    mSkeletonInstance->load();
    mAnimationState = new AnimationStateSet();
    mMesh->_initAnimationState(mAnimationState);
    mFrameBonesLastUpdated = new unsigned long(static_cast<unsigned long>(-1));
    mNumBoneMatrices = mSkeletonInstance->getNumBones();
    mBoneMatrices = allocMatrices(std::max<size_t>(1, mNumBoneMatrices));
    mSharedSkeletonEntities->erase(this);
    if (mSharedSkeletonEntities->size() == 1) (*mSharedSkeletonEntities->begin())->stopSharingSkeletonInstance();
    mSharedSkeletonEntities = nullptr;
}

EdgeData* Entity::getEdgeList() {
    if (!mMesh || !mMesh->isLoaded()) return nullptr;
    return mMesh->getEdgeList(mMeshLodIndex);
}

bool Entity::hasEdgeList() { return mMesh && mMesh->isLoaded() && mMesh->isEdgeListBuilt(); }

// ---- factory --------------------------------------------------------------------------------

MovableObject* EntityFactory::createInstanceImpl(const String& name, const NameValuePairList* params) {
    MeshPtr pMesh;
    String groupName = ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME;
    if (params) {
        // The group has to be read before the mesh entry is handled, because the load below uses
        // it. Without this entry the group is detected automatically.
        auto ni = params->find("resourceGroup");
        if (ni != params->end()) groupName = ni->second;
        ni = params->find("mesh");
        if (ni != params->end()) {
            pMesh = MeshManager::getSingleton().load(ni->second, groupName, HardwareBuffer::USAGE_STATIC_WRITE_ONLY,
                                                     HardwareBuffer::USAGE_STATIC_WRITE_ONLY, true, true);
        }
    }
    if (!pMesh)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "'mesh' parameter required when constructing an Entity.",
                    "EntityFactory::createInstance");
    return new Entity(name, pMesh);
}

EntityFactory::EntityFactory() { mTypeFlag = SceneManager::ENTITY_TYPE_MASK; }

void EntityFactory::destroyInstance(MovableObject* obj) { delete obj; }

} // namespace Zorv
