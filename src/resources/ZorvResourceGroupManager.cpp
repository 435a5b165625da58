/*
 * Keeps named groups of archives and resources, and finds, creates, loads, unloads and destroys
 * resources group by group. Adding a location indexes its file names, and locate() turns a
 * requested name into an archive plus the name stored there. Initialising a group parses its
 * scripts and then creates its declared resources; creation notifications file these in load lists
 * keyed by loading order, which loading walks forwards and unloading backwards. While such an
 * operation runs, mCurrentGroup marks the group it works on. Group listeners hear of the stages,
 * and an optional loading listener can supply streams or see those that were opened.
 */
#include "ZorvResourceGroupManager.h"

#include <algorithm>

#include "ZorvArchiveManager.h"
#include "ZorvException.h"
#include "ZorvResourceManager.h"
#include "ZorvScriptLoader.h"
#include "ZorvStringUtil.h"
#include "resources/ZorvResourcesLog.h"

namespace Zorv {

namespace {

// Makes a group the current one for the length of an operation, however the operation ends.
template <typename Group> class CurrentGroupScope {
public:
    CurrentGroupScope(Group*& current, Group* grp) : mCurrent(current) { mCurrent = grp; }
    // Resets to null, not to the group that was current before, so scopes are meant to follow one
    // another and not to nest. The reset also runs when an exception passes through, which is why
    // the operations below need no clean-up code for it.
    ~CurrentGroupScope() { mCurrent = nullptr; }
    // Not copyable: two scopes on the same pointer would each reset it, and the first to end would
    // clear the group while the other operation is still running.
    CurrentGroupScope(const CurrentGroupScope&) = delete;
    CurrentGroupScope& operator=(const CurrentGroupScope&) = delete;

private:
    // Refers to the manager's own pointer, so the scope must not outlive the manager.
    Group*& mCurrent;
};

} // namespace

template <> ResourceGroupManager* Singleton<ResourceGroupManager>::msSingleton = nullptr;

ResourceGroupManager& ResourceGroupManager::getSingleton() { return Singleton<ResourceGroupManager>::getSingleton(); }
ResourceGroupManager* ResourceGroupManager::getSingletonPtr() { return msSingleton; }

// These strings are built during static initialisation, and the constructor below uses them as
// group names. A manager constructed as a static object in another source file could therefore run
// before they exist.
const String ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME = "General";
const String ResourceGroupManager::INTERNAL_RESOURCE_GROUP_NAME = "Internal";
const String ResourceGroupManager::AUTODETECT_RESOURCE_GROUP_NAME = "Autodetect";
// The value stands with the declaration; this definition only gives the constant storage, which is
// needed where its address is taken or a reference is bound to it.
const size_t ResourceGroupManager::RESOURCE_SYSTEM_NUM_REFERENCE_COUNTS;

ResourceGroupListener::~ResourceGroupListener() = default;
// The prepare callbacks have empty bodies, so a listener that only follows scripts and loading
// need not deal with them.
void ResourceGroupListener::resourceGroupPrepareStarted(const String&, size_t) {}
void ResourceGroupListener::resourcePrepareStarted(const ResourcePtr&) {}
void ResourceGroupListener::resourcePrepareEnded() {}
void ResourceGroupListener::worldGeometryPrepareStageStarted(const String&) {}
void ResourceGroupListener::worldGeometryPrepareStageEnded() {}
void ResourceGroupListener::resourceGroupPrepareEnded(const String&) {}

ResourceLoadingListener::~ResourceLoadingListener() = default;

namespace {

// Works on a copy because toLowerCase changes its argument in place. Index entries and lookups
// must both go through this function, or the keys would not meet.
String lowerCase(const String& s) {
    String l = s;
    StringUtil::toLowerCase(l);
    return l;
}

const char* flag(bool b) { return b ? "1" : "0"; }

} // namespace

// --- ResourceGroup -----------------------------------------------------------------------------

void ResourceGroupManager::ResourceGroup::addToIndex(const String& filename, Archive* arch) {
    // A later location replaces an earlier entry of the same name.
    resourceIndexCaseSensitive[filename] = arch;
    // Only archives that ignore case get a lower-case entry, and it keeps the stored spelling for
    // opening. "Rock.PNG" is filed as "rock.png" with realName "Rock.PNG", so a request for
    // "ROCK.png" misses the first index, finds this entry and opens "Rock.PNG". For a
    // case-sensitive archive the same request finds nothing here.
    if (!arch->isCaseSensitive()) resourceIndexCaseInsensitive[lowerCase(filename)] = IndexEntry{arch, filename};
}

// Erases an entry only if it still points to this archive. If a later location has taken over the
// name, its entry must stay. An earlier location's file that was hidden by the erased entry is not
// indexed again; locate() still reaches it by asking the locations one by one.
void ResourceGroupManager::ResourceGroup::removeFromIndex(const String& filename, Archive* arch) {
    auto it = resourceIndexCaseSensitive.find(filename);
    if (it != resourceIndexCaseSensitive.end() && it->second == arch) resourceIndexCaseSensitive.erase(it);
    auto lit = resourceIndexCaseInsensitive.find(lowerCase(filename));
    if (lit != resourceIndexCaseInsensitive.end() && lit->second.archive == arch)
        resourceIndexCaseInsensitive.erase(lit);
}

// Drops what the archive has in both indexes. It compares pointers only and never calls the
// archive, so it can also be used while the archive is being destroyed.
void ResourceGroupManager::ResourceGroup::removeFromIndex(Archive* arch) {
    for (auto it = resourceIndexCaseSensitive.begin(); it != resourceIndexCaseSensitive.end();)
        it = it->second == arch ? resourceIndexCaseSensitive.erase(it) : std::next(it);
    for (auto it = resourceIndexCaseInsensitive.begin(); it != resourceIndexCaseInsensitive.end();)
        it = it->second.archive == arch ? resourceIndexCaseInsensitive.erase(it) : std::next(it);
}

// Tries three steps: the exact name, the lower-case name, then a direct question to each location.
// On failure it returns false and leaves both output arguments as they were, so callers must check
// the result before using them.
bool ResourceGroupManager::ResourceGroup::locate(const String& filename, Archive*& arch, String& realName) const {
    auto it = resourceIndexCaseSensitive.find(filename);
    if (it != resourceIndexCaseSensitive.end()) {
        arch = it->second;
        realName = filename;
        return true;
    }
    // An exact match has already had its chance, so a case-sensitive archive that holds precisely
    // this spelling wins over one that ignores case.
    auto lit = resourceIndexCaseInsensitive.find(lowerCase(filename));
    if (lit != resourceIndexCaseInsensitive.end()) {
        arch = lit->second.archive;
        realName = lit->second.realName;
        return true;
    }
    // Catches files that appeared after their location was indexed. Here the first location that
    // has the file wins, whereas in the index the last one added does. The result is not stored,
    // so such a name goes through this search on each request.
    for (ResourceLocation* loc : locationList) {
        if (loc->archive->exists(filename)) {
            arch = loc->archive;
            realName = filename;
            return true;
        }
    }
    return false;
}

// --- construction ------------------------------------------------------------------------------

ResourceGroupManager::ResourceGroupManager() : mWorldGroupName(DEFAULT_RESOURCE_GROUP_NAME) {
    // The three built-in groups exist from the start, and the default group is also the initial
    // world group.
    createResourceGroup(DEFAULT_RESOURCE_GROUP_NAME);
    createResourceGroup(INTERNAL_RESOURCE_GROUP_NAME);
    createResourceGroup(AUTODETECT_RESOURCE_GROUP_NAME);
}

ResourceGroupManager::~ResourceGroupManager() {
    // Archives may already be gone (the archive manager is destroyed first): deleting a group only
    // frees its own records. Dropping the last reference to a resource runs its destructor, which
    // must not be allowed to throw out of here.
    ResourceGroupMap groups;
    // Emptying the member map first means that a removal notification arriving while the groups
    // are deleted finds no group and returns at once, instead of changing a list that is being
    // freed.
    groups.swap(mResourceGroupMap);
    mCurrentGroup = nullptr;
    for (auto& entry : groups) {
        // The try block stands inside the loop so that an error in one group does not keep the
        // remaining groups from being deleted.
        try {
            deleteGroup(entry.second);
        } catch (const std::exception& e) {
            resourcesLog("ResourceGroupManager::~ResourceGroupManager: error while deleting group '" + entry.first +
                             "': " + e.what(),
                         MESSAGE_CRITICAL);
        } catch (...) {
        }
    }
}

// Frees the load lists, the location records and the group itself, but not the archives that the
// records point to. Deleting a load list releases its references to the resources without telling
// their managers; dropGroupContents() is the step that removes them there.
void ResourceGroupManager::deleteGroup(ResourceGroup* grp) {
    for (auto& entry : grp->loadResourceOrderMap) delete entry.second;
    grp->loadResourceOrderMap.clear();
    for (ResourceLocation* loc : grp->locationList) delete loc;
    grp->locationList.clear();
    delete grp;
}

ResourceGroupManager::ResourceGroup* ResourceGroupManager::getResourceGroup(const String& name) {
    auto it = mResourceGroupMap.find(name);
    return it == mResourceGroupMap.end() ? nullptr : it->second;
}

// Looks up a group and throws ERR_ITEM_NOT_FOUND if there is none, so callers can use the result
// without a null check. The last argument only chooses between two wordings of the message, and
// `source` is the method name given in the exception.
ResourceGroupManager::ResourceGroup* ResourceGroupManager::requireGroup(const String& name, const char* source,
                                                                        bool locateWording) {
    ResourceGroup* grp = getResourceGroup(name);
    if (!grp) {
        if (locateWording)
            ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Cannot locate a resource group called '" + name + "'", source);
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Cannot find a group named " + name, source);
    }
    return grp;
}

// --- groups ------------------------------------------------------------------------------------

void ResourceGroupManager::createResourceGroup(const String& name, bool inGlobalPool) {
    resourcesLog("Creating resource group " + name);
    // Checked before anything is allocated, so a duplicate name throws without leaving a stray
    // group or replacing the existing one.
    if (getResourceGroup(name))
        ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "Resource group with name '" + name + "' already exists!",
                    "ResourceGroupManager::createResourceGroup");
    ResourceGroup* grp = new ResourceGroup();
    grp->name = name;
    grp->inGlobalPool = inGlobalPool;
    mResourceGroupMap[name] = grp;
}

