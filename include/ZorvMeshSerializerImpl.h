/**
 * @file ZorvMeshSerializerImpl.h
 * @brief The readers and the writer of each mesh file version.
 */
#ifndef ZORV_MESHSERIALIZERIMPL_H
#define ZORV_MESHSERIALIZERIMPL_H

#include "ZorvEdgeListBuilder.h"
#include "ZorvPrerequisites.h"
#include "ZorvSerializer.h"
#include "ZorvVertexDeclaration.h"

#include <functional>
#include <map>
#include <memory>

namespace Zorv {

class HardwareBuffer;

class Mesh;
class SubMesh;
class MeshSerializerListener;
struct VertexBoneAssignment;
class Animation;
class Pose;
class VertexAnimationTrack;
class VertexMorphKeyFrame;
class VertexPoseKeyFrame;

/**
 * @brief Reads and writes version "[MeshSerializer_v1.41]"; older versions derive from it.
 *
 * Every count and index a file gives is checked against what it indexes before it is used,
 * so forged files fail with an exception instead of reading or writing out of bounds.
 */
class ZORV_EXPORT MeshSerializerImpl : public Serializer {
public:
    MeshSerializerImpl();
    ~MeshSerializerImpl() override;

    void importMesh(DataStreamPtr& stream, Mesh* pDest, MeshSerializerListener* listener);
    void exportMesh(const Mesh* pMesh, const String& filename, Endian endianMode = ENDIAN_NATIVE);

protected:
    virtual void writeSubMeshNameTable(const Mesh* pMesh);
    virtual void writeMesh(const Mesh* pMesh);
    virtual void writeSubMesh(const SubMesh* s);
    virtual void writeSubMeshOperation(const SubMesh* s);
    virtual void writeSubMeshTextureAliases(const SubMesh* s);
    virtual void writeGeometry(const VertexData* pGeom);
    virtual void writeSkeletonLink(const String& skelName);
    virtual void writeMeshBoneAssignment(const VertexBoneAssignment& assign);
    virtual void writeSubMeshBoneAssignment(const VertexBoneAssignment& assign);
    virtual void writeLodInfo(const Mesh* pMesh);
    virtual void writeLodSummary(unsigned short numLevels, bool manual, const String& strategyName);
    virtual void writeLodUsageManual(const Mesh* pMesh, unsigned short level);
    virtual void writeLodUsageGenerated(const Mesh* pMesh, unsigned short level);
    virtual void writeBoundsInfo(const Mesh* pMesh);
    virtual void writeEdgeList(const Mesh* pMesh);
    virtual void writeAnimations(const Mesh* pMesh);
    virtual void writeAnimation(const Animation* anim);
    virtual void writePoses(const Mesh* pMesh);
    virtual void writePose(const Pose* pose);
    virtual void writeAnimationTrack(const VertexAnimationTrack* track);
    virtual void writeMorphKeyframe(const VertexMorphKeyFrame* kf, size_t vertexCount);
    virtual void writePoseKeyframe(const VertexPoseKeyFrame* kf);
    virtual void writePoseKeyframePoseRef(unsigned short poseIndex, float influence);
    virtual void writeExtremes(const Mesh* pMesh);
    virtual void writeSubMeshExtremes(unsigned short idx, const SubMesh* s);

    virtual size_t calcMeshSize(const Mesh* pMesh);
    virtual size_t calcSubMeshSize(const SubMesh* pSub);
    virtual size_t calcGeometrySize(const VertexData* pGeom);
    virtual size_t calcSkeletonLinkSize(const String& skelName);
    virtual size_t calcBoneAssignmentSize();
    virtual size_t calcSubMeshOperationSize(const SubMesh* pSub);
    virtual size_t calcSubMeshNameTableSize(const Mesh* pMesh);
    virtual size_t calcSubMeshTextureAliasesSize(const SubMesh* pSub);
    virtual size_t calcEdgeListSize(const Mesh* pMesh);
    virtual size_t calcEdgeListLodSize(const EdgeData* data, bool isManual);
    virtual size_t calcEdgeGroupSize(const EdgeData::EdgeGroup& group);
    virtual size_t calcPosesSize(const Mesh* pMesh);
    virtual size_t calcPoseSize(const Pose* pose);
    virtual size_t calcPoseVertexSize();
    virtual size_t calcAnimationsSize(const Mesh* pMesh);
    virtual size_t calcAnimationSize(const Animation* anim);
    virtual size_t calcAnimationTrackSize(const VertexAnimationTrack* track);
    virtual size_t calcMorphKeyframeSize(const VertexMorphKeyFrame* kf, size_t vertexCount);
    virtual size_t calcPoseKeyframeSize(const VertexPoseKeyFrame* kf);
    virtual size_t calcPoseKeyframePoseRefSize();

