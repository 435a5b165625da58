/*
 * Keeps one DynLib per file name and owns it until unload or its own destruction. Repeated loads
 * of a name return the same pointer and are not counted, so a single unload ends it for all
 * holders.
 */
#include "ZorvDynLibManager.h"

#include "ZorvDynLib.h"
#include "ZorvLogManager.h"
#include "ZorvException.h"

namespace Zorv {

template <> DynLibManager* Singleton<DynLibManager>::msSingleton = nullptr;
DynLibManager& DynLibManager::getSingleton() { return Singleton<DynLibManager>::getSingleton(); }
DynLibManager* DynLibManager::getSingletonPtr() { return msSingleton; }

DynLibManager::DynLibManager() = default;

DynLibManager::~DynLibManager() {
    for (auto& entry : mLibList) {
        try {
            entry.second->unload();
        } catch (const Exception&) {
            // Already logged when built; a destructor must not throw.
        }
        delete entry.second;
    }
    mLibList.clear();
}

DynLib* DynLibManager::load(const String& filename) {
    auto it = mLibList.find(filename);
    if (it != mLibList.end()) return it->second;
    DynLib* lib = new DynLib(filename);
    try {
        lib->load();
    } catch (...) {
        delete lib;
        throw;
    }
    // Stored only after load succeeds, so a failed library leaves no entry behind.
    mLibList[filename] = lib;
    return lib;
}

void DynLibManager::unload(DynLib* lib) {
    auto it = mLibList.find(lib->getName());
    // Removed before unloading, because lib is deleted even when unload throws.
    if (it != mLibList.end() && it->second == lib) mLibList.erase(it);
    try {
        lib->unload();
    } catch (...) {
        delete lib;
        throw;
    }
    delete lib;
}

} // namespace Zorv
