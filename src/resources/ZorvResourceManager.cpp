/*
 * Keeps a registry of resources and creates, finds, loads, unloads and drops them through it. A
 * registered resource has an entry by handle in mResourcesByHandle and one by name, either in
 * mResources for groups in the global pool or in the group's own map inside mResourcesWithGroup.
 * Creation registers through addImpl(), and removal of a single resource goes through
 * removeImpl(), so the two kinds of entry stay in step and the group manager is told of the
 * change. Bulk operations walk the handle map. Resource pools are kept apart, as raw pointers that
 * the manager owns.
 */
#include "ZorvResourceManager.h"

#include <sstream>

#include "ZorvException.h"
#include "ZorvResourceGroupManager.h"
#include "resources/ZorvResourcesLog.h"

namespace Zorv {

ScriptLoader::~ScriptLoader() = default;

// ---------------------------------------------------------------------------------------------

ResourceManager::ResourcePool::ResourcePool(const String& name) : mName(name) {}

ResourceManager::ResourcePool::~ResourcePool() { clear(); }

// Adds at the front, where removeItem() also takes, so the item returned last is the first to be
// handed out again.
void ResourceManager::ResourcePool::addItem(const ResourcePtr& item) { mItems.push_front(item); }

// An empty pool gives a null pointer, so the result must be tested before use. A returned item no
// longer belongs to the pool and is not touched by clear().
ResourcePtr ResourceManager::ResourcePool::removeItem() {
    if (mItems.empty()) return ResourcePtr();
    ResourcePtr item = mItems.front();
    mItems.pop_front();
    return item;
}

// Releasing the pool's reference alone would leave a resource registered, so an item with a
// creator is also removed from that manager. Null items and items without a creator are simply
// released.
void ResourceManager::ResourcePool::clear() {
    for (ResourcePtr& item : mItems)
        if (item && item->getCreator()) item->getCreator()->remove(item);
    mItems.clear();
}

// ---------------------------------------------------------------------------------------------

ResourceManager::ResourceManager() = default;

// Pools go first: clearing one asks the creator of its items to remove them, and that creator may
// be this manager, whose maps must still be usable then.
ResourceManager::~ResourceManager() {
    destroyAllResourcePools();
    removeAll();
}

void ResourceManager::parseScript(DataStreamPtr&, const String&) {}

// The parameters are set before addImpl(), so a collision listener or the group manager sees a
// configured object. addImpl() reports a name clash it did not resolve by just returning, which is
// why isRegistered() is asked afterwards.
ResourcePtr ResourceManager::create(const String& name, const String& group, bool isManual,
                                    ManualResourceLoader* loader, const NameValuePairList* createParams) {
    ResourcePtr ret(createImpl(name, getNextHandle(), group, isManual, loader, createParams));
    if (createParams) ret->setParameterList(*createParams);
    addImpl(ret);
    if (isRegistered(ret)) {
        ResourceGroupManager::getSingleton()._notifyResourceCreated(ret);
    } else {
        // Callers rely on getting an object back, but one the manager does not know must not be
        // loaded, unloaded or removed with the group.
        resourcesLog("WARNING: " + mResourceType + " '" + name + "' in group '" + group +
                         "' was not registered: the name is already taken",
                     MESSAGE_NORMAL);
    }
    return ret;
}

// The flag in the result is true when create() ran. An existing resource comes back as it is: the
// loader, the manual flag and the parameters given here are then ignored.
ResourceManager::ResourceCreateOrRetrieveResult ResourceManager::createOrRetrieve(
    const String& name, const String& group, bool isManual, ManualResourceLoader* loader,
    const NameValuePairList* createParams) {
    ResourcePtr res = getByName(name, group);
    if (res) return ResourceCreateOrRetrieveResult(res, false);
    return ResourceCreateOrRetrieveResult(create(name, group, isManual, loader, createParams), true);
}

ResourcePtr ResourceManager::prepare(const String& name, const String& group, bool isManual,
                                     ManualResourceLoader* loader, const NameValuePairList* loadParams,
                                     bool backgroundThread) {
    ResourcePtr r = createOrRetrieve(name, group, isManual, loader, loadParams).first;
    r->prepare(backgroundThread);
    return r;
}

// loadParams reach the resource when this call creates it; one that was already known is loaded
// with the parameters it has.
ResourcePtr ResourceManager::load(const String& name, const String& group, bool isManual,
                                  ManualResourceLoader* loader, const NameValuePairList* loadParams,
                                  bool backgroundThread) {
    ResourcePtr r = createOrRetrieve(name, group, isManual, loader, loadParams).first;
    r->load(backgroundThread);
    return r;
}

// The handle alone is not enough: the entry must point to this very object.
bool ResourceManager::isRegistered(const ResourcePtr& res) const {
    auto it = mResourcesByHandle.find(res->getHandle());
    return it != mResourcesByHandle.end() && it->second.get() == res.get();
}

// The group's pool setting picks the name map. If the name is taken and there is no listener, or
// the listener answers false, the method returns with nothing registered and no exception.
void ResourceManager::addImpl(ResourcePtr& res) {
    ResourceGroupManager& rgm = ResourceGroupManager::getSingleton();
    const bool global = rgm.isResourceGroupInGlobalPool(res->getGroup());
    // Indexing mResourcesWithGroup creates the group's map on first use.
    ResourceMap& names = global ? mResources : mResourcesWithGroup[res->getGroup()];
    bool inserted = names.emplace(res->getName(), res).second;
    if (!inserted) {
        ResourceLoadingListener* listener = rgm.getLoadingListener();
        if (!listener || !listener->resourceCollision(res.get(), this)) return;
        // The listener may have renamed or removed the other resource: try once more.
        inserted = names.emplace(res->getName(), res).second;
        if (!inserted)
            ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "Resource with the name " + res->getName() + " already exists.",
                        "ResourceManager::add");
    }
    if (!mResourcesByHandle.emplace(res->getHandle(), res).second) {
        // Take the name back before throwing, or it would lead to a resource that has no handle
        // entry.
        names.erase(res->getName());
        std::ostringstream handle;
        handle << res->getHandle();
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "Resource with the handle " + handle.str() + " already exists.",
                    "ResourceManager::add");
    }
}

