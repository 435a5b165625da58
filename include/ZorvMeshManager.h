/**
 * @file ZorvMeshManager.h
 * @brief The resource manager of meshes.
 */
#ifndef ZORV_MESHMANAGER_H
#define ZORV_MESHMANAGER_H

#include "ZorvHardwareBuffer.h"
#include "ZorvMesh.h"
#include "ZorvPlane.h"
#include "ZorvPrerequisites.h"
#include "ZorvQuaternion.h"
#include "ZorvResourceManager.h"
#include "ZorvSingleton.h"
#include "ZorvVector3.h"

#include <map>

namespace Zorv {

class MeshSerializerListener;

/**
 * @brief Creates, finds and loads meshes (resource type "Mesh", loading order 350).
 *
 * Needs the resource group manager; loading needs a hardware buffer manager. Registers itself with
 * the resource group manager on construction and unregisters on destruction.
 */
class ZORV_EXPORT MeshManager : public ResourceManager, public Singleton<MeshManager>, public ManualResourceLoader {
public:
    MeshManager();
    ~MeshManager() override;

    /// Builds the prefab meshes "Prefab_Plane", "Prefab_Cube" and "Prefab_Sphere" in "Internal".
    void _initialise();

    /// `createOrRetrieve` with the buffer policies applied to a newly created mesh.
    ResourceCreateOrRetrieveResult createOrRetrieve(
        const String& name, const String& group, bool isManual, ManualResourceLoader* loader,
        const NameValuePairList* params, HardwareBuffer::Usage vertexBufferUsage,
        HardwareBuffer::Usage indexBufferUsage = HardwareBuffer::USAGE_STATIC_WRITE_ONLY,
        bool vertexBufferShadowed = true, bool indexBufferShadowed = true);
    using ResourceManager::createOrRetrieve;

    MeshPtr prepare(const String& filename, const String& groupName,
                    HardwareBuffer::Usage vertexBufferUsage = HardwareBuffer::USAGE_STATIC_WRITE_ONLY,
                    HardwareBuffer::Usage indexBufferUsage = HardwareBuffer::USAGE_STATIC_WRITE_ONLY,
                    bool vertexBufferShadowed = true, bool indexBufferShadowed = true);
    MeshPtr load(const String& filename, const String& groupName,
                 HardwareBuffer::Usage vertexBufferUsage = HardwareBuffer::USAGE_STATIC_WRITE_ONLY,
                 HardwareBuffer::Usage indexBufferUsage = HardwareBuffer::USAGE_STATIC_WRITE_ONLY,
                 bool vertexBufferShadowed = true, bool indexBufferShadowed = true);
    /// A mesh filled by `loader` rather than read from a file.
    MeshPtr createManual(const String& name, const String& groupName, ManualResourceLoader* loader = nullptr);

