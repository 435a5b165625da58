/**
 * @file ZorvResourceManager.h
 * @brief The base of every manager of one resource type: creation, retrieval by name and handle,
 * loading and unloading in bulk, memory accounting and resource pools.
 */
#ifndef ZORV_RESOURCEMANAGER_H
#define ZORV_RESOURCEMANAGER_H

#include "ZorvIteratorWrappers.h"
#include "ZorvPrerequisites.h"
#include "ZorvResource.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvScriptLoader.h"

#include <list>
#include <map>
#include <unordered_map>

namespace Zorv {

/**
 * @brief Owns the resources of one type.
 *
 * A concrete manager sets `mResourceType` (and, when it parses scripts, `mScriptPatterns` and
 * `mLoadingOrder`), registers itself in its constructor with
 * `ResourceGroupManager::_registerResourceManager` (and `_registerScriptLoader` when it parses
 * scripts), and in its destructor calls `removeAll()` and unregisters. The resource group manager
 * must exist first.
 *
 * Resource names are unique per group for groups outside the global pool, and in the manager's
 * global name space otherwise. A resource held only by its manager and its group has exactly
 * `ResourceGroupManager::RESOURCE_SYSTEM_NUM_REFERENCE_COUNTS` references: it is "unreferenced".
 */
class ZORV_EXPORT ResourceManager : public ScriptLoader {
public:
    typedef std::pair<ResourcePtr, bool> ResourceCreateOrRetrieveResult;
    typedef std::unordered_map<String, ResourcePtr> ResourceMap;
    typedef std::unordered_map<String, ResourceMap> ResourceWithGroupMap;
    typedef std::map<ResourceHandle, ResourcePtr> ResourceHandleMap;
    typedef MapIterator<ResourceHandleMap> ResourceMapIterator;

    /// A named list of resources kept for reuse.
    class ZORV_EXPORT ResourcePool {
    public:
        explicit ResourcePool(const String& name);
        ~ResourcePool();
        const String& getName() const { return mName; }
        void addItem(const ResourcePtr& item);
        /// Takes the most recently added item out; null when the pool is empty.
        ResourcePtr removeItem();
        size_t size() const { return mItems.size(); }
        /// Removes every item from its manager and empties the pool.
        void clear();

    private:
        String mName;
        std::list<ResourcePtr> mItems;
    };

    ResourceManager();
    ~ResourceManager() override;
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    const StringVector& getScriptPatterns() const override { return mScriptPatterns; }
    /// Managers that parse scripts override this; the base reads nothing.
    void parseScript(DataStreamPtr& stream, const String& groupName) override;
    Real getLoadingOrder() const override { return mLoadingOrder; }

    /**
     * @brief Makes a new resource and files it in its group.
     *
     * A name already taken (in the resource's name space) is offered to the loading listener's
     * `resourceCollision`; when nothing resolves it, the new object is still returned but is not
     * registered: `getByName` keeps finding the first one, and a warning is logged.
     * Throws `ItemIdentityException` when the group does not exist.
     */
    virtual ResourcePtr create(const String& name, const String& group, bool isManual = false,
                               ManualResourceLoader* loader = nullptr,
                               const NameValuePairList* createParams = nullptr);
    /// The existing resource of that name (second false), or a new one (second true).
    virtual ResourceCreateOrRetrieveResult createOrRetrieve(const String& name, const String& group,
                                                            bool isManual = false,
                                                            ManualResourceLoader* loader = nullptr,
                                                            const NameValuePairList* createParams = nullptr);

    /// Stores the budget and checks usage; the base manager does not act on the budget.
    virtual void setMemoryBudget(size_t bytes);
    virtual size_t getMemoryBudget() const { return mMemoryBudget; }
    /// The sum of the sizes of the loaded resources.
    virtual size_t getMemoryUsage() const { return mMemoryUsage; }