    virtual void readTextureLayer(DataStreamPtr& stream, Mesh* pMesh, void* pMat);
    virtual void readSubMeshNameTable(DataStreamPtr& stream, Mesh* pMesh);
    virtual void readMesh(DataStreamPtr& stream, Mesh* pMesh, MeshSerializerListener* listener);
    virtual void readSubMesh(DataStreamPtr& stream, Mesh* pMesh, MeshSerializerListener* listener);
    virtual void readSubMeshOperation(DataStreamPtr& stream, Mesh* pMesh, SubMesh* sub);
    virtual void readSubMeshTextureAlias(DataStreamPtr& stream, Mesh* pMesh, SubMesh* sub);
    virtual void readGeometry(DataStreamPtr& stream, Mesh* pMesh, VertexData* dest);
    virtual void readGeometryVertexDeclaration(DataStreamPtr& stream, Mesh* pMesh, VertexData* dest);
    virtual void readGeometryVertexElement(DataStreamPtr& stream, Mesh* pMesh, VertexData* dest);
    virtual void readGeometryVertexBuffer(DataStreamPtr& stream, Mesh* pMesh, VertexData* dest);
    virtual void readSkeletonLink(DataStreamPtr& stream, Mesh* pMesh, MeshSerializerListener* listener);
    virtual void readMeshBoneAssignment(DataStreamPtr& stream, Mesh* pMesh);
    virtual void readSubMeshBoneAssignment(DataStreamPtr& stream, Mesh* pMesh, SubMesh* sub);
    virtual void readMeshLodInfo(DataStreamPtr& stream, Mesh* pMesh);
    virtual void readMeshLodUsageManual(DataStreamPtr& stream, Mesh* pMesh, unsigned short lodNum,
                                        struct MeshLodUsage& usage);
    virtual void readMeshLodUsageGenerated(DataStreamPtr& stream, Mesh* pMesh, unsigned short lodNum,
                                           struct MeshLodUsage& usage);
    /// The level count, manual flag and usages that follow the strategy name (or start the chunk, before 1.41).
    void readMeshLodLevels(DataStreamPtr& stream, Mesh* pMesh, bool squaredValues);
    virtual void readBoundsInfo(DataStreamPtr& stream, Mesh* pMesh);
    virtual void readExtremes(DataStreamPtr& stream, Mesh* pMesh);
    virtual void readEdgeList(DataStreamPtr& stream, Mesh* pMesh);
    virtual void readEdgeListLodInfo(DataStreamPtr& stream, EdgeData* edgeData);
    /// The fields of one edge group after its chunk header; `withRange` when it stores its triangles' range.
    void readEdgeGroup(DataStreamPtr& stream, EdgeData* edgeData, bool withRange);
    virtual void readPoses(DataStreamPtr& stream, Mesh* pMesh);
    virtual void readPose(DataStreamPtr& stream, Mesh* pMesh);
    virtual void readAnimations(DataStreamPtr& stream, Mesh* pMesh);
    virtual void readAnimation(DataStreamPtr& stream, Mesh* pMesh);
    virtual void readAnimationTrack(DataStreamPtr& stream, Animation* anim, Mesh* pMesh);
    virtual void readMorphKeyFrame(DataStreamPtr& stream, VertexAnimationTrack* track);
    virtual void readPoseKeyFrame(DataStreamPtr& stream, VertexAnimationTrack* track);

