/*
 * Simulates a first-in, first-out vertex cache and counts hits and misses. profile feeds the
 * indices of a buffer through inCache, and the counts add up over calls, since flush empties only
 * the cache.
 */
#include "ZorvVertexIndexData.h"

#include <algorithm>
#include <cstring>

#include "ZorvBufferLock.h"

namespace Zorv {

VertexCacheProfiler::VertexCacheProfiler(unsigned int cachesize) : mSize(cachesize) { mCache.reserve(cachesize); }

void VertexCacheProfiler::flush() {
    mCache.clear();
    mNext = 0;
}

bool VertexCacheProfiler::inCache(unsigned int index) {
    // A hit does not move the entry, so a reused index is still replaced in its turn.
    if (std::find(mCache.begin(), mCache.end(), index) != mCache.end()) {
        ++mHit;
        return true;
    }
    ++mMiss;
    // Without slots each lookup is a miss, and the modulo below would divide by zero.
    if (mSize == 0) return false;
    if (mCache.size() < mSize) {
        mCache.push_back(index);
    } else {
        // The slots fill in order, so the next one to replace is always the oldest.
        mCache[mNext] = index;
        mNext = (mNext + 1) % mSize;
    }
    return false;
}

void VertexCacheProfiler::profile(const HardwareIndexBufferSharedPtr& indexBuffer) {
    // A null or already locked buffer leaves the counts alone.
    if (!indexBuffer || indexBuffer->isLocked()) return;
    ScopedBufferLock lock(*indexBuffer, HardwareBuffer::LOCK_READ_ONLY);
    const unsigned char* p = lock.data();
    const bool use32 = indexBuffer->getType() == HardwareIndexBuffer::INDEX_32BIT;
    for (size_t i = 0; i < indexBuffer->getNumIndexes(); ++i) {
        if (use32) {
            uint32 v;
            std::memcpy(&v, p + i * 4, 4);
            inCache(v);
        } else {
            uint16 v;
            std::memcpy(&v, p + i * 2, 2);
            inCache(v);
        }
    }
}

} // namespace Zorv
