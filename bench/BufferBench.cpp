// Hardware buffer hot paths: shadowed uploads, the temporary copy pool, triangle reordering.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "ZorvDefaultHardwareBufferManager.h"
#include "ZorvVertexIndexData.h"

using namespace Zorv;

namespace {

// A buffer whose "device" memory is a plain block, so a shadowed lock-write-unlock costs the
// write into the shadow plus the upload into the block.
class BlockVertexBuffer : public HardwareVertexBuffer {
public:
    // Base classes are built before members, so the inherited mSizeInBytes is already set when it
    // sizes mDevice. The block is filled here as well, which puts the first touch of its memory
    // outside a timed loop.
    BlockVertexBuffer(size_t vertexSize, size_t numVertices)
        : HardwareVertexBuffer(nullptr, vertexSize, numVertices, USAGE_DYNAMIC_WRITE_ONLY, false, true),
          mDevice(mSizeInBytes, 1) {}
    void readData(size_t offset, size_t length, void* dest) override {
        checkRange(offset, length, "BlockVertexBuffer::readData");
        std::memcpy(dest, mDevice.data() + offset, length);
    }
    // Copies just the given range and leaves the rest of the block as it was. The unnamed flag is
    // ignored, so a caller gets no different treatment for a write that may discard the old
    // contents.
    void writeData(size_t offset, size_t length, const void* source, bool) override {
        checkRange(offset, length, "BlockVertexBuffer::writeData");
        std::memcpy(mDevice.data() + offset, source, length);
    }

protected:
    // Hands out a pointer straight into mDevice, whatever the length and lock options. Writes
    // through it land in the block at once, which is why unlockImpl has nothing to do. The pointer
    // stays valid because the vector is not resized after construction.
    void* lockImpl(size_t offset, size_t, LockOptions) override { return mDevice.data() + offset; }
    void unlockImpl() override {}

private:
    std::vector<unsigned char> mDevice;
};

// 16 << 20 is 16,777,216 bytes, or 1,048,576 vertices of 16 bytes.
constexpr size_t kUploadBytes = 16u << 20;

void BM_ShadowedLockWriteUnlock16MB(benchmark::State& state) {
    // The vertex count is derived from kUploadBytes so that the lock below covers the whole buffer
    // exactly. Changing the vertex size means changing both 16s, and it must divide kUploadBytes
    // without a remainder.
    BlockVertexBuffer buffer(16, kUploadBytes / 16);
    std::vector<unsigned char> src(kUploadBytes, 7);
    for (auto _ : state) {
        void* p = buffer.lock(0, kUploadBytes, HardwareBuffer::LOCK_DISCARD);
        std::memcpy(p, src.data(), kUploadBytes);
        buffer.unlock();
        // Makes the compiler treat memory as observed, so that it can't drop the copies as dead
        // stores.
        benchmark::ClobberMemory();
    }
    // Counts the payload once per iteration, although a shadowed upload moves it twice. The rate
    // is therefore directly comparable with BM_Memcpy16MB, which copies the same payload once.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kUploadBytes));
}
BENCHMARK(BM_ShadowedLockWriteUnlock16MB)->Unit(benchmark::kMillisecond);

void BM_Memcpy16MB(benchmark::State& state) {
    // Filling both vectors here keeps the first touch of their pages out of the loop.
    std::vector<unsigned char> src(kUploadBytes, 7), dst(kUploadBytes, 1);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kUploadBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kUploadBytes));
}
BENCHMARK(BM_Memcpy16MB)->Unit(benchmark::kMillisecond);

// ---- temporary buffer copies ---------------------------------------------------------------

class CountingBufferManager : public DefaultHardwareBufferManagerBase {
public:
    // Counts the request before forwarding it unchanged, so an attempt that throws in the base
    // class is counted too.
    HardwareVertexBufferSharedPtr createVertexBuffer(size_t vertexSize, size_t numVerts, HardwareBuffer::Usage usage,
                                                     bool useShadowBuffer = false) override {
        ++creations;
        return DefaultHardwareBufferManagerBase::createVertexBuffer(vertexSize, numVerts, usage, useShadowBuffer);
    }
    // The Crowd constructor sets this back to zero once the meshes exist; the benchmarks then work
    // with differences between readings.
    size_t creations = 0;
};

