/*
 * Keeps a mesh's submeshes, bounds, skeleton link, bone assignments and levels of detail, and
 * carries out its loading. prepareImpl puts the resource's stream in mFreshFromDisk, loadImpl
 * empties the mesh and parses that stream into it, and postLoadImpl handles shadow data and
 * recomputes the level thresholds. unloadImpl takes the mesh back to a single bare level. Entry 0
 * of the usage list is full detail, while a submesh's mLodFaceList starts at level 1. Submeshes,
 * vertex data and edge data are held by plain pointers, so code that shortens a list deletes the
 * dropped entries first.
 */
#include "ZorvMesh.h"

#include <algorithm>

#include "ZorvAnimation.h"
#include "ZorvDataStream.h"
#include "ZorvEdgeListBuilder.h"
#include "ZorvException.h"
#include "ZorvHardwareIndexBuffer.h"
#include "ZorvHardwareVertexBuffer.h"
#include "ZorvLodStrategy.h"
#include "ZorvLodStrategyManager.h"
#include "ZorvLogManager.h"
#include "ZorvMath.h"
#include "ZorvMeshManager.h"
#include "ZorvMeshSerializer.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvSkeleton.h"
#include "ZorvSkeletonManager.h"
#include "ZorvVertexIndexData.h"

namespace Zorv {

Mesh::Mesh(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group, bool isManual,
           ManualResourceLoader* loader)
    : Resource(creator, name, handle, group, isManual, loader) {
    // The full-detail entry must exist before setLodStrategy, which writes its base value into
    // entry 0.
    mMeshLodUsageList.resize(1);
    setLodStrategy(nullptr);
}

Mesh::~Mesh() {
    // Resources are unloaded by their manager before they go; free anything left regardless.
    unloadImpl();
}

SubMesh* Mesh::createSubMesh() {
    SubMesh* sub = new SubMesh();
    sub->parent = this;
    mSubMeshList.push_back(sub);
    // The cached animation types include one per submesh, so a new submesh makes them stale.
    mAnimationTypesDirty = true;
    return sub;
}

SubMesh* Mesh::createSubMesh(const String& name) {
    SubMesh* sub = createSubMesh();
    nameSubMesh(name, static_cast<unsigned short>(mSubMeshList.size() - 1));
    return sub;
}

// The index is not checked here; getSubMesh checks it on lookup. Reusing a name moves it to the
// new index, and one submesh may have several names.
void Mesh::nameSubMesh(const String& name, unsigned short index) { mSubMeshNameMap[name] = index; }

void Mesh::unnameSubMesh(const String& name) { mSubMeshNameMap.erase(name); }

unsigned short Mesh::_getSubMeshIndex(const String& name) const {
    auto i = mSubMeshNameMap.find(name);
    if (i == mSubMeshNameMap.end()) {
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "No SubMesh named " + name + " found.", "Mesh::_getSubMeshIndex");
    }
    return i->second;
}

SubMesh* Mesh::getSubMesh(unsigned short index) const {
    if (index >= mSubMeshList.size()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds.", "Mesh::getSubMesh");
    }
    return mSubMeshList[index];
}

SubMesh* Mesh::getSubMesh(const String& name) const { return getSubMesh(_getSubMeshIndex(name)); }

// Deletes the submesh and closes the gap, so later submeshes move down by one and indices held by
// callers must be looked up again.
void Mesh::destroySubMesh(unsigned short index) {
    if (index >= mSubMeshList.size()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds.", "Mesh::removeSubMesh");
    }
    delete mSubMeshList[index];
    mSubMeshList.erase(mSubMeshList.begin() + index);
    // Names follow the shift: with head at 0, body at 1 and tail at 2, destroying index 1 drops
    // body and moves tail to 1. The iterator advances through erase or ++i, never both.
    for (auto i = mSubMeshNameMap.begin(); i != mSubMeshNameMap.end();) {
        if (i->second == index) {
            i = mSubMeshNameMap.erase(i);
        } else {
            if (i->second > index) --i->second;
            ++i;
        }
    }
    if (isLoaded()) _dirtyState();
}

