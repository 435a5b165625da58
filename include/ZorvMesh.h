/**
 * @file ZorvMesh.h
 * @brief The loadable, shareable description of a model: sub-meshes, shared vertices, bone
 * assignments, levels of detail and bounds.
 */
#ifndef ZORV_MESH_H
#define ZORV_MESH_H

#include "ZorvAxisAlignedBox.h"
#include "ZorvPose.h"
#include "ZorvHardwareBuffer.h"
#include "ZorvPrerequisites.h"
#include "ZorvResource.h"
#include "ZorvSharedPtr.h"
#include "ZorvSubMesh.h"
#include "ZorvVertexDeclaration.h"

#include <map>
#include <unordered_map>
#include <vector>

namespace Zorv {

class Mesh;
class Animation;
class AnimationStateSet;
class LodStrategy;
class Matrix4;
class Skeleton;
typedef SharedPtr<Mesh> MeshPtr;
typedef SharedPtr<Skeleton> SkeletonPtr;

/// One level of detail of a mesh; level 0 is the full mesh.
struct MeshLodUsage {
    /// The value the user gave.
    Real userValue = 0;
    /// The user value transformed by the LOD strategy.
    Real value = 0;
    /// Name and group of the mesh serving a manual level; empty for generated levels.
    String manualName;
    String manualGroup;
    /// Loaded on demand for manual levels.
    MeshPtr manualMesh;
    /// The level's edge list; stays null until edge lists are built.
    EdgeData* edgeData = nullptr;
};

/**
 * @brief A mesh resource, made by the `MeshManager`.
 *
 * Loading reads the mesh file through `MeshSerializer`. Owns its sub-meshes, shared vertex
 * data, poses, vertex animations and the edge list of each LOD level. Skeletons are kept by name.
 */
class ZORV_EXPORT Mesh : public Resource {
public:
    typedef std::vector<SubMesh*> SubMeshList;
    typedef std::unordered_map<String, unsigned short> SubMeshNameMap;
    typedef std::multimap<size_t, VertexBoneAssignment> VertexBoneAssignmentList;
    typedef std::vector<MeshLodUsage> MeshLodUsageList;
    typedef std::vector<unsigned short> IndexMap;

    Mesh(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
         bool isManual = false, ManualResourceLoader* loader = nullptr);
    ~Mesh() override;

    SubMesh* createSubMesh();
    SubMesh* createSubMesh(const String& name);
    void nameSubMesh(const String& name, unsigned short index);
    void unnameSubMesh(const String& name);
    /// @throws ItemIdentityException when no sub-mesh has that name.
    unsigned short _getSubMeshIndex(const String& name) const;
    unsigned short getNumSubMeshes() const { return static_cast<unsigned short>(mSubMeshList.size()); }
    /// @throws InvalidParametersException "Index out of bounds." past the end.
    SubMesh* getSubMesh(unsigned short index) const;
    SubMesh* getSubMesh(const String& name) const;
    void destroySubMesh(unsigned short index);
    void destroySubMesh(const String& name);
    const SubMeshList& getSubMeshes() const { return mSubMeshList; }
    const SubMeshNameMap& getSubMeshNameMap() const { return mSubMeshNameMap; }

    /// Owned; used by every sub-mesh with `useSharedVertices`; may be null.
    VertexData* sharedVertexData = nullptr;
    IndexMap sharedBlendIndexToBoneIndexMap;

    const AxisAlignedBox& getBounds() const { return mAABB; }
    Real getBoundingSphereRadius() const { return mBoundRadius; }
    /// Stores the box and a radius made from it; with `pad` both grow by the manager's padding factor.
    void _setBounds(const AxisAlignedBox& bounds, bool pad = true);
    void _setBoundingSphereRadius(Real radius) { mBoundRadius = radius; }

