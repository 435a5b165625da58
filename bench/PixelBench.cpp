// Whole-image pixel conversion on a 4096 x 4096 image. Every case also runs a memcpy of the
// larger of the bytes it reads and the bytes it writes in the same iterations, alternating with
// the conversion, so that the "x_memcpy" counter (memcpy time / conversion time; 1 means as fast
// as copying the larger side) compares the two under the same machine load: a conversion that
// narrows its pixels must still read all of the wider source. Iteration time is the conversion
// alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "ZorvPixelBox.h"
#include "ZorvPixelFormat.h"

using namespace Zorv;

namespace {

const uint32 kSide = 4096;
// Pitched cases address a 4096 x 4096 box inside a wider image, as a sub-rectangle of an atlas is.
const uint32 kPitchedWidth = 4096 + 96;

std::vector<uint8> image(PixelFormat format, size_t pixels) {
    std::vector<uint8> bytes(pixels * PixelUtil::getNumElemBytes(format));
    uint32 seed = 12345;
    for (uint8& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8(seed >> 24);
    }
    if (PixelUtil::isFloatingPoint(format)) { // keep floats finite and in range, as real images are
        const size_t channelBytes = PixelUtil::getComponentType(format) == PCT_FLOAT16 ? 2 : 4;
        for (size_t i = 0; i < bytes.size() / channelBytes; ++i) {
            const float v = float(i % 256) / 255.0f;
            if (channelBytes == 4) {
                std::memcpy(&bytes[i * 4], &v, 4);
            } else {
                PixelUtil::packColour(v, v, v, v, PF_FLOAT16_R, &bytes[i * 2]);
            }
        }
    }
    return bytes;
}

/// A 4096 x 4096 box over `storage`, which is allocated `width` pixels wide.
PixelBox box(PixelFormat format, std::vector<uint8>& storage, uint32 width) {
    PixelBox b(kSide, kSide, 1, format, storage.data());
    b.rowPitch = width;
    b.slicePitch = size_t(width) * kSide;
    return b;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

void convert(benchmark::State& state, PixelFormat srcFormat, PixelFormat dstFormat, bool pitched) {
    const uint32 width = pitched ? kPitchedWidth : kSide;
    std::vector<uint8> src = image(srcFormat, size_t(width) * kSide);
    std::vector<uint8> dst(size_t(width) * kSide * PixelUtil::getNumElemBytes(dstFormat));
    const PixelBox srcBox = box(srcFormat, src, width);
    const PixelBox dstBox = box(dstFormat, dst, width);

    const size_t written = size_t(kSide) * kSide * PixelUtil::getNumElemBytes(dstFormat);
    const size_t read = size_t(kSide) * kSide * PixelUtil::getNumElemBytes(srcFormat);
    const size_t copied = std::max(read, written);
    std::vector<uint8> copySrc(copied, 0x5A), copyDst(copied);

    using Clock = std::chrono::steady_clock;
    double convertTime = 0, copyTime = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        std::memcpy(copyDst.data(), copySrc.data(), copied);
        benchmark::DoNotOptimize(copyDst.data());
        benchmark::ClobberMemory();
        const Clock::time_point t1 = Clock::now();
        PixelUtil::bulkPixelConversion(srcBox, dstBox);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
        const Clock::time_point t2 = Clock::now();
        copyTime += seconds(t1 - t0);
        convertTime += seconds(t2 - t1);
        state.SetIterationTime(seconds(t2 - t1));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(written));
    state.SetItemsProcessed(int64_t(state.iterations()) * kSide * kSide);
    state.counters["x_memcpy"] = convertTime > 0 ? copyTime / convertTime : 0.0;
    state.counters["memcpy_bytes_per_second"] = benchmark::Counter(
        copyTime > 0 ? double(state.iterations()) * double(copied) / copyTime : 0.0, benchmark::Counter::kDefaults,
        benchmark::Counter::kIs1024);
    state.counters["memcpy_bytes"] = double(copied);
}

#define ZORV_PIXEL_BENCH(name, src, dst, pitched)                                                                 \
    BENCHMARK_CAPTURE(convert, name, src, dst, pitched)->UseManualTime()->Unit(benchmark::kMillisecond)

} // namespace

// Equal formats: one copy of the whole block, or one copy per row. Target: x_memcpy >= 0.9.
ZORV_PIXEL_BENCH(copy_A8R8G8B8_consecutive, PF_A8R8G8B8, PF_A8R8G8B8, false);
ZORV_PIXEL_BENCH(copy_A8R8G8B8_pitched, PF_A8R8G8B8, PF_A8R8G8B8, true);
ZORV_PIXEL_BENCH(copy_R8G8B8_pitched, PF_R8G8B8, PF_R8G8B8, true);

// Byte rearrangements. Target: x_memcpy >= 0.5.
ZORV_PIXEL_BENCH(swizzle_A8R8G8B8_to_A8B8G8R8, PF_A8R8G8B8, PF_A8B8G8R8, false);
ZORV_PIXEL_BENCH(swizzle_R8G8B8A8_to_B8G8R8A8, PF_R8G8B8A8, PF_B8G8R8A8, false);
ZORV_PIXEL_BENCH(swizzle_X8R8G8B8_to_A8B8G8R8, PF_X8R8G8B8, PF_A8B8G8R8, false);
ZORV_PIXEL_BENCH(swizzle_R8G8B8_to_A8R8G8B8, PF_R8G8B8, PF_A8R8G8B8, false);
ZORV_PIXEL_BENCH(swizzle_A8R8G8B8_to_R8G8B8, PF_A8R8G8B8, PF_R8G8B8, false);
ZORV_PIXEL_BENCH(swizzle_R8G8B8_to_B8G8R8, PF_R8G8B8, PF_B8G8R8, false);
ZORV_PIXEL_BENCH(swizzle_L8_to_A8R8G8B8, PF_L8, PF_A8R8G8B8, false);
ZORV_PIXEL_BENCH(swizzle_A8R8G8B8_to_L8, PF_A8R8G8B8, PF_L8, false);
ZORV_PIXEL_BENCH(swizzle_A8R8G8B8_to_A8B8G8R8_pitched, PF_A8R8G8B8, PF_A8B8G8R8, true);

// Conversions without a byte rearrangement. Target for 8-bit to half floats: >= 100 Mpixel/s.
ZORV_PIXEL_BENCH(generic_A8R8G8B8_to_FLOAT16_RGBA, PF_A8R8G8B8, PF_FLOAT16_RGBA, false);
ZORV_PIXEL_BENCH(generic_R8G8B8_to_FLOAT32_RGB, PF_R8G8B8, PF_FLOAT32_RGB, false);
ZORV_PIXEL_BENCH(generic_FLOAT32_RGBA_to_FLOAT16_RGBA, PF_FLOAT32_RGBA, PF_FLOAT16_RGBA, false);
ZORV_PIXEL_BENCH(generic_FLOAT32_RGBA_to_A8R8G8B8, PF_FLOAT32_RGBA, PF_A8R8G8B8, false);
ZORV_PIXEL_BENCH(generic_A8R8G8B8_to_R5G6B5, PF_A8R8G8B8, PF_R5G6B5, false);
