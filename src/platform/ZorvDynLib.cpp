#include "ZorvDynLib.h"

#include <dlfcn.h>

#include "ZorvException.h"
#include "ZorvLogManager.h"

namespace Zorv {

namespace {

// "libx.so" and "libx.so.1" already name a shared library; anything else gets ".so".
String libraryFileName(const String& name) {
    const String ext = ".so";
    bool endsWithExt = name.size() >= ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0;
    if (endsWithExt || name.find(ext + ".") != String::npos) return name;
    return name + ext;
}

} // namespace

DynLib::DynLib(const String& name) : mName(name) {}

DynLib::~DynLib() = default;

void DynLib::load() {
    if (LogManager* lm = LogManager::getSingletonPtr()) lm->logMessage("Loading library " + mName);
    String file = libraryFileName(mName);
    // RTLD_LOCAL keeps plug-ins from resolving each other's symbols; the plug-in's own
    // folder is searched for its dependencies through its $ORIGIN run path.
    mInst = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!mInst)
        ZORV_EXCEPT(Exception::ERR_INTERNAL,
                    "Could not load dynamic library " + mName + ".  System Error: " + dynlibError(),
                    "DynLib::load");
}

void DynLib::unload() {
    if (LogManager* lm = LogManager::getSingletonPtr()) lm->logMessage("Unloading library " + mName);
    if (!mInst) return;
    if (dlclose(mInst) != 0)
        ZORV_EXCEPT(Exception::ERR_INTERNAL,
                    "Could not unload dynamic library " + mName + ".  System Error: " + dynlibError(),
                    "DynLib::unload");
    mInst = nullptr;
}

void* DynLib::getSymbol(const String& strName) const noexcept {
    if (!mInst) return nullptr;
    return dlsym(mInst, strName.c_str());
}

String DynLib::dynlibError() const {
    const char* err = dlerror();
    return err ? String(err) : String();
}

} // namespace Zorv
