/**
 * @file ZorvResourceGroupManager.h
 * @brief The singleton that knows where data lives (resource groups and their locations), opens files
 * by name, runs the script loaders and loads, unloads and clears groups.
 */
#ifndef ZORV_RESOURCEGROUPMANAGER_H
#define ZORV_RESOURCEGROUPMANAGER_H

#include "ZorvArchive.h"
#include "ZorvDataStream.h"
#include "ZorvIteratorWrappers.h"
#include "ZorvPrerequisites.h"
#include "ZorvResource.h"
#include "ZorvSingleton.h"

#include <ctime>
#include <list>
#include <map>
#include <vector>

namespace Zorv {

class ScriptLoader;

/**
 * @brief Told about the progress of group initialisation, preparation and loading.
 *
 * The prepare-side callbacks default to nothing; the others must be implemented.
 */
class ZORV_EXPORT ResourceGroupListener {
public:
    virtual ~ResourceGroupListener();
    virtual void resourceGroupScriptingStarted(const String& groupName, size_t scriptCount) = 0;
    /// Setting `skipThisScript` leaves the script unparsed (`scriptEnded` still follows).
    virtual void scriptStarted(const String& scriptName, bool& skipThisScript) = 0;
    virtual void scriptEnded(const String& scriptName, bool skipped) = 0;
    virtual void resourceGroupScriptingEnded(const String& groupName) = 0;
    virtual void resourceGroupPrepareStarted(const String& groupName, size_t resourceCount);
    virtual void resourcePrepareStarted(const ResourcePtr& resource);
    virtual void resourcePrepareEnded();
    virtual void worldGeometryPrepareStageStarted(const String& description);
    virtual void worldGeometryPrepareStageEnded();
    virtual void resourceGroupPrepareEnded(const String& groupName);
    virtual void resourceGroupLoadStarted(const String& groupName, size_t resourceCount) = 0;
    virtual void resourceLoadStarted(const ResourcePtr& resource) = 0;
    virtual void resourceLoadEnded() = 0;
    virtual void worldGeometryStageStarted(const String& description) = 0;
    virtual void worldGeometryStageEnded() = 0;
    virtual void resourceGroupLoadEnded(const String& groupName) = 0;
};

/// Lets the application supply or replace streams and settle name clashes.
class ZORV_EXPORT ResourceLoadingListener {
public:
    virtual ~ResourceLoadingListener();
    /// A stream to use instead of searching the group, or null to search as usual.
    virtual DataStreamPtr resourceStreamRequested(const String& name, const String& group, Resource* resource) = 0;
    /// Sees (and may replace) every stream the group manager opened.
    virtual void resourceStreamOpened(const String& name, const String& group, Resource* resource,
                                      DataStreamPtr& dataStream) = 0;
    /// Called when a new resource's name is taken; true when the clash has been resolved.
    virtual bool resourceCollision(Resource* resource, ResourceManager* resourceManager) = 0;
};

/**
 * @brief Groups of resources: where their files live, which resources they hold, and their state.
 *
 * Create it before any resource manager (managers register with it) and after the `ArchiveManager`.
 * The groups "General", "Internal" and "Autodetect" always exist at first. Groups outside the
 * "global pool" give resource names their own name space.
 *
 * Each group indexes the files of its locations by name (a later location wins) and, for archives
 * that are not case-sensitive, by lower-cased name pointing to the real name, so "texture.png" finds
 * "Texture.PNG" even on a case-sensitive file system.
 *
 * Operations that name a missing group throw `ItemIdentityException`.
 */
class ZORV_EXPORT ResourceGroupManager : public Singleton<ResourceGroupManager> {
public:
    static const String DEFAULT_RESOURCE_GROUP_NAME;
    static const String INTERNAL_RESOURCE_GROUP_NAME;
    static const String AUTODETECT_RESOURCE_GROUP_NAME;
    /// References of a resource held only by the resource system (name map, handle map, load list).
    static const size_t RESOURCE_SYSTEM_NUM_REFERENCE_COUNTS = 3;

    /// A resource to create when its group is initialised.
    struct ResourceDeclaration {
        String resourceName;
        String resourceType;
        ManualResourceLoader* loader;
        NameValuePairList parameters;
    };
    typedef std::list<ResourceDeclaration> ResourceDeclarationList;

