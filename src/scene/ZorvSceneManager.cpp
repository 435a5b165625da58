#include "ZorvSceneManager.h"

#include "ZorvAutoParamDataSource.h"
#include "ZorvRenderQueue.h"
#include "ZorvRoot.h"

namespace Zorv {

SceneManager::SceneManager(const String& instanceName) : mName(instanceName) {
    if (Root* root = Root::getSingletonPtr()) mDestRenderSystem = root->getRenderSystem();
    mDefaultQueuedRenderableVisitor.targetSceneMgr = this;
    mActiveQueuedRenderableVisitor = &mDefaultQueuedRenderableVisitor;
    mTempXform.resize(256);
    mAutoParamDataSource = createAutoParamDataSource();
}

SceneManager::~SceneManager() {
    fireSceneManagerDestroyed();
    clearScene();
    // Viewports may still look through this scene's cameras; tell the render system before
    // the cameras go.
    destroyAllCameras();
    for (auto& entry : mMovableObjectCollectionMap) delete entry.second;
    mMovableObjectCollectionMap.clear();
    delete mAutoParamDataSource;
    mAutoParamDataSource = nullptr;
}

void SceneManager::clearScene() {
    clearSceneContents();
    destroyAllMovableObjects();
    // Cameras stay: viewports look through them across scene reloads.
    clearSceneNodes();
    if (mSceneGraph.renderQueue) mSceneGraph.renderQueue->clear(true);
}

void SceneManager::_setDestinationRenderSystem(RenderSystem* sys) { mDestRenderSystem = sys; }


} // namespace Zorv
