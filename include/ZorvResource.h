/**
 * @file ZorvResource.h
 * @brief Anything loaded from data and owned by a resource manager, with its loading states,
 * listeners, and the loader interface of resources made by code.
 */
#ifndef ZORV_RESOURCE_H
#define ZORV_RESOURCE_H

#include "ZorvPrerequisites.h"
#include "ZorvSharedPtr.h"
#include "ZorvStringInterface.h"

#include <vector>

namespace Zorv {

class Resource;
class ResourceManager;

/// Unique within a resource manager; issued in creation order from 1.
typedef uint64 ResourceHandle;
typedef SharedPtr<Resource> ResourcePtr;

/**
 * @brief Loads a resource that has no file to read (a manual resource).
 *
 * Not owned by the resource; it must outlive every resource it serves.
 */
class ZORV_EXPORT ManualResourceLoader {
public:
    virtual ~ManualResourceLoader();
    /// Prepares the resource (the part that may run away from the main thread); default nothing.
    virtual void prepareResource(Resource* resource);
    /// Fills the resource.
    virtual void loadResource(Resource* resource) = 0;
};

/**
 * @brief Base of meshes, skeletons, materials, GPU programs, textures, fonts and compositors.
 *
 * A resource is created by its `ResourceManager` (through `createImpl`), lives in one resource group
 * and goes through the states unloaded → preparing → prepared → loading → loaded → unloading →
 * unloaded. A failure while preparing or loading leaves it unloaded; a failure while unloading leaves
 * it as it was. The operations are not re-entrant: a resource asked to prepare or load while it is
 * already doing so on the same call stack throws `InvalidParametersException`.
 */
class ZORV_EXPORT Resource : public StringInterface {
public:
    /// Told about loading events; all callbacks default to nothing.
    class ZORV_EXPORT Listener {
    public:
        virtual ~Listener();
        virtual void backgroundLoadingComplete(Resource* resource);
        virtual void backgroundPreparingComplete(Resource* resource);
        virtual void loadingComplete(Resource* resource);
        virtual void preparingComplete(Resource* resource);
        virtual void unloadingComplete(Resource* resource);
    };

    enum LoadingState {
        LS_UNLOADED = 0,
        LS_LOADING = 1,
        LS_LOADED = 2,
        LS_UNLOADING = 3,
        /// File data read, not yet turned into a usable resource.
        LS_PREPARED = 4,
        LS_PREPARING = 5
    };

    Resource(ResourceManager* creator, const String& name, ResourceHandle handle, const String& group,
             bool isManual = false, ManualResourceLoader* loader = nullptr);
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;
    ~Resource() override;

protected:
    virtual void preLoadImpl();
    virtual void postLoadImpl();
    virtual void preUnloadImpl();
    virtual void postUnloadImpl();
    /// Reads the file data; runs before `loadImpl` when loading starts from the unloaded state.
    virtual void prepareImpl();
    /// Releases what `prepareImpl` read, when a prepared resource is unloaded.
    virtual void unprepareImpl();
    virtual void loadImpl() = 0;
    virtual void unloadImpl() = 0;
    /// Bytes in memory once loaded.
    virtual size_t calculateSize() const = 0;

public:
    /**
     * @brief Reads the file data without making the resource usable yet.
     *
     * Only from the unloaded state. An "Autodetect" resource first moves to the group that holds
     * its file. Exceptions leave the resource unloaded and propagate.
     */
    virtual void prepare(bool backgroundThread = false);
    /**
     * @brief Makes the resource usable.
     *
     * Does nothing while marked background-loaded (unless `backgroundThread`), and nothing when loaded
     * or unloading. Exceptions leave the resource unloaded and propagate.
     */
    virtual void load(bool backgroundThread = false);
    /// `unload` then `load`, when loaded.
    virtual void reload();
    /// True unless manual without a loader (such a resource is lost when unloaded).
    virtual bool isReloadable() const;
    virtual bool isManuallyLoaded() const { return mIsManual; }
    /// From loaded or prepared back to unloaded.
    virtual void unload();
    /// Bytes in memory, as calculated after the last load.
    virtual size_t getSize() const { return mSize; }
    /// Loads if needed and tells the creator the resource was used.
    virtual void touch();
    virtual const String& getName() const { return mName; }
    virtual ResourceHandle getHandle() const { return mHandle; }
    virtual bool isPrepared() const { return mLoadingState == LS_PREPARED; }
    virtual bool isLoaded() const { return mLoadingState == LS_LOADED; }
    virtual bool isLoading() const { return mLoadingState == LS_LOADING; }
    virtual LoadingState getLoadingState() const { return mLoadingState; }
    virtual bool isBackgroundLoaded() const { return mIsBackgroundLoaded; }
    /// While set, `load(false)` does nothing: a background loader owns the loading.
    virtual void setBackgroundLoaded(bool bl) { mIsBackgroundLoaded = bl; }
    /// Loads now on this thread and reports it as a finished background load.
    virtual void escalateLoading();
    virtual void addListener(Listener* lis);
    virtual void removeListener(Listener* lis);
    virtual const String& getGroup() const { return mGroup; }
    /// Moves the resource to another group (and its load list).
    virtual void changeGroupOwnership(const String& newGroup);
    virtual ResourceManager* getCreator() { return mCreator; }
    /// The script or file that defined the resource, for messages.
    virtual const String& getOrigin() const { return mOrigin; }
    virtual void _notifyOrigin(const String& origin) { mOrigin = origin; }
    /// Grows on every load, so that dependants can notice a change.
    virtual size_t getStateCount() const { return mStateCount; }
    virtual void _dirtyState();
    virtual void _fireLoadingComplete(bool wasBackgroundLoaded);
    virtual void _firePreparingComplete(bool wasBackgroundLoaded);
    virtual void _fireUnloadingComplete();

protected:
    /// The listeners as they are now, so that a callback may add or remove listeners.
    std::vector<Listener*> listenersSnapshot() const { return mListenerList; }

    ResourceManager* mCreator;
    String mName;
    String mGroup;
    ResourceHandle mHandle;
    LoadingState mLoadingState = LS_UNLOADED;
    bool mIsBackgroundLoaded = false;
    size_t mSize = 0;
    bool mIsManual;
    String mOrigin;
    ManualResourceLoader* mLoader;
    size_t mStateCount = 0;
    std::vector<Listener*> mListenerList;
};

} // namespace Zorv

#endif