    void setVertexBufferPolicy(HardwareBuffer::Usage usage, bool shadowBuffer = false);
    void setIndexBufferPolicy(HardwareBuffer::Usage usage, bool shadowBuffer = false);
    HardwareBuffer::Usage getVertexBufferUsage() const { return mVertexBufferUsage; }
    HardwareBuffer::Usage getIndexBufferUsage() const { return mIndexBufferUsage; }
    bool isVertexBufferShadowed() const { return mVertexBufferShadowBuffer; }
    bool isIndexBufferShadowed() const { return mIndexBufferShadowBuffer; }

    /**
     * @brief Names the skeleton and loads it through the skeleton manager (when there is one).
     *
     * A skeleton that fails to load is logged and left out; the name stays, so tools still
     * write it. An empty name clears both.
     */
    void setSkeletonName(const String& skelName);
    const String& getSkeletonName() const { return mSkeletonName; }
    /// True when the mesh names a skeleton.
    bool hasSkeleton() const { return !mSkeletonName.empty(); }
    /// The loaded skeleton, or null.
    const SkeletonPtr& getSkeleton() const { return mSkeleton; }
    void _notifySkeleton(const SkeletonPtr& pSkel);
    /// One state per skeleton animation and per vertex animation of the mesh (replacing the set's).
    void _initAnimationState(AnimationStateSet* animSet);
    /// Adds states for new animations and updates the others' lengths.
    void _refreshAnimationState(AnimationStateSet* animSet);

    void addBoneAssignment(const VertexBoneAssignment& vertBoneAssign);
    void clearBoneAssignments();
    const VertexBoneAssignmentList& getBoneAssignments() const { return mBoneAssignments; }

    /// Writes the shared data's bone assignments into blend index and weight elements, when out of date.
    void _compileBoneAssignments();
    /// Compiles the shared data and every sub-mesh whose assignments are out of date.
    void _updateCompiledBoneAssignments();
    /**
     * @brief Keeps at most four assignments per vertex (the heaviest) and normalises their weights.
     * @return the number of weights to store per vertex (0 without assignments).
     */
    unsigned short _rationaliseBoneAssignments(size_t vertexCount, VertexBoneAssignmentList& assignments);
    /// Builds the blend buffer of `targetVertexData` from rationalised assignments.
    void compileBoneAssignments(const VertexBoneAssignmentList& boneAssignments,
                                unsigned short numBlendWeightsPerVertex, IndexMap& blendIndexToBoneIndexMap,
                                VertexData* targetVertexData);

    /**
     * @brief Sets the strategy (null: the manager's default) and recomputes every level's value
     * from its user value; level 0 takes the strategy's base value.
     */
    void setLodStrategy(LodStrategy* lodStrategy);
    /// Never null while a `LodStrategyManager` exists.
    LodStrategy* getLodStrategy() const { return mLodStrategy; }
    unsigned short getNumLodLevels() const { return mNumLods; }
    bool isLodManual() const { return mIsLodManual; }
    /**
     * @brief A level; a manual level's mesh is loaded through the mesh manager on first use (a
     * failure is logged and leaves the level without mesh).
     * @throws InvalidParametersException past the last level.
     */
    const MeshLodUsage& getLodLevel(unsigned short index) const;
    /// Names another mesh for a manual level above 0 (loaded on next use).
    void updateManualLodLevel(unsigned short index, const String& meshName);
    /// Appends a manual level served by another mesh.
    void createManualLodLevel(Real value, const String& meshName, const String& groupName = "");
    /// Resizes the usages and every sub-mesh's face list to `numLevels` (at least 1).
    void _setLodInfo(unsigned short numLevels, bool isManual);
    void _setLodUsage(unsigned short level, const MeshLodUsage& usage);
    /// Stores (and owns) a face list of a sub-mesh for a level above 0.
    void _setSubMeshLodFaceList(unsigned short subIdx, unsigned short level, IndexData* facedata);
    void removeLodLevels();
    /// A user value transformed the way the current strategy does (squared distances for "Distance").
    Real transformLodUserValue(Real userValue) const;

    /// The LOD level for a strategy value (the strategy's `getIndex` over the usages).
    unsigned short getLodIndex(Real value) const;
    const MeshLodUsageList& _getLodUsageList() const { return mMeshLodUsageList; }

    /// Doubles the positions for stencil shadow volumes, once (shared data and dedicated triangle data).
    void prepareForShadowVolume();
    bool isPreparedForShadowVolumes() const { return mPreparedForShadowVolumes; }

    void setAutoBuildEdgeLists(bool autobuild) { mAutoBuildEdgeLists = autobuild; }
    bool getAutoBuildEdgeLists() const { return mAutoBuildEdgeLists; }
    bool isEdgeListBuilt() const { return mEdgeListsBuilt; }
    /**
     * @brief Builds one edge list per LOD level (manual levels above 0 excepted: their own mesh has
     * them) from the triangle sub-meshes whose build-edges flag is set; does nothing once built.
     *
     * Vertex sets are numbered as `getVertexDataByEdgeSet` resolves them.
     */
    void buildEdgeList();
    void freeEdgeList();
    /// The edge list of a level, or null; @throws InvalidParametersException past the last level.
    EdgeData* getEdgeList(unsigned short lodIndex = 0) const;
    /// Stores (and owns) a level's edge list, deleting an earlier one; marks the edge lists built.
    void _setEdgeList(unsigned short lodIndex, EdgeData* edgeData);
    void _setEdgeListsBuilt(bool built) { mEdgeListsBuilt = built; }
    /**
     * @brief The vertex data of an edge list's vertex set: 0 is the shared data when there is
     * any, then the dedicated data of each triangle sub-mesh, in sub-mesh order. Null when none.
     */
    const VertexData* getVertexDataByEdgeSet(size_t vertexSet) const;

    /// Appends a pose of the data `target` selects (0 shared, n sub-mesh n − 1).
    Pose* createPose(unsigned short target, const String& name = "");
    size_t getPoseCount() const { return mPoseList.size(); }
    /// @throws InvalidParametersException "Index out of bounds" past the end.
    Pose* getPose(unsigned short index) const;
    /// @throws ItemIdentityException when no pose has that name.
    Pose* getPose(const String& name) const;
    void removePose(unsigned short index);
    void removePose(const String& name);
    void removeAllPoses();
    const PoseList& getPoseList() const { return mPoseList; }

    /// @throws ItemIdentityException when the name is taken.
    Animation* createAnimation(const String& name, Real length);
    /// @throws ItemIdentityException when there is no such animation.
    Animation* getAnimation(const String& name) const;
    /// The animation at a position in name order.
    Animation* getAnimation(unsigned short index) const;
    bool hasAnimation(const String& name) const;
    void removeAnimation(const String& name);
    void removeAllAnimations();
    unsigned short getNumAnimations() const { return static_cast<unsigned short>(mAnimationsList.size()); }
    /// True when any animation has vertex tracks.
    bool hasVertexAnimation() const;
    /// 0: the shared data, n: sub-mesh n − 1's data; null when there is none.
    VertexData* getVertexDataByTrackHandle(unsigned short handle) const;
    /**
     * @brief Sets the vertex animation type of the shared and dedicated data from the tracks.
     * @throws InvalidParametersException when tracks mix morph and pose on one vertex data.
     */
    void _determineAnimationTypes() const;
    bool _getAnimationTypesDirty() const { return mAnimationTypesDirty; }
    VertexAnimationType getSharedVertexDataAnimationType() const;

