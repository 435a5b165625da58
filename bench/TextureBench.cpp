// Uploading an image into a texture of the null render system (create the texture, allocate its
// surface, copy or convert the pixels, remove it again) against a memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ZorvImage.h"
#include "ZorvLogManager.h"
#include "ZorvRenderSystem.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvRoot.h"
#include "ZorvTextureManager.h"

using namespace Zorv;

namespace {

constexpr uint32 kSide = 2048;
constexpr size_t kBytes = size_t(kSide) * kSide * 4;

// Root started on the null render system, loaded through a plug-in list.
class NullTextures {
public:
    NullTextures() {
        mLogs.createLog("bench-textures.log", true, false, true)->setLogDetail(LL_LOW);
        const String list = "bench-texture-plugins.cfg";
        {
            std::FILE* f = std::fopen(list.c_str(), "w");
            std::fprintf(f, "PluginFolder=%s\nPlugin=RenderSystem_Null\n", ZORV_BENCH_PLUGIN_DIR);
            std::fclose(f);
        }
        mRoot = std::make_unique<Root>(list, "", "");
        RenderSystem* rs = mRoot->getRenderSystemByName("Null Render System");
        if (!rs) throw std::runtime_error("the null render system plug-in was not found in " ZORV_BENCH_PLUGIN_DIR);
        mRoot->setRenderSystem(rs);
        mRoot->initialise(false);
        manager().setVerbose(false);
    }
    ~NullTextures() { mRoot->shutdown(); }
    TextureManager& manager() { return *TextureManager::getSingletonPtr(); }

private:
    LogManager mLogs;
    std::unique_ptr<Root> mRoot;
};

std::vector<uchar> pattern() {
    std::vector<uchar> bytes(kBytes);
    for (size_t i = 0; i < kBytes; ++i) bytes[i] = uchar(i * 131 + (i >> 12));
    return bytes;
}

void uploadLoop(benchmark::State& state, PixelFormat desired) {
    NullTextures textures;
    TextureManager& tm = textures.manager();
    std::vector<uchar> bytes = pattern();
    Image img;
    img.loadDynamicImage(bytes.data(), kSide, kSide, 1, PF_A8R8G8B8);
    for (auto _ : state) {
        TexturePtr tex = tm.loadImage("bench", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, img, TEX_TYPE_2D,
                                      0, 1.0f, false, desired);
        benchmark::DoNotOptimize(tex.get());
        tm.remove(tex->getHandle());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}

// The target: at least half memcpy's bytes per second with equal formats.
void BM_LoadImage_NullRS_2048_A8R8G8B8(benchmark::State& state) { uploadLoop(state, PF_UNKNOWN); }
BENCHMARK(BM_LoadImage_NullRS_2048_A8R8G8B8)->Unit(benchmark::kMillisecond);

// With a conversion on the way (for scale only; no target).
void BM_LoadImage_NullRS_2048_A8R8G8B8_To_A8B8G8R8(benchmark::State& state) { uploadLoop(state, PF_A8B8G8R8); }
BENCHMARK(BM_LoadImage_NullRS_2048_A8R8G8B8_To_A8B8G8R8)->Unit(benchmark::kMillisecond);

// Baseline: a memcpy of the image's bytes into memory that was written before.
void BM_Memcpy_2048_A8R8G8B8(benchmark::State& state) {
    std::vector<uchar> src = pattern();
    std::vector<uchar> dst(kBytes, 1);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), kBytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_Memcpy_2048_A8R8G8B8)->Unit(benchmark::kMillisecond);

// Both in turn within each iteration, so that the machine's load changes hit both alike: the
// counter "speed_vs_memcpy" is memcpy's time over loadImage's (the target is at least 0.5).
void BM_LoadImageVsMemcpyPaired_2048_A8R8G8B8(benchmark::State& state) {
    NullTextures textures;
    TextureManager& tm = textures.manager();
    std::vector<uchar> bytes = pattern();
    std::vector<uchar> dst(kBytes, 1);
    Image img;
    img.loadDynamicImage(bytes.data(), kSide, kSide, 1, PF_A8R8G8B8);
    typedef std::chrono::steady_clock Clock;
    Clock::duration loadTime{}, copyTime{};
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        TexturePtr tex = tm.loadImage("bench", ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME, img, TEX_TYPE_2D, 0);
        tm.remove(tex->getHandle());
        tex.setNull();
        const Clock::time_point t1 = Clock::now();
        std::memcpy(dst.data(), bytes.data(), kBytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
        const Clock::time_point t2 = Clock::now();
        loadTime += t1 - t0;
        copyTime += t2 - t1;
    }
    state.counters["speed_vs_memcpy"] =
        std::chrono::duration<double>(copyTime).count() / std::chrono::duration<double>(loadTime).count();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes) * 2);
}
BENCHMARK(BM_LoadImageVsMemcpyPaired_2048_A8R8G8B8)->Unit(benchmark::kMillisecond);

} // namespace
