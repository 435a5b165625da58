/**
 * @file ZorvArchiveManager.h
 * @brief The singleton that opens each archive once, by name, through the factory of its type.
 */
#ifndef ZORV_ARCHIVEMANAGER_H
#define ZORV_ARCHIVEMANAGER_H

#include "ZorvIteratorWrappers.h"
#include "ZorvPrerequisites.h"
#include "ZorvSingleton.h"

#include <map>

namespace Zorv {

/**
 * @brief Owns the loaded archives (through their factories); knows the factories by type.
 *
 * Factories are registered, not owned: they must outlive the manager. Destroying the manager
 * unloads and destroys every archive still loaded, and tells the `ResourceGroupManager` (when one
 * exists) to forget the locations that used them.
 */
class ZORV_EXPORT ArchiveManager : public Singleton<ArchiveManager> {
public:
    typedef std::map<String, ArchiveFactory*> ArchiveFactoryMap;
    typedef std::map<String, Archive*> ArchiveMap;
    typedef MapIterator<ArchiveMap> ArchiveMapIterator;

    ArchiveManager();
    /// Unloads and destroys every archive; never throws.
    ~ArchiveManager();

    /**
     * @brief The loaded archive of that name, or a new one made by the factory of `archiveType`
     * and loaded. Throws `ItemIdentityException` when no factory has that type.
     */
    Archive* load(const String& filename, const String& archiveType);
    /// Unloads and destroys an archive; names that are not loaded are ignored.
    void unload(Archive* arch);
    void unload(const String& filename);
    /// Walks the loaded archives by name.
    ArchiveMapIterator getArchiveIterator();
    /// Registers a factory under its type name (a later one replaces an earlier one).
    void addArchiveFactory(ArchiveFactory* factory);

    static ArchiveManager& getSingleton();
    static ArchiveManager* getSingletonPtr();

private:
    void destroyArchive(Archive* arch, const char* source);

    ArchiveFactoryMap mArchFactories;
    ArchiveMap mArchives;
};

template <> ArchiveManager* Singleton<ArchiveManager>::msSingleton;

} // namespace Zorv

#endif
