// Whole-image pixel conversion against memcpy of the destination's bytes, the floor any
// conversion that writes those bytes can reach.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ZorvPixelBox.h"
#include "ZorvPixelFormat.h"

using namespace Zorv;

namespace {

const uint32 kSide = 1024;

std::vector<uint8> image(PixelFormat format) {
    std::vector<uint8> bytes(PixelUtil::getMemorySize(kSide, kSide, 1, format));
    uint32 seed = 12345;
    for (uint8& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8(seed >> 24);
    }
    if (format == PF_FLOAT32_RGBA) { // keep floats finite and in range, as real images are
        float* f = reinterpret_cast<float*>(bytes.data());
        for (size_t i = 0; i < bytes.size() / 4; ++i) f[i] = float(i % 256) / 255.0f;
    }
    return bytes;
}

void convert(benchmark::State& state, PixelFormat srcFormat, PixelFormat dstFormat) {
    std::vector<uint8> src = image(srcFormat);
    std::vector<uint8> dst(PixelUtil::getMemorySize(kSide, kSide, 1, dstFormat));
    const PixelBox srcBox(kSide, kSide, 1, srcFormat, src.data());
    const PixelBox dstBox(kSide, kSide, 1, dstFormat, dst.data());
    for (auto _ : state) {
        PixelUtil::bulkPixelConversion(srcBox, dstBox);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

/// Baseline: copying as many bytes as the conversion writes.
void copyBaseline(benchmark::State& state, PixelFormat dstFormat) {
    std::vector<uint8> src = image(dstFormat);
    std::vector<uint8> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dst.size()));
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
}

} // namespace

// 4 MB written per image.
BENCHMARK_CAPTURE(copyBaseline, memcpy_4MB, PF_A8R8G8B8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(convert, R8G8B8A8_to_B8G8R8A8, PF_R8G8B8A8, PF_B8G8R8A8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(convert, R8G8B8_to_X8R8G8B8, PF_R8G8B8, PF_X8R8G8B8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(convert, A8R8G8B8_to_A8B8G8R8, PF_A8R8G8B8, PF_A8B8G8R8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(convert, A8R8G8B8_to_A8R8G8B8_copy, PF_A8R8G8B8, PF_A8R8G8B8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(convert, FLOAT32_RGBA_to_A8R8G8B8_generic, PF_FLOAT32_RGBA, PF_A8R8G8B8)
    ->Unit(benchmark::kMicrosecond);
// 3 MB written per image.
BENCHMARK_CAPTURE(copyBaseline, memcpy_3MB, PF_R8G8B8)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(convert, A8R8G8B8_to_R8G8B8, PF_A8R8G8B8, PF_R8G8B8)->Unit(benchmark::kMicrosecond);
// 2 MB written per image.
BENCHMARK_CAPTURE(copyBaseline, memcpy_2MB, PF_R5G6B5)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(convert, A8R8G8B8_to_R5G6B5_generic, PF_A8R8G8B8, PF_R5G6B5)->Unit(benchmark::kMicrosecond);
