#include "ZorvVertexIndexData.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "ZorvBufferLock.h"
#include "ZorvException.h"
#include "ZorvHardwareBufferManager.h"

namespace Zorv {

IndexData::IndexData() = default;
IndexData::~IndexData() = default;

IndexData* IndexData::clone(bool copyData, HardwareBufferManagerBase* mgr) const {
    std::unique_ptr<IndexData> dest(new IndexData());
    if (indexBuffer) {
        if (copyData) {
            HardwareBufferManagerBase* pManager = mgr ? mgr : HardwareBufferManager::getSingletonPtr();
            if (!pManager)
                ZORV_EXCEPT(Exception::ERR_INVALID_STATE, "IndexData::clone: no hardware buffer manager exists",
                            "IndexData::clone");
            dest->indexBuffer = pManager->createIndexBuffer(indexBuffer->getType(), indexBuffer->getNumIndexes(),
                                                            indexBuffer->getUsage(), indexBuffer->hasShadowBuffer());
            dest->indexBuffer->copyData(*indexBuffer, 0, 0, indexBuffer->getSizeInBytes(), true);
        } else {
            dest->indexBuffer = indexBuffer;
        }
    }
    dest->indexStart = indexStart;
    dest->indexCount = indexCount;
    return dest.release();
}

namespace {
// Every directed edge of every triangle, bucketed by its first vertex; within a bucket the edges
// are sorted by second vertex and then by triangle, so the triangles owning one edge form an
// ascending run. Buckets hold a handful of edges on real meshes, so a lookup costs a few steps.
class EdgeIndex {
public:
    explicit EdgeIndex(const std::vector<uint32>& idx) {
        const size_t numTris = idx.size() / 3;
        uint32 maxIndex = 0;
        for (uint32 v : idx) maxIndex = std::max(maxIndex, v);
        // Sparse 32-bit indices would make a bucket per possible value wasteful: number the used ones.
        if (size_t(maxIndex) > 2 * idx.size() + 1024) {
            mRemap = idx;
            std::sort(mRemap.begin(), mRemap.end());
            mRemap.erase(std::unique(mRemap.begin(), mRemap.end()), mRemap.end());
        }
        const size_t numBuckets = mRemap.empty() ? size_t(maxIndex) + 1 : mRemap.size();
        mOffsets.assign(numBuckets + 1, 0);
        for (size_t t = 0; t < numTris; ++t)
            for (size_t k = 0; k < 3; ++k) ++mOffsets[bucketOf(idx[t * 3 + k]) + 1];
        for (size_t b = 0; b < numBuckets; ++b) mOffsets[b + 1] += mOffsets[b];
        mEdges.resize(numTris * 3);
        std::vector<uint32> fill(mOffsets.begin(), mOffsets.end() - 1);
        for (size_t t = 0; t < numTris; ++t)
            for (size_t k = 0; k < 3; ++k) {
                const uint32 from = idx[t * 3 + k], to = idx[t * 3 + (k + 1) % 3];
                mEdges[fill[bucketOf(from)]++] = (uint64(to) << 32) | uint32(t);
            }
        for (size_t b = 0; b < numBuckets; ++b)
            std::sort(mEdges.begin() + long(mOffsets[b]), mEdges.begin() + long(mOffsets[b + 1]));
        mSkipped.assign(mEdges.size(), 0);
    }

