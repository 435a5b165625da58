/**
 * @file ZorvSharedPtr.h
 * @brief The reference-counted pointer used for resources, streams, buffers and parameter sets.
 */
#ifndef ZORV_SHAREDPTR_H
#define ZORV_SHAREDPTR_H

#include <cassert>
#include <cstdlib>
#include <utility>

namespace Zorv {

/// How a `SharedPtr` frees its object when the last reference goes.
enum SharedPtrFreeMethod {
    SPFM_DELETE = 0,   ///< `delete` the object
    SPFM_DELETE_T = 1, ///< run the destructor, then release the memory with `std::free`
    SPFM_FREE = 2,     ///< release the raw memory with `std::free`, no destructor
    SPFM_OWNER = 3,    ///< the object belongs to a `SharedPtrOwner`, which is told when the last pointer goes
    /// Like `SPFM_OWNER`, but this pointer does not count: it is held inside the owner's own objects,
    /// which would otherwise keep each other alive. Every copy of it counts again.
    SPFM_OWNER_VIEW = 4
};

/**
 * @brief The one use count of a group of objects that are freed together (an arena, a pool).
 *
 * Pointers made with `SharedPtr(rep, owner)` all count on the owner; when the last of them goes,
 * `destroy` is called with the owner. The count must stay the first member: a pointer finds its
 * owner from the address of the count.
 */
struct SharedPtrOwner {
    unsigned int useCount = 0;
    void (*destroy)(SharedPtrOwner*) = nullptr;
};

/**
 * @brief A pointer with a separately allocated use count shared by all copies.
 *
 * Not thread-safe: the library runs on one thread. Copies made from a raw
 * pointer are independent owners; always copy the `SharedPtr` instead.
 */
template <typename T> class SharedPtr {
    template <typename Y> friend class SharedPtr;

public:
    SharedPtr() = default;

    template <typename Y>
    explicit SharedPtr(Y* rep, SharedPtrFreeMethod freeMethod = SPFM_DELETE)
        : mRep(rep), mUseCount(rep ? new unsigned int(1) : nullptr), mFreeMethod(freeMethod) {}

    /**
     * @brief Shares `owner`'s use count instead of allocating one: `rep` lives as long as the owner.
     *
     * With `counted` false the pointer is a view (`SPFM_OWNER_VIEW`) for use inside the owner's objects.
     */
    template <typename Y>
    SharedPtr(Y* rep, SharedPtrOwner* owner, bool counted = true)
        : mRep(rep), mUseCount(rep ? &owner->useCount : nullptr), mFreeMethod(counted ? SPFM_OWNER : SPFM_OWNER_VIEW) {
        if (mUseCount && counted) ++*mUseCount;
    }

    SharedPtr(const SharedPtr& r) : mRep(r.mRep), mUseCount(r.mUseCount), mFreeMethod(countedMethod(r.mFreeMethod)) {
        if (mUseCount) ++*mUseCount;
    }

    template <typename Y>
    SharedPtr(const SharedPtr<Y>& r)
        : mRep(r.mRep), mUseCount(r.mUseCount), mFreeMethod(countedMethod(r.mFreeMethod)) {
        if (mUseCount) ++*mUseCount;
    }

    SharedPtr(SharedPtr&& r) noexcept : mRep(r.mRep), mUseCount(r.mUseCount), mFreeMethod(r.mFreeMethod) {
        r.mRep = nullptr;
        r.mUseCount = nullptr;
    }

    template <typename Y>
    SharedPtr(SharedPtr<Y>&& r) noexcept : mRep(r.mRep), mUseCount(r.mUseCount), mFreeMethod(r.mFreeMethod) {
        r.mRep = nullptr;
        r.mUseCount = nullptr;
    }

    ~SharedPtr() { release(); }

    SharedPtr& operator=(const SharedPtr& r) {
        SharedPtr tmp(r);
        swap(tmp);
        return *this;
    }
    SharedPtr& operator=(SharedPtr&& r) noexcept {
        SharedPtr tmp(std::move(r));
        swap(tmp);
        return *this;
    }
    template <typename Y> SharedPtr& operator=(const SharedPtr<Y>& r) {
        SharedPtr tmp(r);
        swap(tmp);
        return *this;
    }

    /// Takes ownership of a fresh object; the pointer must not be owned elsewhere.
    template <typename Y> void bind(Y* rep, SharedPtrFreeMethod freeMethod = SPFM_DELETE) {
        assert(!mRep && !mUseCount && "bind on a SharedPtr that already holds an object");
        mRep = rep;
        mUseCount = rep ? new unsigned int(1) : nullptr;
        mFreeMethod = freeMethod;
    }

    /// A pointer to the same object viewed as a derived class (static cast; the caller knows the type).
    template <typename Y> SharedPtr<Y> staticCast() const {
        SharedPtr<Y> r;
        r.mRep = static_cast<Y*>(mRep);
        r.mUseCount = mUseCount;
        r.mFreeMethod = countedMethod(mFreeMethod);
        if (mUseCount) ++*mUseCount;
        return r;
    }
    /// A pointer to the same object as `Y`, or null when the object is not a `Y`.
    template <typename Y> SharedPtr<Y> dynamicCast() const {
        Y* rep = dynamic_cast<Y*>(mRep);
        SharedPtr<Y> r;
        if (rep) {
            r.mRep = rep;
            r.mUseCount = mUseCount;
            r.mFreeMethod = countedMethod(mFreeMethod);
            ++*mUseCount;
        }
        return r;
    }

    T& operator*() const {
        assert(mRep);
        return *mRep;
    }
    T* operator->() const {
        assert(mRep);
        return mRep;
    }
    T* get() const { return mRep; }
    T* getPointer() const { return mRep; }

    bool unique() const { return mUseCount && *mUseCount == 1; }
    unsigned int useCount() const { return mUseCount ? *mUseCount : 0; }
    unsigned int* useCountPointer() const { return mUseCount; }
    SharedPtrFreeMethod freeMethod() const { return mFreeMethod; }

    bool isNull() const { return mRep == nullptr; }
    explicit operator bool() const { return mRep != nullptr; }

    /// Drops this reference; the object is freed if it was the last.
    void setNull() { release(); }
    void reset() { release(); }

    void swap(SharedPtr& other) noexcept {
        std::swap(mRep, other.mRep);
        std::swap(mUseCount, other.mUseCount);
        std::swap(mFreeMethod, other.mFreeMethod);
    }

private:
    static SharedPtrFreeMethod countedMethod(SharedPtrFreeMethod m) { return m == SPFM_OWNER_VIEW ? SPFM_OWNER : m; }

    void release() {
        if (mUseCount && mFreeMethod != SPFM_OWNER_VIEW && --*mUseCount == 0) {
            switch (mFreeMethod) {
            case SPFM_DELETE:
                delete mRep;
                break;
            case SPFM_DELETE_T:
                if (mRep) {
                    mRep->~T();
                    std::free(const_cast<void*>(static_cast<const void*>(mRep)));
                }
                break;
            case SPFM_FREE:
                std::free(const_cast<void*>(static_cast<const void*>(mRep)));
                break;
            case SPFM_OWNER_VIEW:
            case SPFM_OWNER: {
                SharedPtrOwner* owner = reinterpret_cast<SharedPtrOwner*>(mUseCount);
                mRep = nullptr;
                mUseCount = nullptr;
                owner->destroy(owner);
                return;
            }
            }
            delete mUseCount;
        }
        mRep = nullptr;
        mUseCount = nullptr;
    }

    T* mRep = nullptr;
    unsigned int* mUseCount = nullptr;
    SharedPtrFreeMethod mFreeMethod = SPFM_DELETE;
};

template <class T, class U> inline bool operator==(const SharedPtr<T>& a, const SharedPtr<U>& b) {
    return a.get() == b.get();
}
template <class T, class U> inline bool operator!=(const SharedPtr<T>& a, const SharedPtr<U>& b) {
    return a.get() != b.get();
}
template <class T, class U> inline bool operator<(const SharedPtr<T>& a, const SharedPtr<U>& b) {
    return a.get() < b.get();
}

} // namespace Zorv

#endif
