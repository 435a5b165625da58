/**
 * @file ZorvSkeletonManager.h
 * @brief The resource manager of skeletons (resource type "Skeleton").
 */
#ifndef ZORV_SKELETONMANAGER_H
#define ZORV_SKELETONMANAGER_H

#include "ZorvResourceManager.h"
#include "ZorvSingleton.h"

namespace Zorv {

/**
 * @brief Makes `Skeleton`s; they load on demand, when a mesh names them or a skeleton links them.
 * Made by Root; registers itself with the resource group manager.
 */
class ZORV_EXPORT SkeletonManager : public ResourceManager, public Singleton<SkeletonManager> {
public:
    SkeletonManager();
    ~SkeletonManager() override;

    static SkeletonManager& getSingleton();
    static SkeletonManager* getSingletonPtr();

protected:
    Resource* createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                         ManualResourceLoader* loader, const NameValuePairList* createParams) override;
};

template <> SkeletonManager* Singleton<SkeletonManager>::msSingleton;

} // namespace Zorv

#endif
