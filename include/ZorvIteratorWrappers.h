/**
 * @file ZorvIteratorWrappers.h
 * @brief Small walkers over the library's maps and vectors.
 */
#ifndef ZORV_ITERATORWRAPPERS_H
#define ZORV_ITERATORWRAPPERS_H

#include <cassert>

namespace Zorv {

/**
 * @brief Walks a vector-like container from a begin to an end iterator.
 *
 * It does not own the container; changing the container while walking it
 * invalidates the walker as it would a standard iterator.
 */
template <typename T> class VectorIterator {
public:
    typedef typename T::value_type ValueType;
    typedef typename T::iterator iterator;

    // Both iterators must come from the same container, with `last` reachable from `start`; a part
    // of the container can be walked this way.
    VectorIterator(iterator start, iterator last) : mCurrent(start), mEnd(last) {}
    // When `T` is a `HashedVector`, the non-const `begin()` called here marks its hash dirty once;
    // later writes through `peekNextPtr` do not mark it again.
    explicit VectorIterator(T& c) : mCurrent(c.begin()), mEnd(c.end()) {}

    bool hasMoreElements() const { return mCurrent != mEnd; }
    // Returns a copy of the current element, then steps. The end is not checked, so ask
    // `hasMoreElements` first: over {7, 9} two calls give 7 and 9, after which it returns false.
    ValueType getNext() { return *mCurrent++; }
    ValueType peekNext() const { return *mCurrent; }
    // Points into the container itself, so writing through it changes the stored element, unlike
    // the copy from `peekNext`.
    ValueType* peekNextPtr() const { return &(*mCurrent); }
    void moveNext() { ++mCurrent; }
    // Gives the current position, not the original start: after one `getNext` over {7, 9}, a
    // range-based for visits just 9 and leaves the walker where it was.
    iterator begin() const { return mCurrent; }
    iterator end() const { return mEnd; }

private:
    iterator mCurrent;
    iterator mEnd;
};

/// Read-only form of `VectorIterator`.
template <typename T> class ConstVectorIterator {
public:
    typedef typename T::value_type ValueType;
    typedef typename T::const_iterator const_iterator;

    ConstVectorIterator(const_iterator start, const_iterator last) : mCurrent(start), mEnd(last) {}
    // The const reference selects the const `begin()`, so walking a `HashedVector` this way leaves
    // its cached hash valid.
    explicit ConstVectorIterator(const T& c) : mCurrent(c.begin()), mEnd(c.end()) {}

    bool hasMoreElements() const { return mCurrent != mEnd; }
    ValueType getNext() { return *mCurrent++; }
    ValueType peekNext() const { return *mCurrent; }
    const ValueType* peekNextPtr() const { return &(*mCurrent); }
    void moveNext() { ++mCurrent; }
    const_iterator begin() const { return mCurrent; }
    const_iterator end() const { return mEnd; }

private:
    const_iterator mCurrent;
    const_iterator mEnd;
};

/// Walks a map; `getNext` returns the value, `peekNextKey` the key.
template <typename T> class MapIterator {
public:
    typedef typename T::mapped_type MappedType;
    typedef typename T::key_type KeyType;
    typedef typename T::iterator iterator;

    MapIterator(iterator start, iterator last) : mCurrent(start), mEnd(last) {}
    explicit MapIterator(T& c) : mCurrent(c.begin()), mEnd(c.end()) {}

    bool hasMoreElements() const { return mCurrent != mEnd; }
    // The step discards access to the key, so call `peekNextKey` before this when both are needed.
    // With a `std::map`, the entry just returned may be erased, since the walker has already moved
    // past it.
    MappedType getNext() { return (mCurrent++)->second; }
    MappedType peekNextValue() const { return mCurrent->second; }
    KeyType peekNextKey() const { return mCurrent->first; }
    MappedType* peekNextValuePtr() const { return &(mCurrent->second); }
    void moveNext() { ++mCurrent; }
    iterator begin() const { return mCurrent; }
    iterator end() const { return mEnd; }

private:
    iterator mCurrent;
    iterator mEnd;
};

/// Read-only form of `MapIterator`.
template <typename T> class ConstMapIterator {
public:
    typedef typename T::mapped_type MappedType;
    typedef typename T::key_type KeyType;
    typedef typename T::const_iterator const_iterator;

    ConstMapIterator(const_iterator start, const_iterator last) : mCurrent(start), mEnd(last) {}
    explicit ConstMapIterator(const T& c) : mCurrent(c.begin()), mEnd(c.end()) {}

    bool hasMoreElements() const { return mCurrent != mEnd; }
    MappedType getNext() { return (mCurrent++)->second; }
    MappedType peekNextValue() const { return mCurrent->second; }
    KeyType peekNextKey() const { return mCurrent->first; }
    // The const covers the mapped value itself; when that is a pointer, the object it points to
    // can still be changed.
    const MappedType* peekNextValuePtr() const { return &(mCurrent->second); }
    void moveNext() { ++mCurrent; }
    const_iterator begin() const { return mCurrent; }
    const_iterator end() const { return mEnd; }

private:
    const_iterator mCurrent;
    const_iterator mEnd;
};

} // namespace Zorv

#endif
