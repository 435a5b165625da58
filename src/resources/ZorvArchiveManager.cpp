/*
 * Opens archives through the factory registered for their type and keeps one open instance per
 * filename. load() hands out the cached archive or creates, opens and stores a new one; unload()
 * and the destructor go through destroyArchive. A factory must be registered before load() needs
 * it and must outlive the manager, because the same lookup by type finds who destroys an archive.
 */
#include "ZorvArchiveManager.h"

#include "ZorvArchive.h"
#include "ZorvArchiveFactory.h"
#include "ZorvException.h"
#include "resources/ZorvResourcesLog.h"
#include "ZorvResourceGroupManager.h"

namespace Zorv {

template <> ArchiveManager* Singleton<ArchiveManager>::msSingleton = nullptr;

ArchiveManager& ArchiveManager::getSingleton() { return Singleton<ArchiveManager>::getSingleton(); }
ArchiveManager* ArchiveManager::getSingletonPtr() { return msSingleton; }

ArchiveManager::ArchiveManager() = default;

ArchiveManager::~ArchiveManager() {
    // Nothing may escape a destructor: a failing unload is logged and the walk goes on.
    for (auto& entry : mArchives) {
        Archive* arch = entry.second;
        try {
            destroyArchive(arch, "ArchiveManager::~ArchiveManager");
        } catch (const std::exception& e) {
            resourcesLog("ArchiveManager::~ArchiveManager: could not release archive '" + entry.first + "': " +
                             e.what(),
                         MESSAGE_CRITICAL);
        } catch (...) {
        }
    }
    mArchives.clear();
}

// A hit is decided by filename alone: archiveType is ignored for an archive already open. The
// manager keeps ownership of the returned pointer, which is valid until unload().
Archive* ArchiveManager::load(const String& filename, const String& archiveType) {
    auto it = mArchives.find(filename);
    if (it != mArchives.end()) return it->second;

    auto fit = mArchFactories.find(archiveType);
    if (fit == mArchFactories.end())
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    "Cannot find an archive factory to deal with archive of type " + archiveType,
                    "ArchiveManager::load");
    Archive* arch = fit->second->createInstance(filename);
    try {
        arch->load();
    } catch (...) {
        // A half-opened archive is not kept: the next attempt starts afresh.
        fit->second->destroyInstance(arch);
        throw;
    }
    mArchives[filename] = arch;
    return arch;
}

void ArchiveManager::destroyArchive(Archive* arch, const char* source) {
    // Forget the archive in the resource groups first, so that no location is left pointing at it.
    if (ResourceGroupManager* rgm = ResourceGroupManager::getSingletonPtr()) rgm->_notifyArchiveDestroyed(arch);
    auto fit = mArchFactories.find(arch->getType());
    if (fit == mArchFactories.end()) {
        // Closing needs no factory, so it is done before the error is raised.
        arch->unload();
        ZORV_EXCEPT(Exception::ERR_ITEM_NOT_FOUND,
                    "Cannot find an archive factory to deal with archive of type " + arch->getType(), source);
    }
    arch->unload();
    fit->second->destroyInstance(arch);
}

void ArchiveManager::unload(Archive* arch) {
    if (arch) unload(arch->getName());
}

void ArchiveManager::unload(const String& filename) {
    auto it = mArchives.find(filename);
    if (it == mArchives.end()) return;
    Archive* arch = it->second;
    // Erased first, so that a throw below leaves no stale entry. filename may be the archive's own
    // name, so it must not be read once the archive is destroyed.
    mArchives.erase(it);
    destroyArchive(arch, "ArchiveManager::~ArchiveManager");
}

// Walks the live map, so unloading an archive during the walk can invalidate the iterator.
ArchiveManager::ArchiveMapIterator ArchiveManager::getArchiveIterator() {
    return ArchiveMapIterator(mArchives.begin(), mArchives.end());
}

// A second factory of the same type replaces the first and from then on also destroys the archives
// of that type. The manager does not delete factories.
void ArchiveManager::addArchiveFactory(ArchiveFactory* factory) {
    mArchFactories[factory->getType()] = factory;
    resourcesLog("ArchiveFactory for archive type " + factory->getType() + " registered.");
}

} // namespace Zorv
