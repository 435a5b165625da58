// The mesh file reader, every version it accepts.
#include "ZorvFuzzSupport.h"
#include "ZorvMesh.h"
#include "ZorvMeshManager.h"
#include "ZorvMeshSerializer.h"
#include "ZorvResourceGroupManager.h"

ZORV_FUZZ_TARGET(data, size) {
    ZorvFuzz::environment();
    Zorv::MeshManager& meshes = Zorv::MeshManager::getSingleton();
    Zorv::ResourcePtr res =
        meshes.create("fuzz.mesh", Zorv::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    // Removed however the import ends, so the next input starts from an empty manager.
    struct Remove {
        Zorv::ResourcePtr& r;
        ~Remove() { Zorv::MeshManager::getSingleton().remove(r); }
    } remove{res};
    Zorv::DataStreamPtr in = ZorvFuzz::stream(data, size, "fuzz.mesh");
    Zorv::MeshSerializer serializer;
    serializer.importMesh(in, static_cast<Zorv::Mesh*>(res.get()));
}
