/*
 * Creates mesh resources by name and hands them out prepared or loaded. The prepare and load paths
 * both go through createOrRetrieve, which gives a new mesh its buffer policies, while createManual
 * makes a mesh that a loader object fills instead of a file. Parameters for meshes built in code
 * are held in mMeshBuildParams, keyed by the mesh's address, and removeImpl and removeAll erase
 * them along with the meshes.
 */
#include "ZorvMeshManager.h"

#include "ZorvException.h"
#include "ZorvResourceGroupManager.h"

namespace Zorv {

template <> MeshManager* Singleton<MeshManager>::msSingleton = nullptr;

MeshManager& MeshManager::getSingleton() { return Singleton<MeshManager>::getSingleton(); }
MeshManager* MeshManager::getSingletonPtr() { return msSingleton; }

MeshManager::MeshManager() {
    mLoadingOrder = 350.0f;
    mResourceType = "Mesh";
    ResourceGroupManager::getSingleton()._registerResourceManager(mResourceType, this);
}

MeshManager::~MeshManager() {
    // The meshes go first, while the manager is still registered for its resource type.
    removeAll();
    mMeshBuildParams.clear();
    ResourceGroupManager::getSingleton()._unregisterResourceManager(mResourceType);
}

ResourceManager::ResourceCreateOrRetrieveResult MeshManager::createOrRetrieve(
    const String& name, const String& group, bool isManual, ManualResourceLoader* loader,
    const NameValuePairList* params, HardwareBuffer::Usage vertexBufferUsage, HardwareBuffer::Usage indexBufferUsage,
    bool vertexBufferShadowed, bool indexBufferShadowed) {
    ResourceCreateOrRetrieveResult res = ResourceManager::createOrRetrieve(name, group, isManual, loader, params);
    // Policies are set on a newly created mesh only. A second request for the same name gets the
    // existing mesh back with the policies it already has, whatever usage or shadow flags are
    // passed this time.
    if (res.second) {
        Mesh* mesh = static_cast<Mesh*>(res.first.get());
        mesh->setVertexBufferPolicy(vertexBufferUsage, vertexBufferShadowed);
        mesh->setIndexBufferPolicy(indexBufferUsage, indexBufferShadowed);
    }
    return res;
}

MeshPtr MeshManager::prepare(const String& filename, const String& groupName, HardwareBuffer::Usage vertexBufferUsage,
                             HardwareBuffer::Usage indexBufferUsage, bool vertexBufferShadowed,
                             bool indexBufferShadowed) {
    MeshPtr mesh = createOrRetrieve(filename, groupName, false, nullptr, nullptr, vertexBufferUsage, indexBufferUsage,
                                    vertexBufferShadowed, indexBufferShadowed)
                       .first.staticCast<Mesh>();
    mesh->prepare();
    return mesh;
}

MeshPtr MeshManager::load(const String& filename, const String& groupName, HardwareBuffer::Usage vertexBufferUsage,
                          HardwareBuffer::Usage indexBufferUsage, bool vertexBufferShadowed, bool indexBufferShadowed) {
    MeshPtr mesh = createOrRetrieve(filename, groupName, false, nullptr, nullptr, vertexBufferUsage, indexBufferUsage,
                                    vertexBufferShadowed, indexBufferShadowed)
                       .first.staticCast<Mesh>();
    mesh->load();
    return mesh;
}

MeshPtr MeshManager::createManual(const String& name, const String& groupName, ManualResourceLoader* loader) {
    return create(name, groupName, true, loader).staticCast<Mesh>();
}

void MeshManager::removeImpl(ResourcePtr& res) {
    // The key is the mesh's address, so the entry must go before the mesh is released. A later
    // mesh allocated at the same address would otherwise find parameters that are not its own.
    mMeshBuildParams.erase(res.get());
    ResourceManager::removeImpl(res);
}

void MeshManager::removeAll() {
    mMeshBuildParams.clear();
    ResourceManager::removeAll();
}

Resource* MeshManager::createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                                  ManualResourceLoader* loader, const NameValuePairList*) {
    return new Mesh(this, name, handle, group, isManual, loader);
}

} // namespace Zorv
