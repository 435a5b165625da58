// Triangle reordering for the vertex cache, the cache profiler and index data cloning.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "ZorvDefaultHardwareBufferManager.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;

namespace {

// The ordering rule written out the slow way: after each triangle, scan every unused triangle in
// buffer order for the first that has one of its edges reversed.
std::vector<uint32> referenceOrder(const std::vector<uint32>& idx) {
    const size_t n = idx.size() / 3;
    std::vector<bool> used(n, false);
    std::vector<uint32> out;
    // Triangles t and u are neighbours when an edge of t appears in u in the opposite direction.
    // In a 1 × 1 grid {0, 2, 1} has the edge 2→1 and {1, 2, 3} has 1→2, so they match. Two copies
    // of the same triangle with the same winding do not, unless the triangle is degenerate.
    auto neighbours = [&](size_t t, size_t u) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (idx[t * 3 + i] == idx[u * 3 + (j + 1) % 3] && idx[t * 3 + (i + 1) % 3] == idx[u * 3 + j])
                    return true;
        return false;
    };
    // Each pass starts a new chain at the first triangle still unused, so triangles without
    // neighbours are also emitted, each exactly once.
    for (size_t start = 0; start < n; ++start) {
        if (used[start]) continue;
        size_t current = start;
        for (;;) {
            used[current] = true;
            out.insert(out.end(), idx.begin() + long(current * 3), idx.begin() + long(current * 3 + 3));
            // The value n stands for "none found". The scan stops at the first match, since the
            // lowest position in the buffer must win when several neighbours are free.
            size_t next = n;
            for (size_t u = 0; u < n && next == n; ++u)
                if (!used[u] && neighbours(current, u)) next = u;
            if (next == n) break;
            current = next;
        }
    }
    return out;
}

// A consistently wound grid of w × h quads, triangles shuffled.
std::vector<uint32> shuffledGrid(uint32 w, uint32 h, unsigned seed) {
    std::vector<std::vector<uint32>> tris;
    for (uint32 y = 0; y < h; ++y)
        for (uint32 x = 0; x < w; ++x) {
            // A row has w + 1 vertices, so c lies directly below a. Both triangles use the
            // diagonal b–c in opposite directions, which is what makes them neighbours under the
            // rule above.
            const uint32 a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
            tris.push_back({a, c, b});
            tris.push_back({b, c, d});
        }
    // The standard fixes the generator's sequence but not how std::shuffle uses it, so the order
    // may differ between libraries. Tests must derive their expectations from the returned list
    // and not from a stored order.
    std::mt19937 rng(seed);
    std::shuffle(tris.begin(), tris.end(), rng);
    std::vector<uint32> out;
    for (const auto& t : tris) out.insert(out.end(), t.begin(), t.end());
    return out;
}

// T decides the index type of the buffer, so values must fit it: with uint16 anything above 65535
// would be cut off while narrowing.
template <typename T>
HardwareIndexBufferSharedPtr makeIndexBuffer(HardwareBufferManagerBase& mgr, const std::vector<uint32>& idx) {
    HardwareIndexBufferSharedPtr ib =
        mgr.createIndexBuffer(sizeof(T) == 2 ? HardwareIndexBuffer::INDEX_16BIT : HardwareIndexBuffer::INDEX_32BIT,
                              idx.size(), HardwareBuffer::USAGE_STATIC);
    std::vector<T> narrow(idx.begin(), idx.end());
    ib->writeData(0, ib->getSizeInBytes(), narrow.data());
    return ib;
}

// T must match the buffer's index type. The vector is sized by index count but filled by byte
// size, so reading a 32-bit buffer as uint16 would write past its end. Widening the result lets
// both types be compared with the same expected list.
template <typename T> std::vector<uint32> readIndexes(const HardwareIndexBufferSharedPtr& ib) {
    std::vector<T> narrow(ib->getNumIndexes());
    ib->readData(0, ib->getSizeInBytes(), narrow.data());
    return std::vector<uint32>(narrow.begin(), narrow.end());
}

} // namespace

TEST(IndexData, OptimiseMakesTheSameChoicesAsTheDirectScan) {
    DefaultHardwareBufferManagerBase mgr;
    // Grids, plus a mesh with inconsistent winding, duplicated and degenerate triangles.
    std::vector<std::vector<uint32>> meshes = {shuffledGrid(7, 5, 1), shuffledGrid(12, 12, 2), shuffledGrid(1, 1, 3)};
    std::vector<uint32> messy = shuffledGrid(4, 4, 4);
    // In this grid {0, 5, 1} is already a triangle, and {0, 1, 5} reverses all three of its edges.
    // Some edges now belong to more than two triangles, so the result depends on picking the first
    // free neighbour in buffer order.
    messy.insert(messy.end(), {0, 1, 5, 0, 1, 5, 3, 3, 3, 6, 5, 1, 1, 0, 5});
    meshes.push_back(messy);

    for (size_t m = 0; m < meshes.size(); ++m) {
        SCOPED_TRACE(m);
        const std::vector<uint32>& idx = meshes[m];
        // The same mesh runs through both index widths, which must give one and the same order.
        IndexData data16, data32;
        data16.indexBuffer = makeIndexBuffer<uint16>(mgr, idx);
        data32.indexBuffer = makeIndexBuffer<uint32>(mgr, idx);
        data16.indexCount = data32.indexCount = idx.size();
        data16.optimiseVertexCacheTriList();
        data32.optimiseVertexCacheTriList();
        const std::vector<uint32> expected = referenceOrder(idx);
        EXPECT_EQ(readIndexes<uint16>(data16.indexBuffer), expected);
        EXPECT_EQ(readIndexes<uint32>(data32.indexBuffer), expected);
    }

    // Widely spread 32-bit indices take another path through the edge lookup.
    std::vector<uint32> sparse = shuffledGrid(6, 6, 6);
    // The largest vertex of a 6 × 6 grid is 48, which becomes 48,000,151. Nothing wraps in 32
    // bits, so distinct vertices stay distinct and the adjacency is unchanged.
    for (uint32& v : sparse) v = v * 1000003u + 7u;
    IndexData data;
    data.indexBuffer = makeIndexBuffer<uint32>(mgr, sparse);
    data.indexCount = sparse.size();
    data.optimiseVertexCacheTriList();
    EXPECT_EQ(readIndexes<uint32>(data.indexBuffer), referenceOrder(sparse));
}