void ResourceGroupManager::initialiseResourceGroup(const String& name) {
    resourcesLog("Initialising resource group " + name);
    ResourceGroup* grp = requireGroup(name, "ResourceGroupManager::initialiseResourceGroup", false);
    // Does nothing for a group that is already initialised or loaded, and nothing for one that is
    // being initialised, so a script that asks for its own group does not start a second pass.
    if (grp->groupStatus == GS_UNINITIALISED) initialiseGroup(grp);
}

void ResourceGroupManager::initialiseAllResourceGroups() {
    // Collect first: a script may create further groups while we walk.
    std::vector<ResourceGroup*> pending;
    for (auto& entry : mResourceGroupMap)
        if (entry.second->groupStatus == GS_UNINITIALISED) pending.push_back(entry.second);
    // The status is tested again because a script of an earlier group may have initialised this
    // one in the meantime. Groups created during the walk are not in the list and stay
    // uninitialised until a later call.
    for (ResourceGroup* grp : pending)
        if (grp->groupStatus == GS_UNINITIALISED) initialiseGroup(grp);
}

// Runs one initialisation as all or nothing. It notes the length of each load list, parses
// scripts, creates declared resources, and on an exception removes whatever was added beyond the
// noted lengths before passing the exception on.
void ResourceGroupManager::initialiseGroup(ResourceGroup* grp) {
    // Remember what the load lists held, so that a failure can take back what this attempt created.
    std::map<Real, size_t> before;
    for (auto& entry : grp->loadResourceOrderMap) before[entry.first] = entry.second->size();

    grp->groupStatus = GS_INITIALISING;
    CurrentGroupScope<ResourceGroup> current(mCurrentGroup, grp);
    // Scripts come before declarations, so a script can still declare resources in this group and
    // have them created in the same pass.
    try {
        parseResourceGroupScripts(grp);
        createDeclaredResources(grp);
    } catch (...) {
        // A failed initialisation leaves the group as it found it, so that a corrected retry works.
        LoadUnloadResourceList created;
        // New resources are appended, so those of this attempt stand behind the old length. If the
        // list for one order held 3 before and holds 5 now, keep is 3 and the last 2 move to
        // `created`. A list that did not exist before has keep 0 and is emptied whole. The
        // std::min covers a list that became shorter during the attempt, where the old length
        // would point past its end.
        for (auto& entry : grp->loadResourceOrderMap) {
            LoadUnloadResourceList& list = *entry.second;
            auto b = before.find(entry.first);
            const size_t keep = b == before.end() ? 0 : std::min(b->second, list.size());
            created.insert(created.end(), list.begin() + static_cast<std::ptrdiff_t>(keep), list.end());
            list.resize(keep);
        }
        // Removal starts only after the lists have been cut, so the notifications it may cause
        // find nothing to erase and cannot disturb a list being walked. `created` keeps the
        // resources alive until the loop is done.
        for (ResourcePtr& res : created)
            if (res->getCreator()) res->getCreator()->remove(res);
        grp->groupStatus = GS_UNINITIALISED;
        throw;
    }
    grp->groupStatus = GS_INITIALISED;
}

