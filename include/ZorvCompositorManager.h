/**
 * @file ZorvCompositorManager.h
 * @brief The resource manager of compositors (resource type "Compositor").
 */
#ifndef ZORV_COMPOSITORMANAGER_H
#define ZORV_COMPOSITORMANAGER_H

#include "ZorvCompositor.h"
#include "ZorvResourceManager.h"
#include "ZorvSingleton.h"

namespace Zorv {

/**
 * @brief Makes `Compositor`s (from ".compositor" scripts, through the script compiler, or in code).
 * Made by Root; registers itself with the resource group manager (loading order 110).
 */
class ZORV_EXPORT CompositorManager : public ResourceManager, public Singleton<CompositorManager> {
public:
    CompositorManager();
    ~CompositorManager() override;

    static CompositorManager& getSingleton();
    static CompositorManager* getSingletonPtr();

    /// Creates the built-in "Zorv/Scene" compositor (a clear and the scene) unless it exists.
    void initialise();

    /// Hands the stream to the script compiler manager, which translates ".compositor" files.
    void parseScript(DataStreamPtr& stream, const String& groupName) override;

protected:
    Resource* createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                         ManualResourceLoader* loader, const NameValuePairList* createParams) override;
};

template <> CompositorManager* Singleton<CompositorManager>::msSingleton;

} // namespace Zorv

#endif
