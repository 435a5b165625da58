/**
 * @file ZorvUserObjectBindings.h
 * @brief Application data attached by value to renderables and movable objects.
 */
#ifndef ZORV_USEROBJECTBINDINGS_H
#define ZORV_USEROBJECTBINDINGS_H

#include "ZorvPrerequisites.h"

#include "ZorvAny.h"

#include <map>
#include <memory>

namespace Zorv {

/**
 * @brief One unnamed value and any number of named values, each held as an `Any`.
 *
 * Nothing is allocated until a value is read or written, so objects that never carry user data
 * pay only for one pointer. Values are copies: the bindings never point at application objects
 * unless the application stores a pointer.
 */
class ZORV_EXPORT UserObjectBindings {
public:
    UserObjectBindings();
    UserObjectBindings(const UserObjectBindings& other);
    UserObjectBindings& operator=(const UserObjectBindings& other);
    virtual ~UserObjectBindings();

    /// Sets the unnamed value.
    void setUserAny(const Any& anything);
    /// The unnamed value; empty until set.
    const Any& getUserAny() const;

    /// Inserts or replaces the value stored under `key`.
    void setUserAny(const String& key, const Any& anything);
    /// The value stored under `key`, or an empty value shared by all bindings when there is none.
    const Any& getUserAny(const String& key) const;
    /// Removes the value stored under `key`; nothing happens when there is none.
    void eraseUserAny(const String& key);

    /// Frees every stored value, the unnamed one included.
    void clear();

    /// The shared empty value returned for missing keys.
    static const Any& getEmptyUserAny();

private:
    typedef std::map<String, Any> UserObjectsMap;

    struct Attributes {
        Any mKeylessAny;
        std::unique_ptr<UserObjectsMap> mUserObjectsMap;
    };

    Attributes& attributes() const;

    mutable std::unique_ptr<Attributes> mAttributes;
};

} // namespace Zorv

#endif