void Mesh::destroySubMesh(const String& name) { destroySubMesh(_getSubMeshIndex(name)); }

void Mesh::_setBounds(const AxisAlignedBox& bounds, bool pad) {
    mAABB = bounds;
    // The radius is taken from the unpadded box and then grown by the padding factor on its own,
    // so it must be computed before setExtents changes the box.
    mBoundRadius = Math::boundingRadiusFromAABB(mAABB);
    if (pad && mAABB.isFinite()) {
        MeshManager* mm = MeshManager::getSingletonPtr();
        const Real padding = mm ? mm->getBoundsPaddingFactor() : 0.01f;
        const Vector3 max = mAABB.getMaximum();
        const Vector3 min = mAABB.getMinimum();
        // The padding is a share of the full size, added on both sides: with a factor of 0.01, an
        // axis from -1 to 1 becomes -1.02 to 1.02.
        const Vector3 delta = (max - min) * padding;
        mAABB.setExtents(min - delta, max + delta);
        mBoundRadius = mBoundRadius + mBoundRadius * padding;
    }
}

// Just records the choice; buffers that already exist keep the usage they were created with.
void Mesh::setVertexBufferPolicy(HardwareBuffer::Usage usage, bool shadowBuffer) {
    mVertexBufferUsage = usage;
    mVertexBufferShadowBuffer = shadowBuffer;
}

void Mesh::setIndexBufferPolicy(HardwareBuffer::Usage usage, bool shadowBuffer) {
    mIndexBufferUsage = usage;
    mIndexBufferShadowBuffer = shadowBuffer;
}

void Mesh::setSkeletonName(const String& skelName) {
    // Setting the same name again does nothing, so it does not retry a skeleton that failed to
    // load.
    if (skelName == mSkeletonName) return;
    mSkeletonName = skelName;
    mSkeleton.reset();
    SkeletonManager* sm = SkeletonManager::getSingletonPtr();
    // Offline tools read meshes without a skeleton manager and keep only the name.
    if (skelName.empty() || !sm) return;
    try {
        mSkeleton = sm->load(skelName, mGroup).staticCast<Skeleton>();
    } catch (const Exception&) {
        // The name is kept although the skeleton is missing, so the link is still known to code
        // that reads the name.
        mSkeleton.reset();
        LogManager::getSingleton().logMessage("Unable to load skeleton " + skelName + " for Mesh " + mName +
                                              ". This Mesh will not be animated. " +
                                              "You can ignore this message if you are using an offline tool.");
    }
}

// Attaches a skeleton that the caller already has, without going through the manager, and keeps
// the name in step with it; a null pointer clears both.
void Mesh::_notifySkeleton(const SkeletonPtr& pSkel) {
    mSkeleton = pSkel;
    mSkeletonName = pSkel.isNull() ? String() : pSkel->getName();
}

void Mesh::addBoneAssignment(const VertexBoneAssignment& vertBoneAssign) {
    // Assignments are keyed by vertex index. The flag records that data built from the list is now
    // stale, which is also why clearing the list sets it.
    mBoneAssignments.insert(VertexBoneAssignmentList::value_type(vertBoneAssign.vertexIndex, vertBoneAssign));
    mBoneAssignmentsOutOfDate = true;
}

void Mesh::clearBoneAssignments() {
    mBoneAssignments.clear();
    mBoneAssignmentsOutOfDate = true;
}

