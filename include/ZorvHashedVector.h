/**
 * @file ZorvHashedVector.h
 * @brief A vector that keeps a hash of its contents, and the byte hash it uses.
 */
#ifndef ZORV_HASHEDVECTOR_H
#define ZORV_HASHEDVECTOR_H

#include "ZorvPrerequisites.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Zorv {

/**
 * @brief Hashes `len` bytes with the SuperFastHash algorithm.
 *
 * @param hashSoFar the value to continue from; 0 starts a new hash, seeded with `len`.
 * @return 0 for null data or a length below 1.
 */
ZORV_EXPORT uint32 FastHash(const char* data, int len, uint32 hashSoFar = 0);

/**
 * @brief An ordered list with a cached 32-bit hash of its elements' bytes.
 *
 * The hash feeds every element's bytes, in list order, into `FastHash`, each call continuing from
 * the previous result; an empty list hashes to 0. Appending to a list whose hash is up to date extends
 * the hash in place; every other change only marks it dirty, and `getHash` recomputes it. Mutable
 * access through iterators or `operator[]` also marks it dirty, since the caller may write through it.
 * `T` must be trivially copyable (the list is meant for pointers).
 */
template <typename T> class HashedVector {
public:
    typedef std::vector<T> VectorImpl;
    typedef typename VectorImpl::value_type value_type;
    typedef typename VectorImpl::size_type size_type;
    typedef typename VectorImpl::difference_type difference_type;
    typedef typename VectorImpl::reference reference;
    typedef typename VectorImpl::const_reference const_reference;
    typedef typename VectorImpl::iterator iterator;
    typedef typename VectorImpl::const_iterator const_iterator;
    typedef typename VectorImpl::reverse_iterator reverse_iterator;
    typedef typename VectorImpl::const_reverse_iterator const_reverse_iterator;

    HashedVector() = default;
    explicit HashedVector(size_type n) : mList(n), mListHashDirty(n > 0) {}
    HashedVector(size_type n, const T& t) : mList(n, t), mListHashDirty(n > 0) {}
    template <class InputIterator>
    HashedVector(InputIterator a, InputIterator b) : mList(a, b), mListHashDirty(!mList.empty()) {}

    iterator begin() { dirtyHash(); return mList.begin(); }
    iterator end() { return mList.end(); }
    const_iterator begin() const { return mList.begin(); }
    const_iterator end() const { return mList.end(); }
    reverse_iterator rbegin() { dirtyHash(); return mList.rbegin(); }
    reverse_iterator rend() { return mList.rend(); }
    const_reverse_iterator rbegin() const { return mList.rbegin(); }
    const_reverse_iterator rend() const { return mList.rend(); }

    size_type size() const { return mList.size(); }
    size_type max_size() const { return mList.max_size(); }
    size_type capacity() const { return mList.capacity(); }
    bool empty() const { return mList.empty(); }
    void reserve(size_type n) { mList.reserve(n); }

    reference operator[](size_type n) { dirtyHash(); return mList[n]; }
    const_reference operator[](size_type n) const { return mList[n]; }
    reference at(size_type n) { dirtyHash(); return mList.at(n); }
    const_reference at(size_type n) const { return mList.at(n); }
    reference front() { dirtyHash(); return mList.front(); }
    const_reference front() const { return mList.front(); }
    reference back() { dirtyHash(); return mList.back(); }
    const_reference back() const { return mList.back(); }

    /// Appends; a clean hash is extended with the new element's bytes.
    void push_back(const T& t) {
        mList.push_back(t);
        if (!mListHashDirty) addToHash(t);
    }
    void pop_back() {
        mList.pop_back();
        dirtyHash();
    }
    void swap(HashedVector& rhs) {
        mList.swap(rhs.mList);
        std::swap(mListHash, rhs.mListHash);
        std::swap(mListHashDirty, rhs.mListHashDirty);
    }
    iterator insert(iterator pos, const T& t) {
        dirtyHash();
        return mList.insert(pos, t);
    }
    template <class InputIterator> void insert(iterator pos, InputIterator f, InputIterator l) {
        dirtyHash();
        mList.insert(pos, f, l);
    }
    void insert(iterator pos, size_type n, const T& x) {
        dirtyHash();
        mList.insert(pos, n, x);
    }
    iterator erase(iterator pos) {
        dirtyHash();
        return mList.erase(pos);
    }
    iterator erase(iterator first, iterator last) {
        dirtyHash();
        return mList.erase(first, last);
    }
    /// Empties the list; its hash becomes 0 and is clean.
    void clear() {
        mList.clear();
        mListHash = 0;
        mListHashDirty = false;
    }
    void resize(size_type n, const T& t = T()) {
        if (n == mList.size()) return;
        mList.resize(n, t);
        dirtyHash();
    }

    bool operator==(const HashedVector& b) const { return getHash() == b.getHash() && mList == b.mList; }
    bool operator!=(const HashedVector& b) const { return !(*this == b); }
    bool operator<(const HashedVector& b) const { return mList < b.mList; }

    /// The hash of the current contents, recomputed first when dirty.
    uint32 getHash() const {
        if (mListHashDirty) recalcHash();
        return mListHash;
    }

    /// Marks the hash out of date, e.g. after writing through a held iterator.
    void dirtyHash() { mListHashDirty = true; }
    bool isHashDirty() const { return mListHashDirty; }

private:
    void addToHash(const T& newPtr) const {
        // Every byte of the element counts: on 64-bit systems a pointer has eight of them, and
        // hashing only four would make lights that differ in their upper address bits collide.
        mListHash = FastHash(reinterpret_cast<const char*>(&newPtr), static_cast<int>(sizeof(T)), mListHash);
    }
    void recalcHash() const {
        mListHash = 0;
        for (const T& t : mList) addToHash(t);
        mListHashDirty = false;
    }

    VectorImpl mList;
    mutable uint32 mListHash = 0;
    mutable bool mListHashDirty = false;
};

/// The lights that affect a renderable or movable object, nearest first.
typedef HashedVector<Light*> LightList;

} // namespace Zorv

#endif
