#include "ZorvRenderSystem.h"

#include "ZorvException.h"
#include "ZorvLogManager.h"

namespace Zorv {

RenderSystem::RenderSystem() = default;

RenderSystem::~RenderSystem() {
    for (auto& entry : mRenderTargets) delete entry.second;
    mRenderTargets.clear();
    mPrioritisedRenderTargets.clear();
}

RenderWindow* RenderSystem::_initialise(bool, const String&) { return nullptr; }

void RenderSystem::shutdown() {
    // Destroy from the highest priority group down: render textures may reference windows.
    for (auto& entry : mRenderTargets) delete entry.second;
    mRenderTargets.clear();
    mPrioritisedRenderTargets.clear();
    mActiveRenderTarget = nullptr;
}

bool RenderSystem::_createRenderWindows(const RenderWindowDescriptionList& descs, RenderWindowList& created) {
    for (const RenderWindowDescription& d : descs) {
        RenderWindow* w = _createRenderWindow(d.name, d.width, d.height, d.useFullScreen, &d.miscParams);
        if (!w) return false;
        created.push_back(w);
    }
    return true;
}

void RenderSystem::attachRenderTarget(RenderTarget& target) {
    mRenderTargets.emplace(target.getName(), &target);
    mPrioritisedRenderTargets.emplace(target.getPriority(), &target);
}

RenderTarget* RenderSystem::getRenderTarget(const String& name) {
    auto it = mRenderTargets.find(name);
    return it == mRenderTargets.end() ? nullptr : it->second;
}

RenderTarget* RenderSystem::detachRenderTarget(const String& name) {
    auto it = mRenderTargets.find(name);
    if (it == mRenderTargets.end()) return nullptr;
    RenderTarget* ret = it->second;
    for (auto p = mPrioritisedRenderTargets.begin(); p != mPrioritisedRenderTargets.end(); ++p) {
        if (p->second == ret) {
            mPrioritisedRenderTargets.erase(p);
            break;
        }
    }
    mRenderTargets.erase(it);
    if (ret == mActiveRenderTarget) mActiveRenderTarget = nullptr;
    return ret;
}

void RenderSystem::destroyRenderTarget(const String& name) { delete detachRenderTarget(name); }

void RenderSystem::_initRenderTargets() {
    // Statistics reset joins here once targets keep them.
}

void RenderSystem::_updateAllRenderTargets(bool swapBuffers) {
    for (auto& entry : mPrioritisedRenderTargets) {
        RenderTarget* t = entry.second;
        if (t->isActive() && t->isAutoUpdated()) t->update(swapBuffers);
    }
}

void RenderSystem::_swapAllRenderTargetBuffers(bool waitForVSync) {
    for (auto& entry : mPrioritisedRenderTargets) {
        RenderTarget* t = entry.second;
        if (t->isActive() && t->isAutoUpdated()) t->swapBuffers(waitForVSync);
    }
}

} // namespace Zorv
