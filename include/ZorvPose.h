/**
 * @file ZorvPose.h
 * @brief A named set of vertex offsets of one vertex data of a mesh, mixed in by pose animation.
 */
#ifndef ZORV_POSE_H
#define ZORV_POSE_H

#include "ZorvHardwareVertexBuffer.h"
#include "ZorvPrerequisites.h"
#include "ZorvVector3.h"

#include <map>
#include <vector>

namespace Zorv {

/**
 * @brief Offsets of some vertices of one vertex data (target 0: the mesh's shared data,
 * n: the dedicated data of sub-mesh n − 1). Owned by its mesh (`Mesh::createPose`).
 */
class ZORV_EXPORT Pose {
public:
    typedef std::map<size_t, Vector3> VertexOffsetMap;

    Pose(unsigned short target, const String& name = "");
    Pose(const Pose&) = delete;
    Pose& operator=(const Pose&) = delete;

    const String& getName() const { return mName; }
    unsigned short getTarget() const { return mTarget; }

    /// Sets the offset of one vertex (replacing an earlier one).
    void addVertex(size_t index, const Vector3& offset);
    void removeVertex(size_t index);
    void clearVertexOffsets();
    const VertexOffsetMap& getVertexOffsets() const { return mVertexOffsetMap; }

    /**
     * @brief A `VET_FLOAT3` buffer of one offset per vertex (zero where the pose has none), built
     * once for hardware pose animation.
     * @throws InvalidParametersException when an offset names a vertex at or past `numVertices`.
     */
    const HardwareVertexBufferSharedPtr& _getHardwareVertexBuffer(size_t numVertices) const;

    Pose* clone() const;

protected:
    unsigned short mTarget;
    String mName;
    VertexOffsetMap mVertexOffsetMap;
    mutable HardwareVertexBufferSharedPtr mBuffer;
};

typedef std::vector<Pose*> PoseList;

} // namespace Zorv

#endif
