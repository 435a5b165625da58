/*
 * Creates Skeleton objects for the resource system and registers itself there under the type
 * "Skeleton". ResourceGroupManager must exist before this manager is constructed and until it is
 * destroyed, since both the constructor and the destructor call it.
 */
#include "ZorvSkeletonManager.h"

#include "ZorvResourceGroupManager.h"
#include "ZorvSkeleton.h"

namespace Zorv {

template <> SkeletonManager* Singleton<SkeletonManager>::msSingleton = nullptr;

SkeletonManager& SkeletonManager::getSingleton() { return Singleton<SkeletonManager>::getSingleton(); }
// May return null, which loadLinkedSkeletons checks before it resolves links.
SkeletonManager* SkeletonManager::getSingletonPtr() { return msSingleton; }

SkeletonManager::SkeletonManager() {
    mLoadingOrder = 300.0f;
    mResourceType = "Skeleton";
    ResourceGroupManager::getSingleton()._registerResourceManager(mResourceType, this);
}

SkeletonManager::~SkeletonManager() {
    removeAll();
    ResourceGroupManager::getSingleton()._unregisterResourceManager(mResourceType);
}

Resource* SkeletonManager::createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                                      ManualResourceLoader* loader, const NameValuePairList*) {
    return new Skeleton(this, name, handle, group, isManual, loader);
}

} // namespace Zorv