// Tries the global names first and the group's map second, without asking the group manager for
// the pool setting, so removal also works when that singleton no longer exists.
void ResourceManager::removeImpl(ResourcePtr& res) {
    // Only the registered object is erased: an unregistered duplicate shares the name but not the entry.
    auto eraseIfSame = [&res](ResourceMap& names) {
        auto it = names.find(res->getName());
        if (it != names.end() && it->second.get() == res.get()) {
            names.erase(it);
            return true;
        }
        return false;
    };
    if (!eraseIfSame(mResources)) {
        auto git = mResourcesWithGroup.find(res->getGroup());
        if (git != mResourcesWithGroup.end()) {
            eraseIfSame(git->second);
            // Drop the emptied map so that searches across groups need not visit it.
            if (git->second.empty()) mResourcesWithGroup.erase(git);
        }
    }
    auto hit = mResourcesByHandle.find(res->getHandle());
    // An object without its own handle entry was not registered, so no removal is announced for
    // it.
    if (hit == mResourcesByHandle.end() || hit->second.get() != res.get()) return;
    ResourcePtr keep = res; // the map entry may be the caller's reference
    mResourcesByHandle.erase(hit);
    if (ResourceGroupManager* rgm = ResourceGroupManager::getSingletonPtr()) rgm->_notifyResourceRemoved(keep);
}

void ResourceManager::setMemoryBudget(size_t bytes) {
    mMemoryBudget = bytes;
    checkUsage();
}

void ResourceManager::checkUsage() {}

void ResourceManager::unload(const String& name) {
    ResourcePtr res = getByName(name);
    if (res) res->unload();
}

void ResourceManager::unload(ResourceHandle handle) {
    ResourcePtr res = getByHandle(handle);
    if (res) res->unload();
}

// Entries stay in the maps, so names and handles still resolve after the unload. With
// reloadableOnly set, a resource whose isReloadable() is false is left alone.
void ResourceManager::unloadAll(bool reloadableOnly) {
    for (auto& entry : mResourcesByHandle)
        if (!reloadableOnly || entry.second->isReloadable()) entry.second->unload();
}

void ResourceManager::reloadAll(bool reloadableOnly) {
    for (auto& entry : mResourcesByHandle)
        if (!reloadableOnly || entry.second->isReloadable()) entry.second->reload();
}

// A use count equal to RESOURCE_SYSTEM_NUM_REFERENCE_COUNTS is taken to mean that nobody outside
// the resource system holds the resource. The loop works on a reference to the entry because a
// copied ResourcePtr would raise the count and make the comparison fail.
void ResourceManager::unloadUnreferencedResources(bool reloadableOnly) {
    for (auto& entry : mResourcesByHandle)
        if (entry.second.useCount() == ResourceGroupManager::RESOURCE_SYSTEM_NUM_REFERENCE_COUNTS &&
            (!reloadableOnly || entry.second->isReloadable()))
            entry.second->unload();
}

void ResourceManager::reloadUnreferencedResources(bool reloadableOnly) {
    for (auto& entry : mResourcesByHandle)
        if (entry.second.useCount() == ResourceGroupManager::RESOURCE_SYSTEM_NUM_REFERENCE_COUNTS &&
            (!reloadableOnly || entry.second->isReloadable()))
            entry.second->reload();
}

void ResourceManager::remove(ResourcePtr& res) {
    if (res) removeImpl(res);
}

