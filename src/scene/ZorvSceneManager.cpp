#include "ZorvSceneManager.h"

namespace Zorv {

SceneManager::SceneManager(const String& instanceName) : mName(instanceName) {}

SceneManager::~SceneManager() {
    // Viewports may still look through this scene's cameras; tell the render system before
    // the cameras go.
    destroyAllCameras();
}

void SceneManager::clearScene() {
    // Cameras stay: viewports look through them across scene reloads.
    clearSceneNodes();
}

void SceneManager::_setDestinationRenderSystem(RenderSystem* sys) { mDestRenderSystem = sys; }

void SceneManager::_handleLodEvents() {
    // No level-of-detail listeners can be queued yet.
}

} // namespace Zorv