    /// Reads `count` indices of the given width into a new index data (null when count is 0).
    IndexData* readIndices(DataStreamPtr& stream, Mesh* pMesh, uint32 count, bool idx32);
    /**
     * @brief Fills `buffer` with `bytes` bytes of a stream of known size, checked beforehand.
     *
     * With `piece` the data passes through a small block of ordinary memory, a whole number of
     * `unit`-byte items at a time, where `piece` sees (and may flip) it before it is copied into
     * the lock: a discard lock may hand out write-only memory. Without it the stream reads
     * straight into the lock.
     */
    void readIntoBuffer(DataStreamPtr& stream, HardwareBuffer& buffer, size_t bytes, size_t unit, const char* what,
                        const std::function<void(unsigned char*, size_t)>& piece);
    /// Checks every index, bone assignment, pose and edge list against what it refers to, and
    /// hands the edge lists read to the mesh.
    void validateMesh(Mesh* pMesh);
    /// The largest index of each index list read by the current import, checked once all geometry is known.
    std::map<const IndexData*, uint32> mMaxIndex;
    /// The checks of `validateMesh` for LOD face lists, poses, vertex animations and edge lists.
    void validateAnimationData(Mesh* pMesh);
    /// Edge lists read by the current import, by LOD level; attached once the levels are known.
    std::map<unsigned short, std::unique_ptr<EdgeData>> mEdgeLists;
    /// Whether the current import met an edge list chunk (the mesh then counts its edge lists as built).
    bool mEdgeListsRead = false;

    virtual void flipFromLittleEndian(void* pData, size_t vertexCount, size_t vertexSize,
                                      const VertexDeclaration::VertexElementList& elems);
    virtual void flipToLittleEndian(void* pData, size_t vertexCount, size_t vertexSize,
                                    const VertexDeclaration::VertexElementList& elems);
    virtual void flipEndian(void* pData, size_t vertexCount, size_t vertexSize,
                            const VertexDeclaration::VertexElementList& elems);
    using Serializer::flipEndian;
    using Serializer::flipFromLittleEndian;
    using Serializer::flipToLittleEndian;

};

/// Version 1.40: LOD summaries have no strategy name and distances are stored squared.
class ZORV_EXPORT MeshSerializerImpl_v1_4 : public MeshSerializerImpl {
public:
    MeshSerializerImpl_v1_4();

protected:
    void readMeshLodInfo(DataStreamPtr& stream, Mesh* pMesh) override;
    void writeLodSummary(unsigned short numLevels, bool manual, const String& strategyName) override;
};

/// Version 1.30: edge lists have no closed flag and their groups no triangle ranges.
class ZORV_EXPORT MeshSerializerImpl_v1_3 : public MeshSerializerImpl_v1_4 {
public:
    MeshSerializerImpl_v1_3();

protected:
    void readEdgeListLodInfo(DataStreamPtr& stream, EdgeData* edgeData) override;
    /// Makes each group's triangles one contiguous run (moving triangles and remapping edges when needed).
    void reorganiseTriangles(EdgeData* edgeData);
};

/// Version 1.20: the fixed geometry layout without a vertex declaration.
class ZORV_EXPORT MeshSerializerImpl_v1_2 : public MeshSerializerImpl_v1_3 {
public:
    MeshSerializerImpl_v1_2();

protected:
    void readMesh(DataStreamPtr& stream, Mesh* pMesh, MeshSerializerListener* listener) override;
    void readGeometry(DataStreamPtr& stream, Mesh* pMesh, VertexData* dest) override;
    virtual void readGeometryPositions(unsigned short bindIdx, DataStreamPtr& stream, Mesh* pMesh, VertexData* dest);
    virtual void readGeometryNormals(unsigned short bindIdx, DataStreamPtr& stream, Mesh* pMesh, VertexData* dest);
    virtual void readGeometryColours(unsigned short bindIdx, DataStreamPtr& stream, Mesh* pMesh, VertexData* dest);
    virtual void readGeometryTexCoords(unsigned short bindIdx, DataStreamPtr& stream, Mesh* pMesh, VertexData* dest,
                                       unsigned short set);
    /// Creates a buffer at `bindIdx` and fills it with `count` floats per vertex (or 32-bit words).
    void readFixedBuffer(unsigned short bindIdx, DataStreamPtr& stream, Mesh* pMesh, VertexData* dest,
                           size_t componentsPerVertex, VertexElementType type, VertexElementSemantic sem,
                           unsigned short index, bool words);
    /// Changes texture coordinates read in memory, before they are written to their buffer.
    virtual void adjustTexCoords(unsigned char* data, size_t vertexCount, unsigned short dim);
};

/// Version 1.10: two-component texture coordinates are stored with v mirrored.
class ZORV_EXPORT MeshSerializerImpl_v1_1 : public MeshSerializerImpl_v1_2 {
public:
    MeshSerializerImpl_v1_1();

protected:
    void adjustTexCoords(unsigned char* data, size_t vertexCount, unsigned short dim) override;
};

} // namespace Zorv

#endif