// Null selects the manager's default strategy. Without a manager the strategy stays null and the
// stored values are left alone; the mesh then compares raw user values in ascending order.
void Mesh::setLodStrategy(LodStrategy* lodStrategy) {
    if (!lodStrategy) {
        LodStrategyManager* lsm = LodStrategyManager::getSingletonPtr();
        lodStrategy = lsm ? lsm->getDefaultStrategy() : nullptr;
    }
    mLodStrategy = lodStrategy;
    if (!mLodStrategy) return;
    mMeshLodUsageList[0].value = mLodStrategy->getBaseValue();
    // Thresholds are derived afresh from userValue, since the old ones are in the units of the
    // previous strategy.
    for (size_t i = 1; i < mMeshLodUsageList.size(); ++i) {
        mMeshLodUsageList[i].value = mLodStrategy->transformUserValue(mMeshLodUsageList[i].userValue);
    }
}

Real Mesh::transformLodUserValue(Real userValue) const {
    return mLodStrategy ? mLodStrategy->transformUserValue(userValue) : userValue;
}

// Loads the mesh of a manual level the first time it is asked for, which is why a const method
// writes through a const_cast.
const MeshLodUsage& Mesh::getLodLevel(unsigned short index) const {
    if (index >= mMeshLodUsageList.size()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds.", "Mesh::getLodLevel");
    }
    MeshLodUsage& usage = const_cast<MeshLodUsage&>(mMeshLodUsageList[index]);
    MeshManager* mm = MeshManager::getSingletonPtr();
    // Level 0 is this mesh itself and has nothing to load. After a failed load manualMesh stays
    // null, so the next call tries again.
    if (mIsLodManual && index > 0 && usage.manualMesh.isNull() && !usage.manualName.empty() && mm) {
        try {
            usage.manualMesh = mm->load(usage.manualName, usage.manualGroup.empty() ? mGroup : usage.manualGroup);
        } catch (const Exception&) {
            usage.manualMesh.reset();
            LogManager::getSingleton().logMessage("Error while loading manual LOD level " + usage.manualName +
                                                  " - this LOD level will not be rendered. You can " +
                                                  "ignore this error in offline mesh tools.");
        }
    }
    return usage;
}

void Mesh::updateManualLodLevel(unsigned short index, const String& meshName) {
    // Level 0 is the mesh's own geometry and cannot be replaced by another mesh.
    if (index == 0 || index >= mMeshLodUsageList.size()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds.", "Mesh::updateManualLodLevel");
    }
    MeshLodUsage& usage = mMeshLodUsageList[index];
    usage.manualName = meshName;
    // Dropping the old mesh makes getLodLevel load the new name on its next call.
    usage.manualMesh.reset();
}

// Adds a level and sorts the list, so the new level need not come last: with ascending thresholds
// 0 and 400, adding 100 puts it at index 1 and moves the old level 1 to 2.
void Mesh::createManualLodLevel(Real value, const String& meshName, const String& groupName) {
    mIsLodManual = true;
    MeshLodUsage lod;
    lod.userValue = value;
    lod.value = transformLodUserValue(value);
    lod.manualName = meshName;
    // An empty group is resolved here to the mesh's own; getLodLevel does the same for usages that
    // arrive through _setLodUsage.
    lod.manualGroup = groupName.empty() ? mGroup : groupName;
    mMeshLodUsageList.push_back(lod);
    ++mNumLods;
    if (mLodStrategy) {
        mLodStrategy->sort(mMeshLodUsageList);
    } else {
        LodStrategy::sortAscending(mMeshLodUsageList);
    }
}

// Sizes the level lists, after which _setLodUsage and _setSubMeshLodFaceList fill them. It resizes
// the submeshes that exist at the time of the call, so create those first.
void Mesh::_setLodInfo(unsigned short numLevels, bool isManual) {
    ZORV_ASSERT(numLevels >= 1, "Mesh::_setLodInfo: a mesh has at least one level");
    mNumLods = numLevels;
    for (size_t i = numLevels; i < mMeshLodUsageList.size(); ++i) delete mMeshLodUsageList[i].edgeData;
    mMeshLodUsageList.resize(numLevels);
    for (SubMesh* sm : mSubMeshList) {
        // Three levels need two face lists, for levels 1 and 2, because full detail lives in the
        // submesh's indexData. New slots are null until they are filled.
        for (size_t i = numLevels - 1u; i < sm->mLodFaceList.size(); ++i) delete sm->mLodFaceList[i];
        sm->mLodFaceList.resize(numLevels - 1u, nullptr);
    }
    mIsLodManual = isManual;
}