    /// One place a group reads files from.
    struct ResourceLocation {
        /// Owned by the `ArchiveManager`.
        Archive* archive;
        bool recursive;
    };
    typedef std::list<ResourceLocation*> LocationList;

    typedef std::map<String, ResourceManager*> ResourceManagerMap;
    typedef MapIterator<ResourceManagerMap> ResourceManagerIterator;

    ResourceGroupManager();
    /// Deletes the groups; never throws and never touches an archive.
    ~ResourceGroupManager();

    /// Throws `ItemIdentityException` when the group exists.
    void createResourceGroup(const String& name, bool inGlobalPool = true);
    /// Parses the group's scripts and creates its declared resources, once.
    void initialiseResourceGroup(const String& name);
    /// Initialises every uninitialised group, in name order.
    void initialiseAllResourceGroups();
    /// Prepares the group's resources (and world geometry) without changing its status.
    void prepareResourceGroup(const String& name, bool prepareMainResources = true,
                              bool prepareWorldGeometry = true);
    /// Loads the group's resources in ascending loading order of their managers.
    void loadResourceGroup(const String& name, bool loadMainResources = true, bool loadWorldGeometry = true);
    void unloadResourceGroup(const String& name, bool reloadableOnly = true);
    void unloadUnreferencedResourcesInGroup(const String& name, bool reloadableOnly = true);
    /// Removes the group's resources from their managers; locations and declarations stay.
    void clearResourceGroup(const String& name);
    /// Unloads and clears the group, then deletes it and its location records.
    void destroyResourceGroup(const String& name);
    bool isResourceGroupInitialised(const String& name);
    bool isResourceGroupLoaded(const String& name);
    bool resourceGroupExists(const String& name);

    /**
     * @brief Adds an archive to a group (created in the global pool when missing) and indexes its files.
     * @param name the archive's path; @param locType the archive type ("FileSystem", "Zip")
     */
    void addResourceLocation(const String& name, const String& locType,
                             const String& resGroup = DEFAULT_RESOURCE_GROUP_NAME, bool recursive = false);
    void removeResourceLocation(const String& name, const String& resGroup = DEFAULT_RESOURCE_GROUP_NAME);
    bool resourceLocationExists(const String& name, const String& resGroup = DEFAULT_RESOURCE_GROUP_NAME);

    void declareResource(const String& name, const String& resourceType,
                         const String& groupName = DEFAULT_RESOURCE_GROUP_NAME,
                         const NameValuePairList& loadParameters = NameValuePairList());
    void declareResource(const String& name, const String& resourceType, const String& groupName,
                         ManualResourceLoader* loader,
                         const NameValuePairList& loadParameters = NameValuePairList());
    void undeclareResource(const String& name, const String& groupName);

    /**
     * @brief Opens a file of a group: the loading listener first, then the indexes, then each location.
     *
     * When not found and `searchGroupsIfNotFound`, the other groups are searched and
     * `resourceBeingLoaded` (if any) moves to the group that has the file. Throws
     * `FileNotFoundException` when no group has it. The stream is null when the archive that has the
     * file cannot open it.
     */
    DataStreamPtr openResource(const String& resourceName, const String& groupName = DEFAULT_RESOURCE_GROUP_NAME,
                               bool searchGroupsIfNotFound = true, Resource* resourceBeingLoaded = nullptr);
    /// Opens every file of the group's locations that matches the pattern, in location order.
    DataStreamListPtr openResources(const String& pattern, const String& groupName = DEFAULT_RESOURCE_GROUP_NAME);

    StringVectorPtr listResourceNames(const String& groupName, bool dirs = false);
    FileInfoListPtr listResourceFileInfo(const String& groupName, bool dirs = false);
    StringVectorPtr findResourceNames(const String& groupName, const String& pattern, bool dirs = false);
    FileInfoListPtr findResourceFileInfo(const String& groupName, const String& pattern, bool dirs = false);
    bool resourceExists(const String& group, const String& filename);
    bool resourceExistsInAnyGroup(const String& filename);
    /// The first group (in name order) that has the file; throws `ItemIdentityException` when none.
    const String& findGroupContainingResource(const String& filename);
    /// The archive's modification time of the file; 0 when no location has it.
    time_t resourceModifiedTime(const String& group, const String& filename);
    /// The names of the group's location archives, in order.
    StringVectorPtr listResourceLocations(const String& groupName);
    /// The names of the group's location archives that match a "*" pattern (without case).
    StringVectorPtr findResourceLocation(const String& groupName, const String& pattern);