// The local pointer keeps the resource alive until removeImpl() has finished with it.
void ResourceManager::remove(const String& name) {
    ResourcePtr res = getByName(name);
    if (res) removeImpl(res);
}

void ResourceManager::remove(ResourceHandle handle) {
    ResourcePtr res = getByHandle(handle);
    if (res) removeImpl(res);
}

// The group manager gets one notice for the whole manager instead of one per resource. The local
// maps release their references on return, so that notice comes before they let go of the
// resources.
void ResourceManager::removeAll() {
    // Move the maps out first: destroying a resource may call back into this manager.
    ResourceMap names;
    ResourceWithGroupMap groups;
    ResourceHandleMap handles;
    names.swap(mResources);
    groups.swap(mResourcesWithGroup);
    handles.swap(mResourcesByHandle);
    if (ResourceGroupManager* rgm = ResourceGroupManager::getSingletonPtr()) rgm->_notifyAllResourcesRemoved(this);
}

void ResourceManager::removeUnreferencedResources(bool reloadableOnly) {
    for (auto it = mResourcesByHandle.begin(); it != mResourcesByHandle.end();) {
        // removeImpl() erases the current entry, which invalidates its iterator, so the successor
        // is taken beforehand.
        auto next = std::next(it);
        if (it->second.useCount() == ResourceGroupManager::RESOURCE_SYSTEM_NUM_REFERENCE_COUNTS &&
            (!reloadableOnly || it->second->isReloadable())) {
            // Copied after the count was tested, since this copy adds a reference of its own.
            ResourcePtr res = it->second;
            removeImpl(res);
        }
        it = next;
    }
}

// A group with its own names is searched first, but a name missing there still falls back to
// mResources. The autodetect name widens the search to the group maps; if two groups hold the
// name, the one met first in map order wins. Nothing found gives a null pointer.
ResourcePtr ResourceManager::getByName(const String& name, const String& groupName) {
    ResourceGroupManager* rgm = ResourceGroupManager::getSingletonPtr();
    // Only a group that exists and keeps its own names is looked up in the group maps first.
    bool ownNames = false;
    if (rgm && rgm->resourceGroupExists(groupName)) ownNames = !rgm->isResourceGroupInGlobalPool(groupName);
    if (ownNames) {
        auto git = mResourcesWithGroup.find(groupName);
        if (git != mResourcesWithGroup.end()) {
            auto it = git->second.find(name);
            if (it != git->second.end()) return it->second;
        }
    }
    auto it = mResources.find(name);
    if (it != mResources.end()) return it->second;
    if (groupName == ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME) {
        for (auto& group : mResourcesWithGroup) {
            auto hit = group.second.find(name);
            if (hit != group.second.end()) return hit->second;
        }
    }
    return ResourcePtr();
}

ResourcePtr ResourceManager::getByHandle(ResourceHandle handle) {
    auto it = mResourcesByHandle.find(handle);
    return it == mResourcesByHandle.end() ? ResourcePtr() : it->second;
}

void ResourceManager::_notifyResourceTouched(Resource*) {}

void ResourceManager::_notifyResourceLoaded(Resource* res) { mMemoryUsage += res->getSize(); }

// Stops at zero because the size is unsigned and may differ from what was added on loading: with a
// usage of 100 and a size of 150 the result is 0, not a wrapped huge number.
void ResourceManager::_notifyResourceUnloaded(Resource* res) {
    const size_t size = res->getSize();
    mMemoryUsage = size > mMemoryUsage ? 0 : mMemoryUsage - size;
}

// Creates the pool on first request. The manager keeps ownership, so the pointer is valid until
// the pool is destroyed by name, by pointer or with the manager.
ResourceManager::ResourcePool* ResourceManager::getResourcePool(const String& name) {
    auto it = mResourcePoolMap.find(name);
    if (it != mResourcePoolMap.end()) return it->second;
    ResourcePool* pool = new ResourcePool(name);
    mResourcePoolMap[name] = pool;
    return pool;
}

// Works by name: the pool deleted is the one registered under that name.
void ResourceManager::destroyResourcePool(ResourcePool* pool) {
    if (pool) destroyResourcePool(pool->getName());
}

void ResourceManager::destroyResourcePool(const String& name) {
    auto it = mResourcePoolMap.find(name);
    if (it == mResourcePoolMap.end()) return;
    ResourcePool* pool = it->second;
    // Unlink before deleting, because the pool's destructor calls back into resource managers and
    // must not find a half-destroyed pool here.
    mResourcePoolMap.erase(it);
    delete pool;
}

// The map is emptied first for the same reason as in destroyResourcePool(): callbacks made while
// pools are deleted see no stale pointers.
void ResourceManager::destroyAllResourcePools() {
    std::map<String, ResourcePool*> pools;
    pools.swap(mResourcePoolMap);
    for (auto& entry : pools) delete entry.second;
}

} // namespace Zorv