// Works in two passes: the first collects the matching files of each loader, the second opens and
// parses them. Listeners can thus be given the total before the first script starts. Loaders take
// their turn by the loading order under which they were registered.
void ResourceGroupManager::parseResourceGroupScripts(ResourceGroup* grp) {
    resourcesLog("Parsing scripts for resource group " + grp->name);

    typedef std::vector<FileInfoListPtr> FileListList;
    typedef std::pair<ScriptLoader*, FileListList> LoaderFiles;
    std::vector<LoaderFiles> scriptLoaderFileList;
    size_t scriptCount = 0;
    for (auto& entry : mScriptLoaderOrderMap) {
        ScriptLoader* su = entry.second;
        FileListList fileListList;
        for (const String& pattern : su->getScriptPatterns()) {
            FileInfoListPtr fileList = findResourceFileInfo(grp->name, pattern);
            // Counts matches, not distinct files: a file that fits two patterns of a loader is
            // listed, counted and parsed twice.
            scriptCount += fileList->size();
            fileListList.push_back(fileList);
        }
        scriptLoaderFileList.emplace_back(su, fileListList);
    }

    fireResourceGroupScriptingStarted(grp->name, scriptCount);

    for (LoaderFiles& lf : scriptLoaderFileList) {
        ScriptLoader* su = lf.first;
        for (FileInfoListPtr& fileList : lf.second) {
            for (const FileInfo& fi : *fileList) {
                bool skipScript = false;
                fireScriptStarted(fi.filename, skipScript);
                if (skipScript) {
                    resourcesLog("Skipping script " + fi.filename);
                } else {
                    resourcesLog("Parsing script " + fi.filename);
                    // Opened from the archive that listed the file and not through the group's
                    // index. If two locations hold a script of the same name, both are parsed,
                    // although locate() would return only one of them.
                    DataStreamPtr stream = fi.archive->open(fi.filename, true);
                    // A file that cannot be opened gives a null stream and is passed over without
                    // an error. Its end is still announced below, so started and ended calls stay
                    // paired.
                    if (stream) {
                        if (mLoadingListener)
                            mLoadingListener->resourceStreamOpened(fi.filename, grp->name, nullptr, stream);
                        su->parseScript(stream, grp->name);
                    }
                }
                fireScriptEnded(fi.filename, skipScript);
            }
        }
    }

    fireResourceGroupScriptingEnded(grp->name);
    resourcesLog("Finished parsing scripts for resource group " + grp->name);
}

void ResourceGroupManager::createDeclaredResources(ResourceGroup* grp) {
    // The creation notification files each resource in this (current) group's load list; filing it
    // again here would list it twice and keep it from ever counting as unreferenced.
    for (ResourceDeclaration& dcl : grp->resourceDeclarations) {
        // Throws if no manager is registered for the type, which makes initialiseGroup() take back
        // the whole attempt, including resources already created from scripts.
        ResourceManager* mgr = _getResourceManager(dcl.resourceType);
        // The third argument marks the resource as manually loaded, which holds exactly when the
        // declaration came with a loader.
        mgr->create(dcl.resourceName, grp->name, dcl.loader != nullptr, dcl.loader, &dcl.parameters);
    }
}

void ResourceGroupManager::prepareResourceGroup(const String& name, bool prepareMainResources,
                                                bool prepareWorldGeometry) {
    prepareOrLoadGroup(name, false, prepareMainResources, prepareWorldGeometry);
}

void ResourceGroupManager::loadResourceGroup(const String& name, bool loadMainResources, bool loadWorldGeometry) {
    prepareOrLoadGroup(name, true, loadMainResources, loadWorldGeometry);
}

// Shared body of preparing and loading. It handles only what the load lists already hold and does
// not initialise the group, so declarations that have not been turned into resources are not
// touched.
void ResourceGroupManager::prepareOrLoadGroup(const String& name, bool load, bool mainResources, bool worldGeometry) {
    resourcesLog(String(load ? "Loading" : "Preparing") + " resource group '" + name +
                 "' - Resources: " + flag(mainResources) + " World Geometry: " + flag(worldGeometry));
    ResourceGroup* grp = requireGroup(
        name, load ? "ResourceGroupManager::loadResourceGroup" : "ResourceGroupManager::prepareResourceGroup", false);
    {
        // On failure the group keeps its status; only the running operation ends.
        CurrentGroupScope<ResourceGroup> current(mCurrentGroup, grp);
        // World geometry counts only when the caller wants it and a name has been linked; an empty
        // name means that none is linked.
        const bool withWorld = worldGeometry && !grp->worldGeometry.empty();
        size_t resourceCount = 0;
        if (mainResources)
            for (auto& entry : grp->loadResourceOrderMap) resourceCount += entry.second->size();
        if (withWorld) resourceCount += worldGeometryEstimateHook(grp);

        if (load)
            fireResourceGroupLoadStarted(name, resourceCount);
        else
            fireResourceGroupPrepareStarted(name, resourceCount);
        if (mainResources) {
            for (auto& entry : grp->loadResourceOrderMap) {
                LoadUnloadResourceList& list = *entry.second;
                // The index advances only if the resource is still in its place. With the list A,
                // B, C and i = 0, an A that moves away leaves B, C; i stays 0 and B is next.
                // Iterators would not do, since notifications can erase from or append to the list
                // during the call. A resource appended to this list is reached as well, though it
                // was not in the announced count.
                for (size_t i = 0; i < list.size();) {
                    // A reference of its own keeps the resource alive even if the list drops it
                    // during the call.
                    ResourcePtr res = list[i];
                    if (load) {
                        fireResourceLoadStarted(res);
                        res->load(false);
                        fireResourceLoadEnded();
                    } else {
                        fireResourcePrepareStarted(res);
                        res->prepare(false);
                        fireResourcePrepareEnded();
                    }
                    // A resource that moved to another group (an "Autodetect" one found elsewhere)
                    // has left this list: the next one now stands at this position.
                    if (i < list.size() && list[i] == res) ++i;
                }
            }
        }
        if (withWorld) {
            if (load)
                worldGeometryLoadHook(grp);
            else
                worldGeometryPrepareHook(grp);
        }
        // Only loading changes the status. It is set last, so an exception from any resource
        // leaves the earlier value, while resources loaded before the failure stay loaded.
        if (load) {
            fireResourceGroupLoadEnded(name);
            grp->groupStatus = GS_LOADED;
        } else {
            fireResourceGroupPrepareEnded(name);
        }
    }
    resourcesLog(String("Finished ") + (load ? "loading" : "preparing") + " resource group " + name);
}