    /// The first unused triangle owning the directed edge, or `none`.
    uint32 firstUnused(uint32 from, uint32 to, const std::vector<bool>& used, uint32 none) {
        const size_t bucket = bucketOf(from);
        if (bucket + 1 >= mOffsets.size()) return none;
        const auto first = mEdges.begin() + long(mOffsets[bucket]), last = mEdges.begin() + long(mOffsets[bucket + 1]);
        const size_t run = size_t(std::lower_bound(first, last, uint64(to) << 32) - mEdges.begin());
        const size_t end = mOffsets[bucket + 1];
        if (run == end || uint32(mEdges[run] >> 32) != to) return none;
        // Used triangles never become unused again, so the count of used leading entries of a run
        // only grows: each entry is stepped over at most once.
        size_t i = run + mSkipped[run];
        while (i < end && uint32(mEdges[i] >> 32) == to && used[uint32(mEdges[i])]) ++i;
        mSkipped[run] = uint32(i - run);
        return (i < end && uint32(mEdges[i] >> 32) == to) ? uint32(mEdges[i]) : none;
    }

private:
    size_t bucketOf(uint32 v) const {
        if (mRemap.empty()) return v;
        const auto it = std::lower_bound(mRemap.begin(), mRemap.end(), v);
        return (it != mRemap.end() && *it == v) ? size_t(it - mRemap.begin()) : mOffsets.size();
    }

    std::vector<uint32> mRemap;
    std::vector<uint32> mOffsets;
    /// (second vertex << 32) | triangle
    std::vector<uint64> mEdges;
    /// Per run (at its first slot): how many of its leading triangles are known to be used.
    std::vector<uint32> mSkipped;
};
} // namespace

void IndexData::optimiseVertexCacheTriList() {
    if (!indexBuffer || indexBuffer->isLocked()) return;
    const size_t bufferIndexes = indexBuffer->getNumIndexes();
    if (indexStart > bufferIndexes || indexCount > bufferIndexes - indexStart)
        ZORV_EXCEPT(Exception::ERR_INVALID_PARAMETERS,
                    "IndexData::optimiseVertexCacheTriList: indices " + std::to_string(indexStart) + " + " +
                        std::to_string(indexCount) + " exceed the buffer's " + std::to_string(bufferIndexes),
                    "IndexData::optimiseVertexCacheTriList");
    const size_t numTris = indexCount / 3;
    if (numTris < 2) return;

    ScopedBufferLock lock(*indexBuffer, HardwareBuffer::LOCK_NORMAL);
    const bool use32 = indexBuffer->getType() == HardwareIndexBuffer::INDEX_32BIT;
    unsigned char* first = lock.data() + indexStart * indexBuffer->getIndexSize();

    // 16-bit indices are widened while working.
    std::vector<uint32> idx(numTris * 3);
    for (size_t i = 0; i < idx.size(); ++i) {
        if (use32) {
            std::memcpy(&idx[i], first + i * 4, 4);
        } else {
            uint16 v;
            std::memcpy(&v, first + i * 2, 2);
            idx[i] = v;
        }
    }

    // Greedy chaining: the next triangle is the first unused one, in buffer order, that has one of
    // the current triangle's edges reversed (a consistently wound neighbour). Looking the three
    // reversed edges up in an edge index makes the same choice as scanning all triangles, without
    // the quadratic cost.
    EdgeIndex edges(idx);
    const uint32 none = uint32(numTris);
    std::vector<bool> used(numTris, false);
    std::vector<uint32> order;
    order.reserve(numTris);
    size_t nextInOrder = 0;
    while (order.size() < numTris) {
        while (used[nextInOrder]) ++nextInOrder;
        uint32 current = uint32(nextInOrder);
        while (current != none) {
            used[current] = true;
            order.push_back(current);
            const uint32 a = idx[current * 3], b = idx[current * 3 + 1], c = idx[current * 3 + 2];
            current = std::min({edges.firstUnused(b, a, used, none), edges.firstUnused(c, b, used, none),
                                edges.firstUnused(a, c, used, none)});
        }
    }

    for (size_t t = 0; t < numTris; ++t) {
        for (size_t k = 0; k < 3; ++k) {
            const uint32 v = idx[order[t] * 3 + k];
            const size_t at = t * 3 + k;
            if (use32) {
                std::memcpy(first + at * 4, &v, 4);
            } else {
                const uint16 s = uint16(v);
                std::memcpy(first + at * 2, &s, 2);
            }
        }
    }
}

} // namespace Zorv