    /**
     * @brief Creates a file in the first writeable location (whose archive name matches
     * `locationPattern` when given) and returns a writeable stream.
     */
    DataStreamPtr createResource(const String& filename, const String& groupName = DEFAULT_RESOURCE_GROUP_NAME,
                                 bool overwrite = false, const String& locationPattern = String());
    void deleteResource(const String& filename, const String& groupName = DEFAULT_RESOURCE_GROUP_NAME,
                        const String& locationPattern = String());
    void deleteMatchingResources(const String& filePattern, const String& groupName = DEFAULT_RESOURCE_GROUP_NAME,
                                 const String& locationPattern = String());

    /// Listeners are not owned.
    void addResourceGroupListener(ResourceGroupListener* l);
    void removeResourceGroupListener(ResourceGroupListener* l);
    void setLoadingListener(ResourceLoadingListener* listener) { mLoadingListener = listener; }
    ResourceLoadingListener* getLoadingListener() { return mLoadingListener; }

    void setWorldResourceGroupName(const String& groupName) { mWorldGroupName = groupName; }
    const String& getWorldResourceGroupName() const { return mWorldGroupName; }
    /// Stores the world geometry description and the scene manager that loads it with the group.
    void linkWorldGeometryToResourceGroup(const String& group, const String& worldGeometry,
                                          SceneManager* sceneManager);
    void unlinkWorldGeometryFromResourceGroup(const String& group);

    bool isResourceGroupInGlobalPool(const String& name);
    /// The names of all groups, in name order.
    StringVector getResourceGroups();
    const LocationList& getResourceLocationList(const String& groupName);
    const ResourceDeclarationList& getResourceDeclarationList(const String& groupName);

    /// Calls `removeAll` on every registered resource manager.
    void shutdownAll();

    void _registerResourceManager(const String& resourceType, ResourceManager* rm);
    void _unregisterResourceManager(const String& resourceType);
    ResourceManagerIterator getResourceManagerIterator() {
        return ResourceManagerIterator(mResourceManagerMap.begin(), mResourceManagerMap.end());
    }
    /// Inserted at its loading order, after loaders of equal order.
    void _registerScriptLoader(ScriptLoader* su);
    void _unregisterScriptLoader(ScriptLoader* su);
    /// The first loader whose patterns include `pattern`, or null.
    ScriptLoader* _findScriptLoader(const String& pattern);
    /// Throws `ItemIdentityException` when no manager has that type.
    ResourceManager* _getResourceManager(const String& resourceType);

    /// Files a new resource in its group's load list.
    void _notifyResourceCreated(ResourcePtr& res);
    /// Takes a resource out of its group's load list.
    void _notifyResourceRemoved(ResourcePtr& res);
    /// Moves a resource from the old group's load list to its new group's.
    void _notifyResourceGroupChanged(const String& oldGroup, Resource* res);
    /// Drops every resource of that manager from every load list.
    void _notifyAllResourcesRemoved(ResourceManager* manager);
    /// Forgets every location and index entry of an archive that is about to be destroyed.
    void _notifyArchiveDestroyed(Archive* archive);

    /// Called by the scene manager while it loads world geometry; forwarded to the listeners.
    void _notifyWorldGeometryStageStarted(const String& description);
    void _notifyWorldGeometryStageEnded();
    void _notifyWorldGeometryPrepareStageStarted(const String& description);
    void _notifyWorldGeometryPrepareStageEnded();

    static ResourceGroupManager& getSingleton();
    static ResourceGroupManager* getSingletonPtr();

protected:
    enum GroupStatus { GS_UNINITIALISED = 0, GS_INITIALISING = 1, GS_INITIALISED = 2, GS_LOADED = 4 };

    /// Where an indexed file lives; the real name matters for lower-cased look-ups.
    struct IndexEntry {
        Archive* archive;
        String realName;
    };
    typedef std::map<String, Archive*> ResourceLocationIndex;
    typedef std::map<String, IndexEntry> ResourceLocationNoCaseIndex;
    typedef std::vector<ResourcePtr> LoadUnloadResourceList;
    typedef std::map<Real, LoadUnloadResourceList*> LoadResourceOrderMap;

    struct ResourceGroup {
        String name;
        GroupStatus groupStatus = GS_UNINITIALISED;
        LocationList locationList;
        ResourceLocationIndex resourceIndexCaseSensitive;
        ResourceLocationNoCaseIndex resourceIndexCaseInsensitive;
        ResourceDeclarationList resourceDeclarations;
        LoadResourceOrderMap loadResourceOrderMap;
        String worldGeometry;
        SceneManager* worldGeometrySceneManager = nullptr;
        bool inGlobalPool = true;

        void addToIndex(const String& filename, Archive* arch);
        void removeFromIndex(const String& filename, Archive* arch);
        void removeFromIndex(Archive* arch);
        /// The archive that has the file and the name to open it by; false when none.
        bool locate(const String& filename, Archive*& arch, String& realName) const;
    };
    typedef std::map<String, ResourceGroup*> ResourceGroupMap;
    typedef std::vector<ResourceGroupListener*> ResourceGroupListenerList;
    typedef std::multimap<Real, ScriptLoader*> ScriptLoaderOrderMap;

    ResourceGroup* getResourceGroup(const String& name);
    ResourceGroup* findGroupWithResource(const String& filename);
    bool resourceExists(ResourceGroup* group, const String& filename);
    void initialiseGroup(ResourceGroup* grp);
    /// The one loop behind `prepareResourceGroup` (load false) and `loadResourceGroup` (load true).
    void prepareOrLoadGroup(const String& name, bool load, bool mainResources, bool worldGeometry);
    void parseResourceGroupScripts(ResourceGroup* grp);
    void createDeclaredResources(ResourceGroup* grp);
    void addCreatedResource(ResourcePtr& res, ResourceGroup& group);
    /// Removes every resource of the group's load lists from its manager and empties the lists.
    void dropGroupContents(ResourceGroup* grp);
    void deleteGroup(ResourceGroup* grp);
    ResourceGroup* requireGroup(const String& name, const char* source, bool locateWording);

    // Hooks for world geometry. The scene manager does not offer world geometry yet: these count
    // nothing and load nothing until `SceneManager` grows estimateWorldGeometry, setWorldGeometry and
    // prepareWorldGeometry, which they are to call.
    size_t worldGeometryEstimateHook(ResourceGroup* grp);
    void worldGeometryLoadHook(ResourceGroup* grp);
    void worldGeometryPrepareHook(ResourceGroup* grp);

    void fireResourceGroupScriptingStarted(const String& groupName, size_t scriptCount);
    void fireScriptStarted(const String& scriptName, bool& skipScript);
    void fireScriptEnded(const String& scriptName, bool skipped);
    void fireResourceGroupScriptingEnded(const String& groupName);
    void fireResourceGroupLoadStarted(const String& groupName, size_t resourceCount);
    void fireResourceLoadStarted(const ResourcePtr& resource);
    void fireResourceLoadEnded();
    void fireResourceGroupLoadEnded(const String& groupName);
    void fireResourceGroupPrepareStarted(const String& groupName, size_t resourceCount);
    void fireResourcePrepareStarted(const ResourcePtr& resource);
    void fireResourcePrepareEnded();
    void fireResourceGroupPrepareEnded(const String& groupName);

    ResourceManagerMap mResourceManagerMap;
    ScriptLoaderOrderMap mScriptLoaderOrderMap;
    ResourceGroupListenerList mResourceGroupListenerList;
    ResourceLoadingListener* mLoadingListener = nullptr;
    ResourceGroupMap mResourceGroupMap;
    String mWorldGroupName;
    /// The group an initialise, prepare, load, unload or clear operation is working on.
    ResourceGroup* mCurrentGroup = nullptr;
};

template <> ResourceGroupManager* Singleton<ResourceGroupManager>::msSingleton;

} // namespace Zorv

#endif