void ResourceGroupManager::unloadResourceGroup(const String& name, bool reloadableOnly) {
    resourcesLog("Unloading resource group " + name);
    ResourceGroup* grp = requireGroup(name, "ResourceGroupManager::unloadResourceGroup", false);
    {
        CurrentGroupScope<ResourceGroup> current(mCurrentGroup, grp);
        // Goes through the orders from last to first, the reverse of loading, so that resources
        // which were loaded later, and may depend on earlier ones, are unloaded first. Within one
        // order the list runs forwards, as it does in loading.
        for (auto oi = grp->loadResourceOrderMap.rbegin(); oi != grp->loadResourceOrderMap.rend(); ++oi) {
            LoadUnloadResourceList& list = *oi->second;
            for (size_t i = 0; i < list.size(); ++i) {
                ResourcePtr res = list[i];
                // Unloading leaves the resource in the list, so a later loadResourceGroup() can
                // load it again. With reloadableOnly set, those that could not be brought back are
                // left as they are.
                if (!reloadableOnly || res->isReloadable()) res->unload();
            }
        }
        grp->groupStatus = GS_INITIALISED;
    }
    resourcesLog("Finished unloading resource group " + name);
}

// Like unloadResourceGroup(), but limited to resources that nobody outside the resource system
// holds, and without changing the group's status.
void ResourceGroupManager::unloadUnreferencedResourcesInGroup(const String& name, bool reloadableOnly) {
    resourcesLog("Unloading unused resources in resource group " + name);
    ResourceGroup* grp = requireGroup(name, "ResourceGroupManager::unloadUnreferencedResourcesInGroup", false);
    {
        CurrentGroupScope<ResourceGroup> current(mCurrentGroup, grp);
        for (auto oi = grp->loadResourceOrderMap.rbegin(); oi != grp->loadResourceOrderMap.rend(); ++oi) {
            LoadUnloadResourceList& list = *oi->second;
            for (size_t i = 0; i < list.size(); ++i) {
                // Count before taking a reference of our own.
                if (list[i].useCount() != RESOURCE_SYSTEM_NUM_REFERENCE_COUNTS) continue;
                ResourcePtr res = list[i];
                if (!reloadableOnly || res->isReloadable()) res->unload();
            }
        }
    }
    resourcesLog("Finished unloading unused resources in resource group " + name);
}

// Removes the resources of a group from their managers and frees the load lists. Locations, index
// and declarations are kept; the callers decide what becomes of the group itself.
void ResourceGroupManager::dropGroupContents(ResourceGroup* grp) {
    // Detach the lists first, so that the removal notifications find nothing left to erase.
    LoadResourceOrderMap lists;
    lists.swap(grp->loadResourceOrderMap);
    for (auto& entry : lists) {
        // Resources without a creator have no manager to be removed from; they just lose the
        // list's reference when the list is deleted.
        for (ResourcePtr& res : *entry.second)
            if (res->getCreator()) res->getCreator()->remove(res->getHandle());
        delete entry.second;
    }
}

// Empties the group but keeps it usable: as locations and declarations remain, initialising it
// again parses the scripts anew and creates the declared resources again.
void ResourceGroupManager::clearResourceGroup(const String& name) {
    resourcesLog("Clearing resource group " + name);
    ResourceGroup* grp = requireGroup(name, "ResourceGroupManager::clearResourceGroup", false);
    {
        CurrentGroupScope<ResourceGroup> current(mCurrentGroup, grp);
        dropGroupContents(grp);
        grp->groupStatus = GS_UNINITIALISED;
    }
    resourcesLog("Finished clearing resource group " + name);
}

void ResourceGroupManager::destroyResourceGroup(const String& name) {
    resourcesLog("Destroying resource group " + name);
    ResourceGroup* grp = requireGroup(name, "ResourceGroupManager::destroyResourceGroup", false);
    // Runs before the scope below is opened, because it sets and then clears the current group
    // itself.
    unloadResourceGroup(name, false);
    {
        CurrentGroupScope<ResourceGroup> current(mCurrentGroup, grp);
        dropGroupContents(grp);
    }
    // The map entry goes before the group is freed, so no lookup can return a dangling pointer.
    // `name` may refer to the group's own name, as findGroupContainingResource() returns it, so it
    // must not be read after deleteGroup().
    mResourceGroupMap.erase(name);
    deleteGroup(grp);
}

bool ResourceGroupManager::isResourceGroupInitialised(const String& name) {
    ResourceGroup* grp = requireGroup(name, "ResourceGroupManager::isResourceGroupInitialised", false);
    // Also false while the initialisation is still running, for instance when a script asks about
    // its own group.
    return grp->groupStatus != GS_UNINITIALISED && grp->groupStatus != GS_INITIALISING;
}

bool ResourceGroupManager::isResourceGroupLoaded(const String& name) {
    ResourceGroup* grp = requireGroup(name, "ResourceGroupManager::isResourceGroupInitialised", false);
    return grp->groupStatus == GS_LOADED;
}

bool ResourceGroupManager::isResourceGroupInGlobalPool(const String& name) {
    ResourceGroup* grp = requireGroup(name, "ResourceGroupManager::isResourceGroupInitialised", false);
    return grp->inGlobalPool;
}

bool ResourceGroupManager::resourceGroupExists(const String& name) { return getResourceGroup(name) != nullptr; }

StringVector ResourceGroupManager::getResourceGroups() {
    StringVector names;
    for (auto& entry : mResourceGroupMap) names.push_back(entry.first);
    return names;
}

// --- locations and declarations ----------------------------------------------------------------

void ResourceGroupManager::addResourceLocation(const String& name, const String& locType, const String& resGroup,
                                               bool recursive) {
    // An unknown group is created here, unlike in most other methods, which throw. The log
    // therefore shows the creation of the group before the added location.
    ResourceGroup* grp = getResourceGroup(resGroup);
    if (!grp) {
        createResourceGroup(resGroup);
        grp = getResourceGroup(resGroup);
    }
    Archive* arch = ArchiveManager::getSingleton().load(name, locType);
    grp->locationList.push_back(new ResourceLocation{arch, recursive});
    // Takes a snapshot of the file names. As addToIndex() overwrites, a file in this location now
    // hides one of the same name from a location added earlier: with "a.txt" in both, the index
    // leads to the newer one.
    StringVectorPtr files = arch->find("*", recursive, false);
    for (const String& f : *files) grp->addToIndex(f, arch);
    resourcesLog("Added resource location '" + name + "' of type '" + locType + "' to resource group '" + resGroup +
                 "'" + (recursive ? " with recursive option" : ""));
}

// Removes each location whose archive has this name, so one that was added twice disappears
// completely. An unknown name is no error. Only the group's record is deleted; the archive stays
// with the archive manager.
void ResourceGroupManager::removeResourceLocation(const String& name, const String& resGroup) {
    ResourceGroup* grp = requireGroup(resGroup, "ResourceGroupManager::removeResourceLocation", true);
    for (auto it = grp->locationList.begin(); it != grp->locationList.end();) {
        Archive* arch = (*it)->archive;
        if (arch->getName() == name) {
            grp->removeFromIndex(arch);
            delete *it;
            it = grp->locationList.erase(it);
        } else {
            ++it;
        }
    }
    resourcesLog("Removed resource location " + name);
}