constexpr int kBorrowers = 1000;
constexpr int kMeshes = 50;
constexpr size_t kMeshVertices = 500;

// 50 meshes (positions and normals in separate buffers) shared by 1,000 animated borrowers. A
// third of the borrowers is off screen at any time, and which third changes every 15 frames, so
// licences expire and copies return to the pool and are lent again.
struct Crowd {
    // Declared first so that it is destroyed last: the vertex data below is created with a pointer
    // to it.
    CountingBufferManager mgr;
    std::vector<std::unique_ptr<VertexData>> meshes;
    std::vector<std::unique_ptr<TempBlendedBufferInfo>> borrowers;
    std::vector<std::unique_ptr<VertexData>> targets;
    int frame = 0;

    // Borrower b uses mesh b % 50, so 1,000 borrowers put 20 on each mesh. Meshes are built first
    // because the borrowers and targets are made from them.
    Crowd() {
        for (int m = 0; m < kMeshes; ++m) {
            auto data = std::make_unique<VertexData>(&mgr);
            // Positions use source 0 and normals source 1. Both elements start at offset 0 because
            // each has a buffer of its own, with 12 bytes (three floats) per vertex.
            data->vertexDeclaration->addElement(0, 0, VET_FLOAT3, SEM_POSITION);
            data->vertexDeclaration->addElement(1, 0, VET_FLOAT3, SEM_NORMAL);
            data->vertexBufferBinding->setBinding(
                0, mgr.createVertexBuffer(12, kMeshVertices, HardwareBuffer::USAGE_STATIC_WRITE_ONLY));
            data->vertexBufferBinding->setBinding(
                1, mgr.createVertexBuffer(12, kMeshVertices, HardwareBuffer::USAGE_STATIC_WRITE_ONLY));
            data->vertexCount = kMeshVertices;
            meshes.push_back(std::move(data));
        }
        for (int b = 0; b < kBorrowers; ++b) {
            auto info = std::make_unique<TempBlendedBufferInfo>();
            info->extractFrom(meshes[size_t(b % kMeshes)].get());
            borrowers.push_back(std::move(info));
            // A separate VertexData for each borrower, so that binding temporary copies to one
            // leaves the mesh and the other borrowers' bindings alone. The raw pointer from clone
            // is owned by the unique_ptr from here on.
            targets.emplace_back(meshes[size_t(b % kMeshes)]->clone(false));
        }
        // Forgets the buffers made for the meshes, 2 x 50 = 100, so that later readings reflect
        // the frames.
        mgr.creations = 0;
    }
    // Releases the users of the buffers before the meshes they were taken from, all while mgr is
    // still alive.
    ~Crowd() {
        borrowers.clear();
        targets.clear();
        meshes.clear();
    }
    // Borrower 0 is hidden in frames 0 to 14 (0 % 3 = 0), visible in 15 to 44 (remainders 1 and
    // 2), and hidden again from 45. That leaves 666 or 667 of the 1,000 borrowers visible in a
    // frame.
    static bool visible(int borrower, int frame) { return (borrower + frame / 15) % 3 != 0; }

    void runFrame() {
        for (int b = 0; b < kBorrowers; ++b) {
            if (!visible(b, frame)) continue;
            TempBlendedBufferInfo& info = *borrowers[size_t(b)];
            // Checks out new copies just when the borrower no longer holds its old ones. Binding
            // follows in either case, and must come after the checkout so that the target receives
            // the current copies.
            if (!info.buffersCheckedOut(true, true)) info.checkoutTempCopies(true, true);
            info.bindTempCopies(targets[size_t(b)].get(), true);
        }
        // Runs once per frame, after all visible borrowers have had their turn. Moving it into the
        // loop would run the pool's housekeeping between borrowers of the same frame.
        mgr._releaseBufferCopies(false);
        ++frame;
    }
};