    /// Positions of `targetData` = b1 + t × (b2 − b1); the key buffers hold three packed floats per vertex.
    static void softwareVertexMorph(Real t, const HardwareVertexBufferSharedPtr& b1,
                                    const HardwareVertexBufferSharedPtr& b2, VertexData* targetData);
    /**
     * @brief Skins positions (and normals when asked and present) of `sourceVertexData` into
     * `targetVertexData` with each vertex's blend indices and weights.
     *
     * `blendMatrices` holds `numMatrices` pointers, indexed by blend index; vertices naming an
     * index at or past `numMatrices` are refused with `InvalidParametersException` before anything is written.
     */
    static void softwareVertexBlend(const VertexData* sourceVertexData, const VertexData* targetVertexData,
                                    const Matrix4* const* blendMatrices, size_t numMatrices, bool blendNormals);
    /**
     * @brief blendMatrices[i] = &boneMatrices[indexMap[i]]; entries naming a bone at or past
     * `numBoneMatrices` point to the identity.
     */
    static void prepareMatricesForVertexBlend(const Matrix4** blendMatrices, const Matrix4* boneMatrices,
                                              size_t numBoneMatrices, const IndexMap& indexMap);
    /// Adds weight × offset to the positions of the listed vertices (those past the data are ignored).
    static void softwareVertexPoseBlend(Real weight, const std::map<size_t, Vector3>& vertexOffsetMap,
                                        VertexData* targetData);

    /**
     * @brief The texture coordinate set to build tangents from and the index to write them to.
     * @return true when the vertex data already holds tangents there.
     * @throws InvalidParametersException when vertex data sets disagree on either index.
     * @throws ItemIdentityException when some vertex data has no 2D texture coordinates.
     */
    bool suggestTangentVectorBuildParams(VertexElementSemantic targetSemantic, unsigned short& outSourceCoordSet,
                                         unsigned short& outIndex);
    /**
     * @brief Builds tangents into the target element of every vertex data.
     *
     * Tangent space calculation is not part of the engine yet: this always throws
     * `InvalidStateException` after checking its arguments.
     */
    void buildTangentVectors(VertexElementSemantic targetSemantic = SEM_TANGENT, unsigned short sourceTexCoordSet = 0,
                             unsigned short index = 0, bool splitMirrored = false, bool splitRotated = false,
                             bool storeParityInW = false);

    /**
     * @brief A new mesh, ready to use, with copies of every sub-mesh, the shared data (contents
     * included), LOD levels, names, bone assignments, bounds and buffer policies.
     * @param newGroup the group of the copy; this mesh's group when empty.
     */
    MeshPtr clone(const String& newName, const String& newGroup = "");

    /// Bytes of every vertex and index buffer.
    size_t calculateSize() const override;

protected:
    void prepareImpl() override;
    void unprepareImpl() override;
    void loadImpl() override;
    void postLoadImpl() override;
    void unloadImpl() override;

    SubMeshList mSubMeshList;
    SubMeshNameMap mSubMeshNameMap;
    AxisAlignedBox mAABB;
    Real mBoundRadius = 0;
    String mSkeletonName;
    SkeletonPtr mSkeleton;
    VertexBoneAssignmentList mBoneAssignments;
    bool mBoneAssignmentsOutOfDate = false;
    LodStrategy* mLodStrategy = nullptr;
    MeshLodUsageList mMeshLodUsageList;
    unsigned short mNumLods = 1;
    bool mIsLodManual = false;
    HardwareBuffer::Usage mVertexBufferUsage = HardwareBuffer::USAGE_STATIC_WRITE_ONLY;
    HardwareBuffer::Usage mIndexBufferUsage = HardwareBuffer::USAGE_STATIC_WRITE_ONLY;
    bool mVertexBufferShadowBuffer = true;
    bool mIndexBufferShadowBuffer = true;
    bool mPreparedForShadowVolumes = false;
    bool mEdgeListsBuilt = false;
    bool mAutoBuildEdgeLists = true;
    mutable bool mAnimationTypesDirty = true;
    mutable VertexAnimationType mSharedVertexDataAnimationType = VERTEX_ANIM_NONE;
    PoseList mPoseList;
    std::map<String, Animation*> mAnimationsList;
    /// The file's bytes between prepare and load.
    DataStreamPtr mFreshFromDisk;
};

} // namespace Zorv

#endif