bool ResourceGroupManager::resourceLocationExists(const String& name, const String& resGroup) {
    ResourceGroup* grp = getResourceGroup(resGroup);
    // A missing group means "no" here and does not throw, so callers may ask before the group
    // exists.
    if (!grp) return false;
    for (ResourceLocation* loc : grp->locationList)
        if (loc->archive->getName() == name) return true;
    return false;
}

void ResourceGroupManager::declareResource(const String& name, const String& resourceType, const String& groupName,
                                           const NameValuePairList& loadParameters) {
    declareResource(name, resourceType, groupName, nullptr, loadParameters);
}

void ResourceGroupManager::declareResource(const String& name, const String& resourceType, const String& groupName,
                                           ManualResourceLoader* loader, const NameValuePairList& loadParameters) {
    ResourceGroup* grp = requireGroup(groupName, "ResourceGroupManager::declareResource", false);
    // Only records the declaration; the resource is created when the group is next initialised. In
    // a group that is already initialised it waits until the group has been cleared and
    // initialised again. The loader is kept as a plain pointer and must still be valid at that
    // time.
    grp->resourceDeclarations.push_back(ResourceDeclaration{name, resourceType, loader, loadParameters});
}

// Removes the first declaration of that name and ignores an unknown one. A resource already
// created from it is not affected. The loop has to stop after the erase, since the iterator is no
// longer valid.
void ResourceGroupManager::undeclareResource(const String& name, const String& groupName) {
    ResourceGroup* grp = requireGroup(groupName, "ResourceGroupManager::undeclareResource", false);
    for (auto it = grp->resourceDeclarations.begin(); it != grp->resourceDeclarations.end(); ++it) {
        if (it->resourceName == name) {
            grp->resourceDeclarations.erase(it);
            break;
        }
    }
}

// Returns the group's own list, not a copy: it changes as locations come and go, and the reference
// ends with the group.
const ResourceGroupManager::LocationList& ResourceGroupManager::getResourceLocationList(const String& groupName) {
    return requireGroup(groupName, "ResourceGroupManager::getResourceLocationList", true)->locationList;
}

const ResourceGroupManager::ResourceDeclarationList& ResourceGroupManager::getResourceDeclarationList(
    const String& groupName) {
    return requireGroup(groupName, "ResourceGroupManager::getResourceDeclarationList", true)->resourceDeclarations;
}

StringVectorPtr ResourceGroupManager::listResourceLocations(const String& groupName) {
    ResourceGroup* grp = requireGroup(groupName, "ResourceGroupManager::listResourceNames", true);
    StringVectorPtr ret(new StringVector());
    for (ResourceLocation* loc : grp->locationList) ret->push_back(loc->archive->getName());
    return ret;
}

StringVectorPtr ResourceGroupManager::findResourceLocation(const String& groupName, const String& pattern) {
    ResourceGroup* grp = requireGroup(groupName, "ResourceGroupManager::listResourceNames", true);
    StringVectorPtr ret(new StringVector());
    for (ResourceLocation* loc : grp->locationList)
        if (StringUtil::match(loc->archive->getName(), pattern, false)) ret->push_back(loc->archive->getName());
    return ret;
}

// --- files -------------------------------------------------------------------------------------

DataStreamPtr ResourceGroupManager::openResource(const String& resourceName, const String& groupName,
                                                 bool searchGroupsIfNotFound, Resource* resourceBeingLoaded) {
    // A stream supplied by the listener is returned straight away, even before the group name is
    // checked, so a listener can serve names in groups that do not exist. The opened notification
    // is not sent for such a stream.
    if (mLoadingListener) {
        DataStreamPtr stream =
            mLoadingListener->resourceStreamRequested(resourceName, groupName, resourceBeingLoaded);
        if (stream) return stream;
    }
    ResourceGroup* grp = getResourceGroup(groupName);
    if (!grp)
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    "Cannot locate a resource group called '" + groupName + "' for resource '" + resourceName + "'",
                    "ResourceGroupManager::openResource");

    Archive* arch = nullptr;
    String realName;
    if (grp->locate(resourceName, arch, realName)) {
        // Uses the stored spelling, which may differ in case from the requested name; the listener
        // is still given the requested one.
        DataStreamPtr stream = arch->open(realName, true);
        if (mLoadingListener) mLoadingListener->resourceStreamOpened(resourceName, groupName, resourceBeingLoaded, stream);
        return stream;
    }

    if (searchGroupsIfNotFound) {
        ResourceGroup* foundGrp = findGroupWithResource(resourceName);
        if (foundGrp) {
            // A copy, because the name is needed again after changeGroupOwnership() has run.
            const String foundName = foundGrp->name;
            // The resource moves to the group that has its file before the stream is opened. This
            // is the case in which an entry leaves the load list while prepareOrLoadGroup() is
            // walking it.
            if (resourceBeingLoaded) resourceBeingLoaded->changeGroupOwnership(foundName);
            // Searching is switched off in the nested call, so there is at most one further level.
            // The loading listener is asked again, this time with the name of the group that was
            // found.
            return openResource(resourceName, foundName, false);
        }
        ZORV_EXCEPT(Exception::ERR_FILE_NOT_FOUND,
                    "Cannot locate resource " + resourceName + " in resource group " + groupName + " or any other group.",
                    "ResourceGroupManager::openResource");
    }
    ZORV_EXCEPT(Exception::ERR_FILE_NOT_FOUND, "Cannot locate resource " + resourceName + " in resource group " + groupName + ".",
                "ResourceGroupManager::openResource");
}

// Asks the archives themselves instead of the index, so files of the same name in several
// locations each give a stream, in the order of the locations. The loading listener takes no part.
DataStreamListPtr ResourceGroupManager::openResources(const String& pattern, const String& groupName) {
    ResourceGroup* grp = requireGroup(groupName, "ResourceGroupManager::openResources", true);
    DataStreamListPtr ret(new DataStreamList());
    for (ResourceLocation* loc : grp->locationList) {
        StringVectorPtr names = loc->archive->find(pattern, loc->recursive, false);
        for (const String& n : *names) {
            DataStreamPtr stream = loc->archive->open(n, true);
            // A null stream is a file this archive could not open after all.
            if (stream) ret->push_back(stream);
        }
    }
    return ret;
}