    virtual void unload(const String& name);
    virtual void unload(ResourceHandle handle);
    virtual void unloadAll(bool reloadableOnly = true);
    virtual void reloadAll(bool reloadableOnly = true);
    /// Unloads resources nobody outside the resource system holds.
    virtual void unloadUnreferencedResources(bool reloadableOnly = true);
    virtual void reloadUnreferencedResources(bool reloadableOnly = true);

    /// Forgets a resource; it lives on while other pointers hold it.
    virtual void remove(ResourcePtr& r);
    virtual void remove(const String& name);
    virtual void remove(ResourceHandle handle);
    virtual void removeAll();
    virtual void removeUnreferencedResources(bool reloadableOnly = true);

    /**
     * @brief Finds a resource by name.
     *
     * Looks in the group's own names (groups outside the global pool), then in the global names,
     * then, for "Autodetect", in every group. Null when not found.
     */
    virtual ResourcePtr getByName(const String& name,
                                  const String& groupName = ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME);
    virtual ResourcePtr getByHandle(ResourceHandle handle);
    virtual bool resourceExists(const String& name) { return !getByName(name).isNull(); }
    virtual bool resourceExists(ResourceHandle handle) { return !getByHandle(handle).isNull(); }

    /// Usage hook called by `Resource::touch`; the base does nothing.
    virtual void _notifyResourceTouched(Resource* res);
    virtual void _notifyResourceLoaded(Resource* res);
    virtual void _notifyResourceUnloaded(Resource* res);

    /// `createOrRetrieve` then `prepare`.
    virtual ResourcePtr prepare(const String& name, const String& group, bool isManual = false,
                                ManualResourceLoader* loader = nullptr,
                                const NameValuePairList* loadParams = nullptr, bool backgroundThread = false);
    /// `createOrRetrieve` then `load`.
    virtual ResourcePtr load(const String& name, const String& group, bool isManual = false,
                             ManualResourceLoader* loader = nullptr, const NameValuePairList* loadParams = nullptr,
                             bool backgroundThread = false);

    /// Whether resources log their loading; default true.
    virtual void setVerbose(bool v) { mVerbose = v; }
    virtual bool getVerbose() { return mVerbose; }

    /// The pool of that name, created when missing.
    ResourcePool* getResourcePool(const String& name);
    void destroyResourcePool(ResourcePool* pool);
    void destroyResourcePool(const String& name);
    void destroyAllResourcePools();

    /// The type name this manager registers under.
    const String& getResourceType() const { return mResourceType; }
    /// Walks every resource by handle.
    ResourceMapIterator getResourceIterator() {
        return ResourceMapIterator(mResourcesByHandle.begin(), mResourcesByHandle.end());
    }

protected:
    ResourceHandle getNextHandle() { return mNextHandle++; }
    /// Makes the concrete resource.
    virtual Resource* createImpl(const String& name, ResourceHandle handle, const String& group, bool isManual,
                                 ManualResourceLoader* loader, const NameValuePairList* createParams) = 0;
    /// Registers the resource by name and handle.
    virtual void addImpl(ResourcePtr& res);
    /// Unregisters the resource and takes it out of its group's load list.
    virtual void removeImpl(ResourcePtr& res);
    /// Reacts to the memory budget; the base does nothing.
    virtual void checkUsage();

    /// Whether `res` is the object registered under its handle.
    bool isRegistered(const ResourcePtr& res) const;

    ResourceHandleMap mResourcesByHandle;
    ResourceMap mResources;
    ResourceWithGroupMap mResourcesWithGroup;
    ResourceHandle mNextHandle = 1;
    size_t mMemoryBudget = 0xFFFFFFFF;
    size_t mMemoryUsage = 0;
    bool mVerbose = true;
    StringVector mScriptPatterns;
    Real mLoadingOrder = 0;
    String mResourceType;
    std::map<String, ResourcePool*> mResourcePoolMap;
};

} // namespace Zorv

#endif