    /**
     * @brief A flat grid on a plane, built now and rebuilt on every reload.
     * @throws InvalidParametersException when the up vector is parallel to the normal or the grid
     * has more than 65536 vertices.
     */
    MeshPtr createPlane(const String& name, const String& groupName, const Plane& plane, Real width, Real height,
                        int xsegments = 1, int ysegments = 1, bool normals = true, unsigned short numTexCoordSets = 1,
                        Real uTile = 1.0f, Real vTile = 1.0f, const Vector3& upVector = Vector3::UNIT_Y,
                        HardwareBuffer::Usage vertexBufferUsage = HardwareBuffer::USAGE_STATIC_WRITE_ONLY,
                        HardwareBuffer::Usage indexBufferUsage = HardwareBuffer::USAGE_STATIC_WRITE_ONLY,
                        bool vertexShadowBuffer = true, bool indexShadowBuffer = true);
    /// A grid bowed towards the normal side by `bow` at its edges.
    MeshPtr createCurvedPlane(const String& name, const String& groupName, const Plane& plane, Real width,
                              Real height, Real bow = 0.5f, int xsegments = 1, int ysegments = 1, bool normals = false,
                              unsigned short numTexCoordSets = 1, Real uTile = 1.0f, Real vTile = 1.0f,
                              const Vector3& upVector = Vector3::UNIT_Y,
                              HardwareBuffer::Usage vertexBufferUsage = HardwareBuffer::USAGE_STATIC_WRITE_ONLY,
                              HardwareBuffer::Usage indexBufferUsage = HardwareBuffer::USAGE_STATIC_WRITE_ONLY,
                              bool vertexShadowBuffer = true, bool indexShadowBuffer = true);
    /// A flat grid whose texture coordinates imitate a curved surface (sky planes).
    MeshPtr createCurvedIllusionPlane(
        const String& name, const String& groupName, const Plane& plane, Real width, Real height, Real curvature,
        int xsegments = 1, int ysegments = 1, bool normals = true, unsigned short numTexCoordSets = 1,
        Real uTile = 1.0f, Real vTile = 1.0f, const Vector3& upVector = Vector3::UNIT_Y,
        const Quaternion& orientation = Quaternion::IDENTITY,
        HardwareBuffer::Usage vertexBufferUsage = HardwareBuffer::USAGE_STATIC_WRITE_ONLY,
        HardwareBuffer::Usage indexBufferUsage = HardwareBuffer::USAGE_STATIC_WRITE_ONLY,
        bool vertexShadowBuffer = true, bool indexShadowBuffer = true, int ySegmentsToKeep = -1);

    void setPrepareAllMeshesForShadowVolumes(bool enable) { mPrepAllMeshesForShadowVolumes = enable; }
    bool getPrepareAllMeshesForShadowVolumes() const { return mPrepAllMeshesForShadowVolumes; }
    Real getBoundsPaddingFactor() const { return mBoundsPaddingFactor; }
    void setBoundsPaddingFactor(Real paddingFactor) { mBoundsPaddingFactor = paddingFactor; }
    /// The listener handed to the mesh file reader (not owned; may be null).
    void setListener(MeshSerializerListener* listener) { mListener = listener; }
    MeshSerializerListener* getListener() const { return mListener; }

    /// Also forgets every build parameter.
    void removeAll() override;

    /// Builds a prefab or a plane from its remembered parameters.
    void loadResource(Resource* res) override;

    static MeshManager& getSingleton();
    static MeshManager* getSingletonPtr();

protected:
    /// What a code-built mesh is rebuilt from.
    struct MeshBuildParams {
        enum Type { MBT_PLANE, MBT_CURVED_ILLUSION_PLANE, MBT_CURVED_PLANE } type = MBT_PLANE;
        Plane plane;
        Real width = 0, height = 0, curvature = 0;
        int xsegments = 1, ysegments = 1, ySegmentsToKeep = -1;
        bool normals = true;
        unsigned short numTexCoordSets = 1;
        Real xTile = 1, yTile = 1;
        Vector3 upVector;
        Quaternion orientation;
        HardwareBuffer::Usage vertexBufferUsage = HardwareBuffer::USAGE_STATIC_WRITE_ONLY;
        HardwareBuffer::Usage indexBufferUsage = HardwareBuffer::USAGE_STATIC_WRITE_ONLY;
        bool vertexShadowBuffer = true, indexShadowBuffer = true;
    };
    /// Forgets the build parameters of a mesh that leaves the manager.
    void removeImpl(ResourcePtr& res) override;
    MeshPtr createBuiltMesh(const String& name, const String& groupName, const MeshBuildParams& params);
    void loadManualPlane(Mesh* mesh, const MeshBuildParams& params, const char* operation);
    Resource* createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                         ManualResourceLoader* loader, const NameValuePairList* createParams) override;

    bool mPrepAllMeshesForShadowVolumes = false;
    Real mBoundsPaddingFactor = 0.01f;
    MeshSerializerListener* mListener = nullptr;
    std::map<Resource*, MeshBuildParams> mMeshBuildParams;
};

template <> MeshManager* Singleton<MeshManager>::msSingleton;

} // namespace Zorv

#endif
