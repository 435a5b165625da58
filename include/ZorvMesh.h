/**
 * @file ZorvMesh.h
 * @brief The loadable, shareable description of a model: sub-meshes, shared vertices, bone
 * assignments, levels of detail and bounds.
 */
#ifndef ZORV_MESH_H
#define ZORV_MESH_H

#include "ZorvAxisAlignedBox.h"
#include "ZorvHardwareBuffer.h"
#include "ZorvPrerequisites.h"
#include "ZorvResource.h"
#include "ZorvSharedPtr.h"
#include "ZorvSubMesh.h"

#include <unordered_map>
#include <vector>

namespace Zorv {

class Mesh;
typedef SharedPtr<Mesh> MeshPtr;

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
 * Loading reads the mesh file through `MeshSerializer`. The LOD strategy is kept by name
 * ("Distance" by default) and skeletons by name only; edge lists, poses and vertex animations
 * are not held yet.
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

    /// Records the skeleton's name (skeletons are not loaded yet: only the name is kept).
    void setSkeletonName(const String& skelName);
    const String& getSkeletonName() const { return mSkeletonName; }
    bool hasSkeleton() const { return !mSkeletonName.empty(); }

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

    /// The LOD strategy's name; "Distance" unless set.
    const String& getLodStrategyName() const { return mLodStrategyName; }
    void setLodStrategyName(const String& name);
    unsigned short getNumLodLevels() const { return mNumLods; }
    bool isLodManual() const { return mIsLodManual; }
    const MeshLodUsage& getLodLevel(unsigned short index) const;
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

    /**
     * @brief The LOD level for a strategy value: the number of usages whose value does not exceed
     * it (is not below it, for the descending "PixelCount"), minus one, never below 0.
     */
    unsigned short getLodIndex(Real value) const;

    /// Doubles the positions for stencil shadow volumes, once (shared data and dedicated triangle data).
    void prepareForShadowVolume();
    bool isPreparedForShadowVolumes() const { return mPreparedForShadowVolumes; }

    void setAutoBuildEdgeLists(bool autobuild) { mAutoBuildEdgeLists = autobuild; }
    bool getAutoBuildEdgeLists() const { return mAutoBuildEdgeLists; }
    bool isEdgeListBuilt() const { return mEdgeListsBuilt; }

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
    VertexBoneAssignmentList mBoneAssignments;
    bool mBoneAssignmentsOutOfDate = false;
    String mLodStrategyName = "Distance";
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
    bool mAnimationTypesDirty = true;
    /// The file's bytes between prepare and load.
    DataStreamPtr mFreshFromDisk;
};

} // namespace Zorv

#endif