void Mesh::_setLodUsage(unsigned short level, const MeshLodUsage& usage) {
    if (level >= mMeshLodUsageList.size()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds.", "Mesh::_setLodUsage");
    }
    mMeshLodUsageList[level] = usage;
}

// Takes ownership of facedata: a level out of range deletes it before the throw, and a valid one
// deletes the list it replaces. Level 1 goes to slot 0.
void Mesh::_setSubMeshLodFaceList(unsigned short subIdx, unsigned short level, IndexData* facedata) {
    SubMesh* sm = getSubMesh(subIdx);
    if (level == 0 || level > sm->mLodFaceList.size()) {
        delete facedata;
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Index out of bounds.", "Mesh::_setSubMeshLodFaceList");
    }
    delete sm->mLodFaceList[level - 1];
    sm->mLodFaceList[level - 1] = facedata;
}

void Mesh::removeLodLevels() {
    for (SubMesh* sm : mSubMeshList) sm->removeLodLevels();
    // Starts at 1 so that the edge data of the full-detail level survives.
    for (size_t i = 1; i < mMeshLodUsageList.size(); ++i) delete mMeshLodUsageList[i].edgeData;
    mMeshLodUsageList.resize(1);
    mNumLods = 1;
    mIsLodManual = false;
}

// Without a strategy the thresholds are plain user values, which createManualLodLevel sorted
// ascending, so the ascending search matches them.
unsigned short Mesh::getLodIndex(Real value) const {
    return mLodStrategy ? mLodStrategy->getIndex(value, mMeshLodUsageList)
                        : LodStrategy::getIndexAscending(value, mMeshLodUsageList);
}

void Mesh::prepareForShadowVolume() {
    // The flag keeps the vertex data from being prepared twice; unloadImpl clears it along with
    // that data.
    if (mPreparedForShadowVolumes) return;
    if (sharedVertexData) sharedVertexData->prepareForShadowVolume();
    for (SubMesh* sm : mSubMeshList) {
        // Submeshes on shared vertices were covered by the call above, and point or line submeshes
        // are skipped because they have no triangles.
        if (!sm->useSharedVertices && sm->vertexData &&
            (sm->operationType == RenderOperation::OP_TRIANGLE_LIST ||
             sm->operationType == RenderOperation::OP_TRIANGLE_STRIP ||
             sm->operationType == RenderOperation::OP_TRIANGLE_FAN)) {
            sm->vertexData->prepareForShadowVolume();
        }
    }
    mPreparedForShadowVolumes = true;
}

// Adds up the bytes of the bound vertex buffers and of each submesh's full-detail index buffer. A
// buffer bound in two places is counted twice.
size_t Mesh::calculateSize() const {
    size_t total = 0;
    auto vertexBytes = [](const VertexData* vd) {
        size_t n = 0;
        if (!vd) return n;
        for (const auto& b : vd->vertexBufferBinding->getBindings()) n += b.second->getSizeInBytes();
        return n;
    };
    total += vertexBytes(sharedVertexData);
    for (const SubMesh* sm : mSubMeshList) {
        if (!sm->useSharedVertices) total += vertexBytes(sm->vertexData);
        if (!sm->indexData->indexBuffer.isNull()) total += sm->indexData->indexBuffer->getSizeInBytes();
    }
    return total;
}

