#include "ZorvCompositorManager.h"

#include "ZorvCompositionPass.h"
#include "ZorvCompositionTargetPass.h"
#include "ZorvCompositionTechnique.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvScriptCompiler.h"

namespace Zorv {

template <> CompositorManager* Singleton<CompositorManager>::msSingleton = nullptr;

CompositorManager& CompositorManager::getSingleton() { return Singleton<CompositorManager>::getSingleton(); }
CompositorManager* CompositorManager::getSingletonPtr() { return msSingleton; }

CompositorManager::CompositorManager() {
    mLoadingOrder = 110.0f;
    mResourceType = "Compositor";
    // The script compiler manager already handles "*.compositor"; no patterns of our own.
    ResourceGroupManager::getSingleton()._registerResourceManager(mResourceType, this);
    // Chains need the plain scene from the start; nothing else would make it.
    initialise();
}

CompositorManager::~CompositorManager() {
    removeAll();
    ResourceGroupManager::getSingleton()._unregisterResourceManager(mResourceType);
}

Resource* CompositorManager::createImpl(const String& name, ResourceHandle handle, const String& group,
                                        bool isManual, ManualResourceLoader* loader, const NameValuePairList*) {
    return new Compositor(this, name, handle, group, isManual, loader);
}

void CompositorManager::parseScript(DataStreamPtr& stream, const String& groupName) {
    if (ScriptCompilerManager* scm = ScriptCompilerManager::getSingletonPtr()) scm->parseScript(stream, groupName);
}

void CompositorManager::initialise() {
    if (!getByName("Zorv/Scene", ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME).isNull()) return;
    CompositorPtr scene = create("Zorv/Scene", ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME).staticCast<Compositor>();
    CompositionTechnique* t = scene->createTechnique();
    CompositionTargetPass* out = t->getOutputTargetPass();
    out->setVisibilityMask(0xFFFFFFFF);
    out->createPass()->setType(CompositionPass::PT_CLEAR);
    CompositionPass* render = out->createPass();
    render->setType(CompositionPass::PT_RENDERSCENE);
    render->setFirstRenderQueue(0);
    render->setLastRenderQueue(95);
}

} // namespace Zorv
