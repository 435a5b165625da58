/**
 * @file ZorvDynLib.h
 * @brief A dynamically loaded library.
 */
#ifndef ZORV_DYNLIB_H
#define ZORV_DYNLIB_H

#include "ZorvPrerequisites.h"

namespace Zorv {

/**
 * @brief Wraps one shared library opened with `dlopen`.
 *
 * ".so" is appended to names that have no shared-library extension.
 */
class ZORV_EXPORT DynLib {
public:
    explicit DynLib(const String& name);
    ~DynLib();
    DynLib(const DynLib&) = delete;
    DynLib& operator=(const DynLib&) = delete;

    /// Loads the library; throws `InternalErrorException` with the loader's error text on failure.
    void load();
    /// Unloads the library; throws `InternalErrorException` on failure.
    void unload();
    /// The name as given to the constructor.
    const String& getName() const { return mName; }
    /// The address of an exported symbol, or null when absent.
    void* getSymbol(const String& strName) const noexcept;
    bool isLoaded() const { return mInst != nullptr; }

private:
    String dynlibError() const;

    String mName;
    void* mInst = nullptr;
};

} // namespace Zorv

#endif