// Joins the lists of the locations in the order they were added and keeps duplicates, so a name
// present in two locations appears twice. The other listing and finding methods below do the same.
StringVectorPtr ResourceGroupManager::listResourceNames(const String& groupName, bool dirs) {
    ResourceGroup* grp = requireGroup(groupName, "ResourceGroupManager::listResourceNames", true);
    StringVectorPtr ret(new StringVector());
    for (ResourceLocation* loc : grp->locationList) {
        StringVectorPtr lst = loc->archive->list(loc->recursive, dirs);
        ret->insert(ret->end(), lst->begin(), lst->end());
    }
    return ret;
}

FileInfoListPtr ResourceGroupManager::listResourceFileInfo(const String& groupName, bool dirs) {
    ResourceGroup* grp = requireGroup(groupName, "ResourceGroupManager::listResourceFileInfo", true);
    FileInfoListPtr ret(new FileInfoList());
    for (ResourceLocation* loc : grp->locationList) {
        FileInfoListPtr lst = loc->archive->listFileInfo(loc->recursive, dirs);
        ret->insert(ret->end(), lst->begin(), lst->end());
    }
    return ret;
}

StringVectorPtr ResourceGroupManager::findResourceNames(const String& groupName, const String& pattern, bool dirs) {
    ResourceGroup* grp = requireGroup(groupName, "ResourceGroupManager::findResourceNames", true);
    StringVectorPtr ret(new StringVector());
    for (ResourceLocation* loc : grp->locationList) {
        StringVectorPtr lst = loc->archive->find(pattern, loc->recursive, dirs);
        ret->insert(ret->end(), lst->begin(), lst->end());
    }
    return ret;
}

FileInfoListPtr ResourceGroupManager::findResourceFileInfo(const String& groupName, const String& pattern, bool dirs) {
    ResourceGroup* grp = requireGroup(groupName, "ResourceGroupManager::findResourceFileInfo", true);
    FileInfoListPtr ret(new FileInfoList());
    for (ResourceLocation* loc : grp->locationList) {
        // Each entry carries the archive it came from, which parseResourceGroupScripts() uses to
        // open precisely that file.
        FileInfoListPtr lst = loc->archive->findFileInfo(pattern, loc->recursive, dirs);
        ret->insert(ret->end(), lst->begin(), lst->end());
    }
    return ret;
}

bool ResourceGroupManager::resourceExists(ResourceGroup* grp, const String& filename) {
    Archive* arch = nullptr;
    String realName;
    // Only the answer is of interest; the archive and name are dropped. Going through locate()
    // makes this agree with what openResource() can find, including files that are not in the
    // index.
    return grp->locate(filename, arch, realName);
}

bool ResourceGroupManager::resourceExists(const String& group, const String& filename) {
    return resourceExists(requireGroup(group, "ResourceGroupManager::resourceExists", true), filename);
}

bool ResourceGroupManager::resourceExistsInAnyGroup(const String& filename) {
    return findGroupWithResource(filename) != nullptr;
}

// The first group in map order that has the file wins. A name found nowhere is the costly case, as
// each location of each group is asked in turn.
ResourceGroupManager::ResourceGroup* ResourceGroupManager::findGroupWithResource(const String& filename) {
    for (auto& entry : mResourceGroupMap)
        if (resourceExists(entry.second, filename)) return entry.second;
    return nullptr;
}

// Returns a reference to the name inside the group, so it must be copied if it is to outlive the
// group. Unlike findGroupWithResource(), it throws when nothing is found.
const String& ResourceGroupManager::findGroupContainingResource(const String& filename) {
    ResourceGroup* grp = findGroupWithResource(filename);
    if (!grp)
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    "Unable to derive resource group for " + filename + " automatically since the resource was not found.",
                    "ResourceGroupManager::findGroupContainingResource");
    return grp->name;
}

time_t ResourceGroupManager::resourceModifiedTime(const String& group, const String& filename) {
    ResourceGroup* grp = requireGroup(group, "ResourceGroupManager::resourceModifiedTime", true);
    Archive* arch = nullptr;
    String realName;
    // Zero stands for "not found" and is not an exception; only an unknown group throws.
    if (!grp->locate(filename, arch, realName)) return 0;
    return arch->getModifiedTime(realName);
}

// Creates the file in the first location that is writable and fits the pattern, an empty pattern
// fitting all. Later locations are not tried: if the file exists in the chosen one and overwrite
// is false, the call throws at once.
DataStreamPtr ResourceGroupManager::createResource(const String& filename, const String& groupName, bool overwrite,
                                                   const String& locationPattern) {
    ResourceGroup* grp = requireGroup(groupName, "ResourceGroupManager::createResource", true);
    for (ResourceLocation* loc : grp->locationList) {
        Archive* arch = loc->archive;
        if (arch->isReadOnly()) continue;
        if (!locationPattern.empty() && !StringUtil::match(arch->getName(), locationPattern, false)) continue;
        if (!overwrite && arch->exists(filename))
            ZORV_EXCEPT(Exception::ERR_DUPLICATE_ITEM, "Cannot overwrite existing file " + filename,
                        "ResourceGroupManager::createResource");
        DataStreamPtr ret = arch->create(filename);
        // Makes the new file visible to lookups without reading the location again, and lets it
        // take over the name from a file in another location.
        grp->addToIndex(filename, arch);
        return ret;
    }
    ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND, "Cannot find a writable location in group " + groupName,
                "ResourceGroupManager::createResource");
}

// Deletes the file from the first writable, fitting location that has it and then stops. Copies
// elsewhere stay and can be found by locate() afterwards. If no location has the file, nothing
// happens and no error is raised.
void ResourceGroupManager::deleteResource(const String& filename, const String& groupName,
                                          const String& locationPattern) {
    ResourceGroup* grp = requireGroup(groupName, "ResourceGroupManager::createResource", true);
    for (ResourceLocation* loc : grp->locationList) {
        Archive* arch = loc->archive;
        if (arch->isReadOnly()) continue;
        if (!locationPattern.empty() && !StringUtil::match(arch->getName(), locationPattern, false)) continue;
        if (arch->exists(filename)) {
            arch->remove(filename);
            grp->removeFromIndex(filename, arch);
            break;
        }
    }
}

void ResourceGroupManager::deleteMatchingResources(const String& filePattern, const String& groupName,
                                                   const String& locationPattern) {
    ResourceGroup* grp = requireGroup(groupName, "ResourceGroupManager::createResource", true);
    for (ResourceLocation* loc : grp->locationList) {
        Archive* arch = loc->archive;
        if (arch->isReadOnly()) continue;
        if (!locationPattern.empty() && !StringUtil::match(arch->getName(), locationPattern, false)) continue;
        // The matches are collected before the first file is removed, so deleting does not disturb
        // the search. Unlike deleteResource(), this goes on through all fitting locations.
        StringVectorPtr matches = arch->find(filePattern, loc->recursive, false);
        for (const String& f : *matches) {
            arch->remove(f);
            grp->removeFromIndex(f, arch);
        }
    }
}

