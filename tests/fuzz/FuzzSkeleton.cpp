// The skeleton file reader.
#include "ZorvFuzzSupport.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvSkeleton.h"
#include "ZorvSkeletonManager.h"
#include "ZorvSkeletonSerializer.h"

ZORV_FUZZ_TARGET(data, size) {
    ZorvFuzz::environment();
    Zorv::SkeletonManager& skeletons = Zorv::SkeletonManager::getSingleton();
    Zorv::ResourcePtr res = skeletons.create("fuzz.skeleton", Zorv::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
    // Removed however the import ends, so the next input starts from an empty manager.
    struct Remove {
        Zorv::ResourcePtr& r;
        ~Remove() { Zorv::SkeletonManager::getSingleton().remove(r); }
    } remove{res};
    Zorv::DataStreamPtr in = ZorvFuzz::stream(data, size, "fuzz.skeleton");
    Zorv::SkeletonSerializer().importSkeleton(in, static_cast<Zorv::Skeleton*>(res.get()));
}