TEST(IndexData, OptimiseImprovesCacheUseAndLeavesOtherIndicesAlone) {
    DefaultHardwareBufferManagerBase mgr;
    std::vector<uint32> idx = shuffledGrid(30, 30, 9);
    idx.insert(idx.begin(), {900, 901, 902}); // before the range
    idx.push_back(903);                       // after it: not a whole triangle
    IndexData data;
    data.indexBuffer = makeIndexBuffer<uint32>(mgr, idx);
    data.indexStart = 3;
    // The grid has 30 × 30 × 2 = 1800 triangles, so the range is 5400 of the 5404 indices,
    // starting at 3.
    data.indexCount = idx.size() - 4;

    VertexCacheProfiler before(16);
    before.profile(data.indexBuffer);
    data.optimiseVertexCacheTriList();
    VertexCacheProfiler after(16);
    after.profile(data.indexBuffer);
    // Reordering must bring the misses below half. The total of hits and misses stays the same,
    // because the number of indices does not change.
    EXPECT_LT(after.getMisses() * 2, before.getMisses());
    EXPECT_EQ(before.getHits() + before.getMisses(), after.getHits() + after.getMisses());

    const std::vector<uint32> result = readIndexes<uint32>(data.indexBuffer);
    EXPECT_EQ(std::vector<uint32>(result.begin(), result.begin() + 3), (std::vector<uint32>{900, 901, 902}));
    EXPECT_EQ(result.back(), 903u);
    // Sorting both ranges shows that no index was lost, added or replaced. The exact triangle
    // order is covered by the comparison with referenceOrder.
    std::vector<uint32> sortedBefore(idx.begin() + 3, idx.end() - 1), sortedAfter(result.begin() + 3, result.end() - 1);
    std::sort(sortedBefore.begin(), sortedBefore.end());
    std::sort(sortedAfter.begin(), sortedAfter.end());
    EXPECT_EQ(sortedBefore, sortedAfter);

    // A locked buffer is left as it is.
    IndexData locked;
    locked.indexBuffer = makeIndexBuffer<uint32>(mgr, shuffledGrid(3, 3, 5));
    locked.indexCount = locked.indexBuffer->getNumIndexes();
    const std::vector<uint32> original = readIndexes<uint32>(locked.indexBuffer);
    // Even a read lock has to keep the optimiser out, and it must return without throwing. The
    // lock is released before reading back, because readIndexes needs access of its own.
    locked.indexBuffer->lock(HardwareBuffer::LOCK_READ_ONLY);
    locked.optimiseVertexCacheTriList();
    locked.indexBuffer->unlock();
    EXPECT_EQ(readIndexes<uint32>(locked.indexBuffer), original);
}

TEST(VertexCacheProfiler, CountsHitsAndMissesOfAFirstInFirstOutCache) {
    // A hit does not renew an entry: 1 is hit right before 4 arrives and is still the one evicted.
    // A cache that drops the least recently used entry would evict 2 instead.
    VertexCacheProfiler cache(3);
    // 1 2 3 miss; 1 hit; 4 miss (evicts 1); 1 miss (evicts 2); 3 hit; 2 miss.
    for (unsigned int i : {1u, 2u, 3u, 1u, 4u, 1u, 3u, 2u}) cache.inCache(i);
    EXPECT_EQ(cache.getHits(), 2u);
    EXPECT_EQ(cache.getMisses(), 6u);
    cache.flush();
    EXPECT_FALSE(cache.inCache(3));
    cache.reset();
    EXPECT_EQ(cache.getHits() + cache.getMisses(), 0u);
}

TEST(IndexData, CloneCopiesOrSharesTheBuffer) {
    DefaultHardwareBufferManagerBase mgr;
    IndexData data;
    data.indexBuffer = makeIndexBuffer<uint16>(mgr, {0, 1, 2, 2, 1, 3});
    data.indexStart = 3;
    data.indexCount = 3;
    // The caller owns what clone returns, hence the unique_ptr. Both clones are declared after the
    // manager and so are destroyed before it.
    std::unique_ptr<IndexData> deep(data.clone(true, &mgr));
    std::unique_ptr<IndexData> shallow(data.clone(false));
    EXPECT_NE(deep->indexBuffer, data.indexBuffer);
    EXPECT_EQ(deep->indexBuffer->getType(), HardwareIndexBuffer::INDEX_16BIT);
    // The deep copy holds all six indices and not just the three in use, so indexStart keeps its
    // meaning without adjustment.
    EXPECT_EQ(readIndexes<uint16>(deep->indexBuffer), (std::vector<uint32>{0, 1, 2, 2, 1, 3}));
    // The shallow clone points to the same buffer, so a write through one would be seen by the
    // other.
    EXPECT_EQ(shallow->indexBuffer, data.indexBuffer);
    EXPECT_EQ(deep->indexStart, 3u);
    EXPECT_EQ(deep->indexCount, 3u);
}
