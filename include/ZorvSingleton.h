/**
 * @file ZorvSingleton.h
 * @brief Base for the library's manager singletons.
 */
#ifndef ZORV_SINGLETON_H
#define ZORV_SINGLETON_H

#include "ZorvAssert.h"

namespace Zorv {

/**
 * @brief Registers the one live instance of a class.
 *
 * The derived class constructs and destroys its instance explicitly (Root owns
 * the managers); constructing a second live instance is a programming error.
 * Each derived class defines `msSingleton` in its own translation unit so that
 * the instance is shared across shared-library boundaries. The checks below are made in
 * every build: a second instance would silently replace the first.
 */
template <typename T> class ZORV_EXPORT Singleton {
public:
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    // The derived object is still under construction here, so the sanitizer's dynamic type
    // check of the downcast would fire; the pointer is only stored, not used, until then.
    __attribute__((no_sanitize("vptr"))) Singleton() {
        ZORV_ASSERT(!msSingleton, "a second instance of a singleton was created");
        msSingleton = static_cast<T*>(this);
    }
    ~Singleton() { msSingleton = nullptr; }

    /// The instance; it must exist.
    static T& getSingleton() {
        ZORV_ASSERT(msSingleton, "the singleton does not exist");
        return *msSingleton;
    }
    /// The instance, or null when none exists.
    static T* getSingletonPtr() { return msSingleton; }

protected:
    static T* msSingleton;
};

} // namespace Zorv

#endif