void BM_TempCopiesPooled(benchmark::State& state) {
    Crowd crowd;
    // Frames 0 to 19 include the first change of visibility, at frame 15, so the pool has met
    // borrowers coming and going before the count is read.
    for (int f = 0; f < 20; ++f) crowd.runFrame();
    const size_t warmup = crowd.mgr.creations;
    // Frames 20 to 59 cross two more changes, at 30 and 45. Creations in this span show whether
    // the warmed-up pool still has to grow.
    for (int f = 20; f < 60; ++f) crowd.runFrame();
    const size_t after = crowd.mgr.creations - warmup;
    for (auto _ : state) crowd.runFrame();
    state.counters["creations_warmup"] = double(warmup);
    state.counters["creations_after_warmup"] = double(after);
    // Subtracting both earlier spans leaves the creations of the timed loop, which starts at frame
    // 60.
    state.counters["creations_timed_frames"] = double(crowd.mgr.creations - warmup - after);
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_TempCopiesPooled)->Unit(benchmark::kMicrosecond);

// Baseline: every visible borrower makes a fresh pair of buffers each frame.
void BM_TempCopiesFreshEachFrame(benchmark::State& state) {
    // Supplies the meshes, targets and manager; its borrowers stay idle. runFrame is not called,
    // so a local frame counter drives the visibility test.
    Crowd crowd;
    int frame = 0;
    for (auto _ : state) {
        for (int b = 0; b < kBorrowers; ++b) {
            if (!Crowd::visible(b, frame)) continue;
            const VertexData& mesh = *crowd.meshes[size_t(b % kMeshes)];
            HardwareVertexBufferSharedPtr p = crowd.mgr.makeBufferCopy(
                mesh.vertexBufferBinding->getBuffer(0), HardwareBuffer::USAGE_DYNAMIC_WRITE_ONLY_DISCARDABLE, true);
            HardwareVertexBufferSharedPtr n = crowd.mgr.makeBufferCopy(
                mesh.vertexBufferBinding->getBuffer(1), HardwareBuffer::USAGE_DYNAMIC_WRITE_ONLY_DISCARDABLE, true);
            // Replaces the pair this target was given when last visible. Hidden borrowers are
            // skipped above and keep their bindings.
            crowd.targets[size_t(b)]->vertexBufferBinding->setBinding(0, p);
            crowd.targets[size_t(b)]->vertexBufferBinding->setBinding(1, n);
        }
        ++frame;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_TempCopiesFreshEachFrame)->Unit(benchmark::kMicrosecond);

// ---- triangle list reordering --------------------------------------------------------------

// A consistently wound grid with its triangles in random order.
std::vector<uint32> shuffledGrid(uint32 w, uint32 h) {
    std::vector<std::array<uint32, 3>> tris;
    for (uint32 y = 0; y < h; ++y)
        for (uint32 x = 0; x < w; ++x) {
            // A row has w + 1 vertices, so c lies directly below a. With w = 250 the first quad
            // has a = 0, b = 1, c = 251, d = 252, giving triangles (0, 251, 1) and (1, 251, 252).
            // They run along their common edge in opposite directions, which is what the neighbour
            // test in directScan looks for.
            const uint32 a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
            tris.push_back({a, c, b});
            tris.push_back({b, c, d});
        }
    // The fixed seed gives the same shuffle on each run, and the same input to both reordering
    // benchmarks for equal arguments.
    std::mt19937 rng(12345);
    std::shuffle(tris.begin(), tris.end(), rng);
    std::vector<uint32> out;
    for (const auto& t : tris) out.insert(out.end(), t.begin(), t.end());
    return out;
}

// Average cache misses per triangle for a profiler of size 16. The buffer must hold at least one
// triangle, since their number is the divisor.
double missesPerTriangle(const HardwareIndexBufferSharedPtr& ib) {
    VertexCacheProfiler profiler(16);
    profiler.profile(ib);
    return double(profiler.getMisses()) / double(ib->getNumIndexes() / 3);
}

void BM_OptimiseVertexCacheTriList(benchmark::State& state) {
    // Two triangles per quad: 5,000 triangles give 10 rows and 100,000 give 200. Arguments should
    // be multiples of 500, because the integer division drops any remainder.
    const uint32 quadsPerRow = 250, rows = uint32(state.range(0)) / 2 / 250;
    const std::vector<uint32> idx32 = shuffledGrid(quadsPerRow, rows);
    // Narrowing is lossless for the registered sizes: 200 rows need 251 x 201 = 50,451 vertices,
    // which 16 bits can index. A much larger grid would wrap.
    const std::vector<uint16> idx(idx32.begin(), idx32.end());
    DefaultHardwareBufferManagerBase mgr;
    IndexData data;
    data.indexBuffer = mgr.createIndexBuffer(HardwareIndexBuffer::INDEX_16BIT, idx.size(), HardwareBuffer::USAGE_STATIC);
    data.indexCount = idx.size();
    data.indexBuffer->writeData(0, data.indexBuffer->getSizeInBytes(), idx.data());
    const double before = missesPerTriangle(data.indexBuffer);
    double after = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Reordering changes the buffer in place, so the shuffled order is restored before each
        // run with the clock paused. Without this, later iterations would get an already ordered
        // list.
        data.indexBuffer->writeData(0, data.indexBuffer->getSizeInBytes(), idx.data());
        state.ResumeTiming();
        data.optimiseVertexCacheTriList();
    }
    // The buffer still holds the result of the last iteration here.
    after = missesPerTriangle(data.indexBuffer);
    state.counters["triangles"] = double(idx.size() / 3);
    state.counters["acmr_before"] = before;
    state.counters["acmr_after"] = after;
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(idx.size() / 3));
}
BENCHMARK(BM_OptimiseVertexCacheTriList)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Baseline: the rule applied by scanning every unused triangle after each step.
void directScan(std::vector<uint32>& idx) {
    const size_t n = idx.size() / 3;
    std::vector<bool> used(n, false);
    std::vector<uint32> out;
    out.reserve(idx.size());
    // True if some edge of t appears in u in the opposite direction. For t = (0, 251, 1) and u =
    // (1, 251, 252), t's edge 251 to 1 matches u's edge 1 to 251. Triangles sharing an edge in the
    // same direction don't count as neighbours.
    auto neighbours = [&](size_t t, size_t u) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                if (idx[t * 3 + size_t(i)] == idx[u * 3 + size_t((j + 1) % 3)] &&
                    idx[t * 3 + size_t((i + 1) % 3)] == idx[u * 3 + size_t(j)])
                    return true;
        return false;
    };
    for (size_t start = 0; start < n; ++start) {
        if (used[start]) continue;
        size_t current = start;
        for (;;) {
            used[current] = true;
            out.insert(out.end(), idx.begin() + long(current * 3), idx.begin() + long(current * 3 + 3));
            size_t next = n;
            // Triangles up to start are all used by now, so the search can begin after it. It
            // stops at the first hit, so the lowest-numbered unused neighbour wins; next == n
            // means none was found, and the outer loop then opens a new chain.
            for (size_t u = start + 1; u < n && next == n; ++u)
                if (!used[u] && neighbours(current, u)) next = u;
            if (next == n) break;
            current = next;
        }
    }
    idx.swap(out);
}

void BM_OptimiseDirectScan(benchmark::State& state) {
    const std::vector<uint32> original = shuffledGrid(250, uint32(state.range(0)) / 2 / 250);
    for (auto _ : state) {
        // directScan overwrites its argument, so it needs a fresh copy; that copy is part of the
        // measured time.
        std::vector<uint32> idx = original;
        directScan(idx);
        benchmark::DoNotOptimize(idx.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(original.size() / 3));
}
// Each triangle can trigger a scan over all others: up to about 25 million tests for 5,000
// triangles, but 10 billion for 100,000.
BENCHMARK(BM_OptimiseDirectScan)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace
