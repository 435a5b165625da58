// Image resampling and DDS decompression. Each case copies the bytes it writes with memcpy in
// the same iterations, so the "x_memcpy" counter (memcpy time / work time) compares the two
// under the same machine load. Iteration time is the work alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "ZorvCodec.h"
#include "ZorvDDSCodec.h"
#include "ZorvImage.h"

using namespace Zorv;

namespace {

// Times work and a memcpy of outBytes back to back in each iteration, but reports only the work
// through SetIterationTime. Benchmarks that use it must therefore be registered with
// UseManualTime. With 8 ms of work and a 2 ms copy, x_memcpy is 0.25; a higher figure means faster
// work.
template <typename Work> void timed(benchmark::State& state, size_t outBytes, Work work) {
    std::vector<uchar> from(outBytes, 1), to(outBytes);
    double workTime = 0, copyTime = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        work();
        auto t1 = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), outBytes);
        // Placed before t2 is taken, so the copy can't be optimised away and leave an empty
        // interval.
        benchmark::DoNotOptimize(to.data());
        auto t2 = std::chrono::steady_clock::now();
        workTime += std::chrono::duration<double>(t1 - t0).count();
        copyTime += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["x_memcpy"] = copyTime / workTime;
}

void BM_Scale(benchmark::State& state, PixelFormat format, Image::Filter filter) {
    const uint32 src = 512, dst = 1024;
    // For the float format, four bytes of 7 make a tiny but normal number, about 1e-34, so the
    // filter isn't slowed by denormals.
    std::vector<uchar> in(PixelUtil::getMemorySize(src, src, 1, format), 7);
    std::vector<uchar> out(PixelUtil::getMemorySize(dst, dst, 1, format));
    timed(state, out.size(), [&] {
        Image::scale(PixelBox(src, src, 1, format, in.data()), PixelBox(dst, dst, 1, format, out.data()), filter);
        benchmark::DoNotOptimize(out.data());
    });
    // Counts destination pixels, 1024 x 1024 per iteration.
    state.SetItemsProcessed(int64_t(state.iterations()) * dst * dst);
}

void BM_DDSDecompressDXT1(benchmark::State& state) {
    const uint32 side = 1024;
    // 128 bytes come before the pixel data, then 8 bytes for each 4 x 4 block: 256 x 256 x 8 =
    // 524,288.
    std::vector<uchar> file(128 + size_t(side / 4) * (side / 4) * 8);
    std::memcpy(file.data(), "DDS ", 4);
    // Words are counted from just after the four-byte magic, so word 18 lands at byte 76. The
    // value is copied in the machine's own byte order, which matches the file format on
    // little-endian machines.
    auto put = [&](int word, uint32 v) { std::memcpy(&file[4 + 4 * word], &v, 4); };
    put(0, 124);
    put(1, 0x1007);
    put(2, side);
    put(3, side);
    put(18, 32);
    put(19, 0x4);
    put(20, 0x31545844);
    // Varies the block data; the byte pattern repeats every 256 bytes, or 32 blocks.
    for (size_t i = 128; i < file.size(); ++i) file[i] = uchar(i * 31);
    DDSCodec codec;
    // Set on the class rather than on this codec, and before the first decode, so that decoding
    // expands the blocks to pixels.
    DDSCodec::setKeepCompressedDXT(false);
    timed(state, size_t(side) * side * 4, [&] {
        // A new stream for each iteration makes every decode start at the first byte; its creation
        // is part of the measured time.
        DataStreamPtr stream(new MemoryDataStream(file.data(), file.size()));
        Codec::DecodeResult result = codec.decode(stream);
        benchmark::DoNotOptimize(result.first->getPtr());
    });
    state.SetItemsProcessed(int64_t(state.iterations()) * side * side);
}

} // namespace

BENCHMARK_CAPTURE(BM_Scale, A8R8G8B8_Bilinear, PF_A8R8G8B8, Image::FILTER_BILINEAR)->UseManualTime();
BENCHMARK_CAPTURE(BM_Scale, A8R8G8B8_Nearest, PF_A8R8G8B8, Image::FILTER_NEAREST)->UseManualTime();
BENCHMARK_CAPTURE(BM_Scale, FLOAT32_RGBA_Bilinear, PF_FLOAT32_RGBA, Image::FILTER_BILINEAR)->UseManualTime();
BENCHMARK_CAPTURE(BM_Scale, L16_Bilinear_Generic, PF_L16, Image::FILTER_BILINEAR)->UseManualTime();
BENCHMARK(BM_DDSDecompressDXT1)->UseManualTime();
