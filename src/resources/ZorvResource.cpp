/*
 * Runs a resource through its states: unloaded, prepared, loaded and back. The public calls check
 * mLoadingState, set an in-between state while the Impl hooks or the manual loader do the work,
 * and on an exception put a settled state back before passing it on. The manager is told of loads
 * and unloads, then the listeners are called. load runs prepareImpl itself when a non-manual
 * resource was not prepared.
 */
#include "ZorvResource.h"

#include <algorithm>

#include "ZorvException.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvResourceManager.h"
#include "resources/ZorvResourcesLog.h"

namespace Zorv {

ManualResourceLoader::~ManualResourceLoader() = default;
void ManualResourceLoader::prepareResource(Resource*) {}

Resource::Listener::~Listener() = default;
void Resource::Listener::backgroundLoadingComplete(Resource*) {}
void Resource::Listener::backgroundPreparingComplete(Resource*) {}
void Resource::Listener::loadingComplete(Resource*) {}
void Resource::Listener::preparingComplete(Resource*) {}
void Resource::Listener::unloadingComplete(Resource*) {}

Resource::Resource(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
                   bool isManual, ManualResourceLoader* loader)
    : mCreator(creator), mName(name), mGroup(group), mHandle(handle), mIsManual(isManual), mLoader(loader) {}

Resource::~Resource() = default;

void Resource::preLoadImpl() {}
void Resource::postLoadImpl() {}
void Resource::preUnloadImpl() {}
void Resource::postUnloadImpl() {}
void Resource::prepareImpl() {}
void Resource::unprepareImpl() {}

namespace {

// A missing loader is logged and not treated as an error, so the caller carries on and the
// resource still ends up prepared or loaded.
void warnNoManualLoader(ResourceManager* creator, const String& name) {
    resourcesLog("WARNING: " + (creator ? creator->getResourceType() : String()) + " instance '" + name +
                     "' was defined as manually loaded, but no manual loader was provided. This Resource "
                     "will be lost if it has to be reloaded.",
                 MESSAGE_TRIVIAL);
}

} // namespace

void Resource::prepare(bool backgroundThread) {
    const LoadingState old = mLoadingState;
    if (old != LS_UNLOADED && old != LS_PREPARING) return;
    if (old == LS_PREPARING) {
        // Everything runs on one thread, so the operation in progress is further up this very call
        // stack: waiting for it would never end. It has not produced a usable state yet.
        if (mLoadingState != LS_PREPARED && mLoadingState != LS_LOADED)
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Another thread failed in resource operation",
                        "Resource::prepare");
        return;
    }
    mLoadingState = LS_PREPARING;
    try {
        if (mIsManual) {
            if (mLoader) mLoader->prepareResource(this);
            else warnNoManualLoader(mCreator, mName);
        } else {
            // findGroupContainingResource throws when no group has the file, and the catch below
            // then returns the state to unloaded.
            if (mGroup == ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME)
                changeGroupOwnership(ResourceGroupManager::getSingleton().findGroupContainingResource(mName));
            prepareImpl();
        }
    } catch (...) {
        mLoadingState = LS_UNLOADED;
        throw;
    }
    mLoadingState = LS_PREPARED;
    if (!backgroundThread) _firePreparingComplete(false);
}

