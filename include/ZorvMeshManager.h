/**
 * @file ZorvMeshManager.h
 * @brief The resource manager of meshes.
 */
#ifndef ZORV_MESHMANAGER_H
#define ZORV_MESHMANAGER_H

#include "ZorvHardwareBuffer.h"
#include "ZorvMesh.h"
#include "ZorvPrerequisites.h"
#include "ZorvResourceManager.h"
#include "ZorvSingleton.h"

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

    void setPrepareAllMeshesForShadowVolumes(bool enable) { mPrepAllMeshesForShadowVolumes = enable; }
    bool getPrepareAllMeshesForShadowVolumes() const { return mPrepAllMeshesForShadowVolumes; }
    Real getBoundsPaddingFactor() const { return mBoundsPaddingFactor; }
    void setBoundsPaddingFactor(Real paddingFactor) { mBoundsPaddingFactor = paddingFactor; }
    /// The listener handed to the mesh file reader (not owned; may be null).
    void setListener(MeshSerializerListener* listener) { mListener = listener; }
    MeshSerializerListener* getListener() const { return mListener; }

    /// Builds a prefab mesh; other meshes have no build parameters here.
    void loadResource(Resource* res) override;

    static MeshManager& getSingleton();
    static MeshManager* getSingletonPtr();

protected:
    Resource* createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                         ManualResourceLoader* loader, const NameValuePairList* createParams) override;

    bool mPrepAllMeshesForShadowVolumes = false;
    Real mBoundsPaddingFactor = 0.01f;
    MeshSerializerListener* mListener = nullptr;
};

template <> MeshManager* Singleton<MeshManager>::msSingleton;

} // namespace Zorv

#endif
