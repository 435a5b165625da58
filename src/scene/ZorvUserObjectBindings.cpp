/*
 * Stores one value without a key and a map of values by key, both allocated on first need so that
 * an unused binding holds just a null pointer. Writers go through attributes(), which creates the
 * storage; keyed reads fall back to a shared empty value instead.
 */
#include "ZorvUserObjectBindings.h"

namespace Zorv {

UserObjectBindings::UserObjectBindings() = default;

UserObjectBindings::UserObjectBindings(const UserObjectBindings& other) { *this = other; }

UserObjectBindings& UserObjectBindings::operator=(const UserObjectBindings& other) {
    if (this == &other) return *this;
    if (!other.mAttributes) {
        mAttributes.reset();
        return *this;
    }
    // The copy is completed before it replaces the old storage, so an exception while copying
    // leaves this object as it was.
    std::unique_ptr<Attributes> copy(new Attributes);
    copy->mKeylessAny = other.mAttributes->mKeylessAny;
    if (other.mAttributes->mUserObjectsMap)
        copy->mUserObjectsMap.reset(new UserObjectsMap(*other.mAttributes->mUserObjectsMap));
    mAttributes = std::move(copy);
    return *this;
}

UserObjectBindings::~UserObjectBindings() = default;

UserObjectBindings::Attributes& UserObjectBindings::attributes() const {
    if (!mAttributes) mAttributes.reset(new Attributes);
    return *mAttributes;
}

void UserObjectBindings::setUserAny(const Any& anything) { attributes().mKeylessAny = anything; }

// Even this read creates the storage if there is none, which is why attributes() is const.
const Any& UserObjectBindings::getUserAny() const { return attributes().mKeylessAny; }

void UserObjectBindings::setUserAny(const String& key, const Any& anything) {
    Attributes& attr = attributes();
    if (!attr.mUserObjectsMap) attr.mUserObjectsMap.reset(new UserObjectsMap);
    (*attr.mUserObjectsMap)[key] = anything;
}

// A missing key is not an error and adds no entry. The returned reference points into the map, so
// erasing that key or calling clear() ends its life.
const Any& UserObjectBindings::getUserAny(const String& key) const {
    if (!mAttributes || !mAttributes->mUserObjectsMap) return getEmptyUserAny();
    UserObjectsMap::const_iterator it = mAttributes->mUserObjectsMap->find(key);
    if (it == mAttributes->mUserObjectsMap->end()) return getEmptyUserAny();
    return it->second;
}

void UserObjectBindings::eraseUserAny(const String& key) {
    if (!mAttributes || !mAttributes->mUserObjectsMap) return;
    mAttributes->mUserObjectsMap->erase(key);
}

void UserObjectBindings::clear() { mAttributes.reset(); }

const Any& UserObjectBindings::getEmptyUserAny() {
    static const Any empty;
    return empty;
}

} // namespace Zorv