void Mesh::prepareImpl() {
    if (mCreator && mCreator->getVerbose()) {
        LogManager::getSingleton().logMessage("Mesh: Loading " + mName + ".", MESSAGE_NORMAL);
    }
    DataStreamPtr stream = ResourceGroupManager::getSingleton().openResource(mName, mGroup, true, this);
    // The stream is kept in a MemoryDataStream so that loadImpl can parse it later without opening
    // the resource again.
    mFreshFromDisk = DataStreamPtr(new MemoryDataStream(mName, stream));
}

void Mesh::unprepareImpl() { mFreshFromDisk.reset(); }

void Mesh::loadImpl() {
    if (mFreshFromDisk.isNull()) {
        ZORV_EXCEPT(Exception::ERR_INVALID_STATE, "Data doesn't appear to have been prepared in " + mName,
                    "Mesh::loadImpl()");
    }
    // The member is released before parsing, so the data goes away even if the import throws;
    // another attempt has to call prepareImpl first.
    DataStreamPtr data = mFreshFromDisk;
    mFreshFromDisk.reset();
    // A read that failed part-way left its data behind; a retry starts from an empty mesh.
    unloadImpl();
    MeshSerializer serializer;
    MeshManager* mm = MeshManager::getSingletonPtr();
    serializer.setListener(mm ? mm->getListener() : nullptr);
    serializer.importMesh(data, this);
    // This has to follow the import, which creates the submeshes.
    for (SubMesh* sm : mSubMeshList) sm->updateMaterialUsingTextureAliases();
}

void Mesh::postLoadImpl() {
    MeshManager* mm = MeshManager::getSingletonPtr();
    if (mm && mm->getPrepareAllMeshesForShadowVolumes()) {
        // Edge lists that are already built still need the vertex data prepared, while new ones
        // are built only if there are none and automatic building is on.
        if (mEdgeListsBuilt || mAutoBuildEdgeLists) prepareForShadowVolume();
        if (!mEdgeListsBuilt && mAutoBuildEdgeLists) buildEdgeList();
    }
    // Thresholds are recomputed from the user values, so they fit the strategy now set, whatever
    // the import stored.
    if (mLodStrategy) mMeshLodUsageList[0].value = mLodStrategy->getBaseValue();
    for (size_t i = 1; i < mMeshLodUsageList.size(); ++i) {
        mMeshLodUsageList[i].value = transformLodUserValue(mMeshLodUsageList[i].userValue);
    }
}

// Leaves a mesh that can be loaded again: empty lists, one level and cleared flags. The skeleton,
// its name, the bounds and the buffer policies are kept. The constructor's state is also matched
// after a repeated call, so the destructor and loadImpl can call it at any point.
void Mesh::unloadImpl() {
    for (SubMesh* sm : mSubMeshList) delete sm;
    mSubMeshList.clear();
    delete sharedVertexData;
    sharedVertexData = nullptr;
    mSubMeshNameMap.clear();
    // The usage entries hold the edge data pointers, so the edge lists are freed before those
    // entries are cleared.
    freeEdgeList();
    mMeshLodUsageList.clear();
    // setLodStrategy and postLoadImpl write to entry 0 without a check, so the list must not stay
    // empty.
    mMeshLodUsageList.resize(1);
    if (mLodStrategy) mMeshLodUsageList[0].value = mLodStrategy->getBaseValue();
    mNumLods = 1;
    mIsLodManual = false;
    mPreparedForShadowVolumes = false;
    removeAllAnimations();
    removeAllPoses();
    // Left behind, these would be doubled by the next load.
    mBoneAssignments.clear();
    sharedBlendIndexToBoneIndexMap.clear();
    mBoneAssignmentsOutOfDate = false;
}

} // namespace Zorv