void Resource::load(bool backgroundThread) {
    // A resource marked for background loading ignores plain requests, including those from touch,
    // reload and loadResourceGroup; escalateLoading gets through by passing true.
    if (mIsBackgroundLoaded && !backgroundThread) return;
    const LoadingState old = mLoadingState;
    if (old == LS_LOADED || old == LS_UNLOADING) return;
    if (old == LS_LOADING || old == LS_PREPARING) {
        // See prepare: a re-entrant request cannot wait for itself.
        if (mLoadingState != LS_LOADED && mLoadingState != LS_PREPARED)
            ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS, "Another thread failed in resource operation",
                        "Resource::load");
        if (mLoadingState == LS_LOADED) return;
    }
    mLoadingState = LS_LOADING;
    try {
        if (mIsManual) {
            preLoadImpl();
            if (mLoader) mLoader->loadResource(this);
            else warnNoManualLoader(mCreator, mName);
        } else {
            // From LS_PREPARED this step has been done already, so prepareImpl is not run twice.
            if (old == LS_UNLOADED) prepareImpl();
            preLoadImpl();
            if (mGroup == ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME)
                changeGroupOwnership(ResourceGroupManager::getSingleton().findGroupContainingResource(mName));
            loadImpl();
        }
        postLoadImpl();
        mSize = calculateSize();
    } catch (...) {
        mLoadingState = LS_UNLOADED;
        throw;
    }
    // From here on a query sees a loaded resource, so the manager and the listeners are told after
    // this, with mSize already set.
    mLoadingState = LS_LOADED;
    _dirtyState();
    if (mCreator) mCreator->_notifyResourceLoaded(this);
    if (!backgroundThread) _fireLoadingComplete(false);
}

void Resource::reload() {
    if (mLoadingState == LS_LOADED) {
        unload();
        load(false);
    }
}

// A manual resource without a loader could not get its contents back, which is what reloadableOnly
// in the group manager asks about.
bool Resource::isReloadable() const { return !mIsManual || mLoader; }

void Resource::unload() {
    const LoadingState old = mLoadingState;
    if (old != LS_LOADED && old != LS_PREPARED) return;
    mLoadingState = LS_UNLOADING;
    try {
        if (old == LS_PREPARED) {
            unprepareImpl();
        } else {
            preUnloadImpl();
            unloadImpl();
            postUnloadImpl();
        }
    } catch (...) {
        // The data may be partly released, but it was not given up: keep the accounting as it was.
        mLoadingState = old;
        throw;
    }
    // A merely prepared resource was never reported as loaded, so its release is not reported
    // either.
    if (old == LS_LOADED && mCreator) mCreator->_notifyResourceUnloaded(this);
    mLoadingState = LS_UNLOADED;
    _fireUnloadingComplete();
}

void Resource::touch() {
    load(false);
    if (mCreator) mCreator->_notifyResourceTouched(this);
}

void Resource::escalateLoading() {
    // load(true) leaves out the listener call, so the completion is sent once, from here, with the
    // background callbacks included.
    load(true);
    _fireLoadingComplete(true);
}

void Resource::addListener(Listener* lis) {
    if (std::find(mListenerList.begin(), mListenerList.end(), lis) == mListenerList.end())
        mListenerList.push_back(lis);
}

void Resource::removeListener(Listener* lis) {
    mListenerList.erase(std::remove(mListenerList.begin(), mListenerList.end(), lis), mListenerList.end());
}

void Resource::changeGroupOwnership(const String& newGroup) {
    // Nothing is moved when the group stays the same. The new name must be set before the
    // notification, because the group manager reads the target from getGroup.
    if (mGroup == newGroup) return;
    const String oldGroup = mGroup;
    mGroup = newGroup;
    if (ResourceGroupManager* rgm = ResourceGroupManager::getSingletonPtr())
        rgm->_notifyResourceGroupChanged(oldGroup, this);
}

// The count goes up with each completed load, so someone who remembered an earlier value can tell
// that the contents changed.
void Resource::_dirtyState() { ++mStateCount; }

void Resource::_fireLoadingComplete(bool wasBackgroundLoaded) {
    // A background load triggers both callbacks on a listener, the background one first.
    for (Listener* l : listenersSnapshot()) {
        if (wasBackgroundLoaded) l->backgroundLoadingComplete(this);
        l->loadingComplete(this);
    }
}

void Resource::_firePreparingComplete(bool wasBackgroundLoaded) {
    for (Listener* l : listenersSnapshot()) {
        if (wasBackgroundLoaded) l->backgroundPreparingComplete(this);
        l->preparingComplete(this);
    }
}

void Resource::_fireUnloadingComplete() {
    for (Listener* l : listenersSnapshot()) l->unloadingComplete(this);
}

} // namespace Zorv
