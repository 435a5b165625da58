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
// Every directed edge of every triangle, sorted by edge and then by triangle, so that the triangles
// owning an edge form one ascending run found by binary search.
struct EdgeIndex {
    std::vector<uint64> keys;
    std::vector<uint32> triangles;
    /// Per run (at its first slot): how many of its leading triangles are known to be used.
    std::vector<uint32> skipped;

    static uint64 key(uint32 from, uint32 to) { return (uint64(from) << 32) | to; }

    explicit EdgeIndex(const std::vector<uint32>& idx) {
        const size_t numTris = idx.size() / 3;
        std::vector<std::pair<uint64, uint32>> edges;
        edges.reserve(numTris * 3);
        for (size_t t = 0; t < numTris; ++t) {
            const uint32 a = idx[t * 3], b = idx[t * 3 + 1], c = idx[t * 3 + 2];
            edges.emplace_back(key(a, b), uint32(t));
            edges.emplace_back(key(b, c), uint32(t));
            edges.emplace_back(key(c, a), uint32(t));
        }
        std::sort(edges.begin(), edges.end());
        keys.reserve(edges.size());
        triangles.reserve(edges.size());
        for (const auto& e : edges) {
            keys.push_back(e.first);
            triangles.push_back(e.second);
        }
        skipped.assign(edges.size(), 0);
    }

    /// The first unused triangle owning the directed edge, or `none`.
    uint32 firstUnused(uint32 from, uint32 to, const std::vector<bool>& used, uint32 none) {
        const uint64 k = key(from, to);
        const size_t begin = size_t(std::lower_bound(keys.begin(), keys.end(), k) - keys.begin());
        if (begin == keys.size() || keys[begin] != k) return none;
        // Used triangles never become unused again, so the count of used leading entries of a run
        // only grows: each entry is stepped over at most once.
        size_t i = begin + skipped[begin];
        while (i < keys.size() && keys[i] == k && used[triangles[i]]) ++i;
        skipped[begin] = uint32(i - begin);
        return (i < keys.size() && keys[i] == k) ? triangles[i] : none;
    }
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