// --- world geometry ----------------------------------------------------------------------------

void ResourceGroupManager::linkWorldGeometryToResourceGroup(const String& group, const String& worldGeometry,
                                                            SceneManager* sceneManager) {
    ResourceGroup* grp = requireGroup(group, "ResourceGroupManager::linkWorldGeometryToResourceGroup", true);
    // Only stores the link, replacing an earlier one; nothing is loaded until the group is
    // prepared or loaded with world geometry requested. The scene manager is not owned by the
    // group, and deleteGroup() leaves it alone.
    grp->worldGeometry = worldGeometry;
    grp->worldGeometrySceneManager = sceneManager;
}

void ResourceGroupManager::unlinkWorldGeometryFromResourceGroup(const String& group) {
    ResourceGroup* grp = requireGroup(group, "ResourceGroupManager::unlinkWorldGeometryFromResourceGroup", true);
    // An empty name is what switches world geometry off in prepareOrLoadGroup().
    grp->worldGeometry.clear();
    grp->worldGeometrySceneManager = nullptr;
}

// With these bodies, linked geometry adds 0 to the announced resource count and neither loads nor
// prepares anything.
size_t ResourceGroupManager::worldGeometryEstimateHook(ResourceGroup*) { return 0; }
void ResourceGroupManager::worldGeometryLoadHook(ResourceGroup*) {}
void ResourceGroupManager::worldGeometryPrepareHook(ResourceGroup*) {}

void ResourceGroupManager::_notifyWorldGeometryStageStarted(const String& description) {
    for (ResourceGroupListener* l : ResourceGroupListenerList(mResourceGroupListenerList))
        l->worldGeometryStageStarted(description);
}

void ResourceGroupManager::_notifyWorldGeometryStageEnded() {
    for (ResourceGroupListener* l : ResourceGroupListenerList(mResourceGroupListenerList))
        l->worldGeometryStageEnded();
}

void ResourceGroupManager::_notifyWorldGeometryPrepareStageStarted(const String& description) {
    for (ResourceGroupListener* l : ResourceGroupListenerList(mResourceGroupListenerList))
        l->worldGeometryPrepareStageStarted(description);
}

void ResourceGroupManager::_notifyWorldGeometryPrepareStageEnded() {
    for (ResourceGroupListener* l : ResourceGroupListenerList(mResourceGroupListenerList))
        l->worldGeometryPrepareStageEnded();
}

// --- managers, loaders, listeners --------------------------------------------------------------

void ResourceGroupManager::shutdownAll() {
    // Empties the managers but leaves them registered. A manager must not unregister itself from
    // removeAll(), as that would erase the map entry the loop stands on.
    for (auto& entry : mResourceManagerMap) entry.second->removeAll();
}

void ResourceGroupManager::_registerResourceManager(const String& resourceType, ResourceManager* rm) {
    resourcesLog("Registering ResourceManager for type " + resourceType);
    // A second registration for the same type replaces the first. The map does not own the
    // manager, which therefore has to be unregistered before it goes away.
    mResourceManagerMap[resourceType] = rm;
}

void ResourceGroupManager::_unregisterResourceManager(const String& resourceType) {
    resourcesLog("Unregistering ResourceManager for type " + resourceType);
    mResourceManagerMap.erase(resourceType);
}

void ResourceGroupManager::_registerScriptLoader(ScriptLoader* su) {
    // The loading order is read once, here; a loader that changes it later keeps its old place
    // until it is registered again.
    mScriptLoaderOrderMap.emplace(su->getLoadingOrder(), su);
}

void ResourceGroupManager::_unregisterScriptLoader(ScriptLoader* su) {
    // Searches by pointer and not by order, so the loader is found even if its getLoadingOrder()
    // now returns something else, and repeated entries go too.
    for (auto it = mScriptLoaderOrderMap.begin(); it != mScriptLoaderOrderMap.end();)
        it = it->second == su ? mScriptLoaderOrderMap.erase(it) : std::next(it);
}

ScriptLoader* ResourceGroupManager::_findScriptLoader(const String& pattern) {
    for (auto& entry : mScriptLoaderOrderMap) {
        const StringVector& patterns = entry.second->getScriptPatterns();
        // Compares the pattern texts and does no wildcard matching: "*.abc" finds a loader that
        // lists "*.abc", while "file.abc" finds none.
        if (std::find(patterns.begin(), patterns.end(), pattern) != patterns.end()) return entry.second;
    }
    return nullptr;
}

ResourceManager* ResourceGroupManager::_getResourceManager(const String& resourceType) {
    auto it = mResourceManagerMap.find(resourceType);
    if (it == mResourceManagerMap.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    "Cannot locate resource manager for resource type '" + resourceType + "'",
                    "ResourceGroupManager::_getResourceManager");
    return it->second;
}

void ResourceGroupManager::addResourceGroupListener(ResourceGroupListener* l) {
    // Adding a listener twice has no effect, so it is called once per event.
    if (std::find(mResourceGroupListenerList.begin(), mResourceGroupListenerList.end(), l) ==
        mResourceGroupListenerList.end())
        mResourceGroupListenerList.push_back(l);
}

void ResourceGroupManager::removeResourceGroupListener(ResourceGroupListener* l) {
    // An unknown listener is ignored. One removed from within a callback may still be called for
    // the event in progress, because the walk uses a copy of the list; it must therefore stay
    // alive until that event has ended.
    mResourceGroupListenerList.erase(
        std::remove(mResourceGroupListenerList.begin(), mResourceGroupListenerList.end(), l),
        mResourceGroupListenerList.end());
}

// --- notifications from managers, resources and archives ---------------------------------------

void ResourceGroupManager::addCreatedResource(ResourcePtr& res, ResourceGroup& grp) {
    // The creator's loading order is the key of the list. The removal and group-change
    // notifications compute the same key to find the entry again, so the order must not change
    // while resources are listed. Resources without a creator go under 0.
    const Real order = res->getCreator() ? res->getCreator()->getLoadingOrder() : 0;
    // A reference to the map slot: a new key gives a null pointer, which the next line fills in
    // place.
    LoadUnloadResourceList*& list = grp.loadResourceOrderMap[order];
    if (!list) list = new LoadUnloadResourceList();
    // Must append at the end, since initialiseGroup() tells new resources from old ones by their
    // position.
    list->push_back(res);
}

// Uses the current group directly when the name fits and otherwise looks the group up. A resource
// whose group does not exist is not listed, and group loading will not reach it.
void ResourceGroupManager::_notifyResourceCreated(ResourcePtr& res) {
    if (mCurrentGroup && res->getGroup() == mCurrentGroup->name) {
        addCreatedResource(res, *mCurrentGroup);
    } else if (ResourceGroup* grp = getResourceGroup(res->getGroup())) {
        addCreatedResource(res, *grp);
    }
}

void ResourceGroupManager::_notifyResourceRemoved(ResourcePtr& res) {
    // Finding no group, no list or no entry is normal: dropGroupContents() and the destructor
    // detach the lists beforehand.
    ResourceGroup* grp = getResourceGroup(res->getGroup());
    if (!grp) return;
    const Real order = res->getCreator() ? res->getCreator()->getLoadingOrder() : 0;
    auto it = grp->loadResourceOrderMap.find(order);
    if (it == grp->loadResourceOrderMap.end()) return;
    LoadUnloadResourceList& list = *it->second;
    auto li = std::find(list.begin(), list.end(), res);
    if (li != list.end()) list.erase(li);
}

// Expects the resource to carry its new group name already; the old one is passed in because the
// resource no longer knows it. The entry moves to the end of the list with the same order in the
// new group.
void ResourceGroupManager::_notifyResourceGroupChanged(const String& oldGroup, Resource* res) {
    ResourceGroup* oldGrp = getResourceGroup(oldGroup);
    ResourceGroup* newGrp = getResourceGroup(res->getGroup());
    if (!oldGrp) return;
    const Real order = res->getCreator() ? res->getCreator()->getLoadingOrder() : 0;
    auto it = oldGrp->loadResourceOrderMap.find(order);
    if (it == oldGrp->loadResourceOrderMap.end()) return;
    LoadUnloadResourceList& list = *it->second;
    for (auto li = list.begin(); li != list.end(); ++li) {
        if (li->get() == res) {
            // This copy is needed because erasing destroys the list's entry, which might hold the
            // last reference. If the new group does not exist, the resource simply leaves the
            // lists.
            ResourcePtr keep = *li;
            list.erase(li);
            if (newGrp) addCreatedResource(keep, *newGrp);
            break;
        }
    }
}

void ResourceGroupManager::_notifyAllResourcesRemoved(ResourceManager* manager) {
    for (auto& g : mResourceGroupMap) {
        for (auto& entry : g.second->loadResourceOrderMap) {
            LoadUnloadResourceList& list = *entry.second;
            // Selects by creator and not by loading order, in each group, so the manager need not
            // name its resources one by one. Emptied lists remain in the map for later use.
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [manager](const ResourcePtr& r) { return r->getCreator() == manager; }),
                       list.end());
        }
    }
}

// Clears the archive from the groups before its pointer becomes invalid: first the index entries,
// then the location records. Without this, locate() would later call a destroyed archive. The
// archive is only compared here, never called.
void ResourceGroupManager::_notifyArchiveDestroyed(Archive* archive) {
    for (auto& g : mResourceGroupMap) {
        ResourceGroup* grp = g.second;
        grp->removeFromIndex(archive);
        for (auto it = grp->locationList.begin(); it != grp->locationList.end();) {
            if ((*it)->archive == archive) {
                delete *it;
                it = grp->locationList.erase(it);
            } else {
                ++it;
            }
        }
    }
}

// --- listener notifications --------------------------------------------------------------------
// Each walks a copy, so that a listener may add or remove listeners from its callback.

void ResourceGroupManager::fireResourceGroupScriptingStarted(const String& groupName, size_t scriptCount) {
    for (ResourceGroupListener* l : ResourceGroupListenerList(mResourceGroupListenerList))
        l->resourceGroupScriptingStarted(groupName, scriptCount);
}

void ResourceGroupManager::fireScriptStarted(const String& scriptName, bool& skipScript) {
    for (ResourceGroupListener* l : ResourceGroupListenerList(mResourceGroupListenerList)) {
        // Each listener gets a fresh flag, so none can undo another's wish: one request is enough
        // to skip the script, and the remaining listeners are still told.
        bool skip = false;
        l->scriptStarted(scriptName, skip);
        if (skip) skipScript = true;
    }
}

void ResourceGroupManager::fireScriptEnded(const String& scriptName, bool skipped) {
    // Also sent for skipped scripts, with the flag set. If a parser throws, neither this nor the
    // end of scripting is announced.
    for (ResourceGroupListener* l : ResourceGroupListenerList(mResourceGroupListenerList))
        l->scriptEnded(scriptName, skipped);
}

void ResourceGroupManager::fireResourceGroupScriptingEnded(const String& groupName) {
    for (ResourceGroupListener* l : ResourceGroupListenerList(mResourceGroupListenerList))
        l->resourceGroupScriptingEnded(groupName);
}

void ResourceGroupManager::fireResourceGroupLoadStarted(const String& groupName, size_t resourceCount) {
    // The count is taken before loading begins, so it is an estimate: resources that move away or
    // are added during loading are not reflected in it.
    for (ResourceGroupListener* l : ResourceGroupListenerList(mResourceGroupListenerList))
        l->resourceGroupLoadStarted(groupName, resourceCount);
}

void ResourceGroupManager::fireResourceLoadStarted(const ResourcePtr& resource) {
    for (ResourceGroupListener* l : ResourceGroupListenerList(mResourceGroupListenerList))
        l->resourceLoadStarted(resource);
}

void ResourceGroupManager::fireResourceLoadEnded() {
    // Names no resource, so a listener that needs it must remember the one from the started call.
    // After a failed load this call does not come.
    for (ResourceGroupListener* l : ResourceGroupListenerList(mResourceGroupListenerList)) l->resourceLoadEnded();
}

void ResourceGroupManager::fireResourceGroupLoadEnded(const String& groupName) {
    // Sent before the status changes, so on a first load isResourceGroupLoaded() still answers
    // false inside this callback.
    for (ResourceGroupListener* l : ResourceGroupListenerList(mResourceGroupListenerList))
        l->resourceGroupLoadEnded(groupName);
}

void ResourceGroupManager::fireResourceGroupPrepareStarted(const String& groupName, size_t resourceCount) {
    for (ResourceGroupListener* l : ResourceGroupListenerList(mResourceGroupListenerList))
        l->resourceGroupPrepareStarted(groupName, resourceCount);
}

void ResourceGroupManager::fireResourcePrepareStarted(const ResourcePtr& resource) {
    for (ResourceGroupListener* l : ResourceGroupListenerList(mResourceGroupListenerList))
        l->resourcePrepareStarted(resource);
}

void ResourceGroupManager::fireResourcePrepareEnded() {
    for (ResourceGroupListener* l : ResourceGroupListenerList(mResourceGroupListenerList)) l->resourcePrepareEnded();
}

void ResourceGroupManager::fireResourceGroupPrepareEnded(const String& groupName) {
    // The group's status is the same before and after preparing, so this call is the only sign
    // that the stage is complete.
    for (ResourceGroupListener* l : ResourceGroupListenerList(mResourceGroupListenerList))
        l->resourceGroupPrepareEnded(groupName);
}

} // namespace Zorv