namespace Zorv {

// Builds a separate mesh under a new name through the same manager; an empty group means this
// mesh's group. Geometry, poses and animations are cloned, while the skeleton and the LOD strategy
// are shared with the original.
MeshPtr Mesh::clone(const String& newName, const String& newGroup) {
    MeshPtr newMesh = mCreator->create(newName, newGroup.empty() ? mGroup : newGroup).staticCast<Mesh>();
    Mesh* m = newMesh.get();
    for (const SubMesh* sub : mSubMeshList) {
        SubMesh* copy = m->createSubMesh();
        copy->setMaterialName(sub->mMaterialName, sub->mMaterialGroup);
        copy->mMatInitialised = sub->mMatInitialised;
        copy->operationType = sub->operationType;
        copy->useSharedVertices = sub->useSharedVertices;
        copy->extremityPoints = sub->extremityPoints;
        copy->mTextureAliases = sub->mTextureAliases;
        copy->mBoneAssignments = sub->mBoneAssignments;
        copy->mBoneAssignmentsOutOfDate = sub->mBoneAssignmentsOutOfDate;
        copy->blendIndexToBoneIndexMap = sub->blendIndexToBoneIndexMap;
        copy->mBuildEdgesEnabled = sub->mBuildEdgesEnabled;
        copy->mVertexAnimationType = sub->mVertexAnimationType;
        if (!sub->useSharedVertices && sub->vertexData) copy->vertexData = sub->vertexData->clone(true);
        // createSubMesh has already given the copy an indexData, which would leak if it were
        // simply overwritten.
        delete copy->indexData;
        copy->indexData = sub->indexData->clone(true);
        // Null entries are copied as null, because a slot's position is its level less one.
        for (const IndexData* lod : sub->mLodFaceList) copy->mLodFaceList.push_back(lod ? lod->clone(true) : nullptr);
    }
    if (sharedVertexData) m->sharedVertexData = sharedVertexData->clone(true);
    m->mSubMeshNameMap = mSubMeshNameMap;
    m->sharedBlendIndexToBoneIndexMap = sharedBlendIndexToBoneIndexMap;
    m->mBoneAssignments = mBoneAssignments;
    m->mBoneAssignmentsOutOfDate = mBoneAssignmentsOutOfDate;
    m->mSkeletonName = mSkeletonName;
    m->mSkeleton = mSkeleton;
    m->mAABB = mAABB;
    m->mBoundRadius = mBoundRadius;
    m->mLodStrategy = mLodStrategy;
    // The usages are copied with their plain edgeData pointers, which have to be cleared or both
    // meshes would delete the same edge data.
    m->mMeshLodUsageList = mMeshLodUsageList;
    // Edge lists are not copied, so the copy's levels have none.
    for (MeshLodUsage& u : m->mMeshLodUsageList) u.edgeData = nullptr;
    m->mNumLods = mNumLods;
    m->mIsLodManual = mIsLodManual;
    m->mVertexBufferUsage = mVertexBufferUsage;
    m->mIndexBufferUsage = mIndexBufferUsage;
    m->mVertexBufferShadowBuffer = mVertexBufferShadowBuffer;
    m->mIndexBufferShadowBuffer = mIndexBufferShadowBuffer;
    m->mPreparedForShadowVolumes = mPreparedForShadowVolumes;
    m->mAutoBuildEdgeLists = mAutoBuildEdgeLists;
    for (const Pose* p : mPoseList) m->mPoseList.push_back(p->clone());
    for (const auto& a : mAnimationsList) {
        Animation* copy = a.second->clone(a.first);
        // The copy's tracks animate the copy's vertex data.
        for (const auto& t : copy->_getVertexTrackList()) {
            // The submeshes and shared data must already be cloned here, as the handle is looked
            // up in the copy: 0 finds its shared data, 1 its first submesh.
            t.second->setAssociatedVertexData(m->getVertexDataByTrackHandle(t.first));
        }
        m->mAnimationsList[a.first] = copy;
    }
    m->mAnimationTypesDirty = true;
    // The copy was filled in by hand, so it is marked loaded to keep it from being read from a
    // resource.
    m->mLoadingState = LS_LOADED;
    return newMesh;
}

} // namespace Zorv
