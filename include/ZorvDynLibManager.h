/**
 * @file ZorvDynLibManager.h
 * @brief Keeps one `DynLib` per library name.
 */
#ifndef ZORV_DYNLIBMANAGER_H
#define ZORV_DYNLIBMANAGER_H

#include "ZorvSingleton.h"
#include "ZorvPrerequisites.h"

namespace Zorv {

/// Owns the loaded libraries, keyed by the name passed to `load`.
class ZORV_EXPORT DynLibManager : public Singleton<DynLibManager> {
public:
    DynLibManager();
    /// Unloads and deletes every library still loaded.
    ~DynLibManager();

    /// The library of that name, loaded on first request.
    DynLib* load(const String& filename);
    /// Unloads and deletes a library.
    void unload(DynLib* lib);

    static DynLibManager& getSingleton();
    static DynLibManager* getSingletonPtr();

private:
    std::map<String, DynLib*> mLibList;
};

template <> DynLibManager* Singleton<DynLibManager>::msSingleton;

} // namespace Zorv

#endif
