#include "ZorvFuzzSupport.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ZorvArchiveManager.h"
#include "ZorvDDSCodec.h"
#include "ZorvDefaultHardwareBufferManager.h"
#include "ZorvException.h"
#include "ZorvFileSystem.h"
#include "ZorvFreeImageCodec.h"
#include "ZorvLogManager.h"
#include "ZorvMeshManager.h"
#include "ZorvResourceGroupManager.h"
#include "ZorvSkeletonManager.h"
#include "ZorvZip.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORV_FUZZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(ZORV_FUZZ_ASAN)
#define ZORV_FUZZ_ASAN 1
#endif

#ifdef ZORV_FUZZ_ASAN
// Declared here because not every compiler ships sanitizer/allocator_interface.h.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace ZorvFuzz {

namespace {

// Heap the process holds, and the most one input may add to it. Counted only under AddressSanitizer,
// whose allocator tells the size of each freed block; elsewhere the bound is not checked.
std::atomic<long long> gLiveBytes{0};
std::atomic<long long> gLimitBytes{0};
std::atomic<long long> gBaseBytes{0};
std::atomic<bool> gWatching{false};

#ifdef ZORV_FUZZ_ASAN
void onMalloc(const volatile void*, size_t size) {
    const long long live = gLiveBytes.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
    if (gWatching.load(std::memory_order_relaxed) && live - gBaseBytes.load() > gLimitBytes.load()) {
        gWatching = false;
        std::fprintf(stderr,
                     "==zorv-fuzz== one input made the engine hold %lld MiB of heap (a block of %zu bytes "
                     "was asked for); the bound is %lld MiB (ZORV_FUZZ_HEAP_MB)\n",
                     (live - gBaseBytes.load()) >> 20, size, gLimitBytes.load() >> 20);
        std::abort();
    }
}

void onFree(const volatile void* p) {
    if (p) gLiveBytes.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(p)));
}

[[maybe_unused]] const bool gHooksInstalled = [] {
    const char* mb = std::getenv("ZORV_FUZZ_HEAP_MB");
    const long long limit = mb && *mb ? std::atoll(mb) : 256;
    gLimitBytes = limit << 20;
    return __sanitizer_install_malloc_and_free_hooks(&onMalloc, &onFree) != 0;
}();
#endif

} // namespace

void environment() {
    // Made once and never destroyed: the managers stay reachable, so leak checks stay quiet about them
    // and report only what an input leaks.
    static const bool ready = [] {
        Zorv::LogManager* logs = new Zorv::LogManager();
        Zorv::Log* log = logs->createLog("zorv-fuzz.log", true, false, true);
        log->setLogDetail(Zorv::LL_LOW);
        Zorv::ArchiveManager* archives = new Zorv::ArchiveManager();
        new Zorv::ResourceGroupManager();
        archives->addArchiveFactory(new Zorv::FileSystemArchiveFactory());
        archives->addArchiveFactory(new Zorv::ZipArchiveFactory());
        new Zorv::DefaultHardwareBufferManager();
        new Zorv::MeshManager();
        new Zorv::SkeletonManager();
        Zorv::DDSCodec::startup();
        Zorv::FreeImageCodec::startup();
        // The codec registry is a static of the library: the codecs leave before it does.
        std::atexit([] {
            Zorv::FreeImageCodec::shutdown();
            Zorv::DDSCodec::shutdown();
        });
        return true;
    }();
    (void)ready;
}

Zorv::DataStreamPtr stream(const uint8_t* data, size_t size, const std::string& name) {
    Zorv::MemoryDataStream* s = new Zorv::MemoryDataStream(name, size, true, true);
    if (size) std::memcpy(s->getPtr(), data, size);
    return Zorv::DataStreamPtr(s);
}

void runOne(const uint8_t* data, size_t size, void (*body)(const uint8_t*, size_t)) {
    gBaseBytes = gLiveBytes.load();
    gWatching = true;
    try {
        body(data, size);
    } catch (const Zorv::Exception&) {
        // Rejected input: what a parser should do with it.
    }
    gWatching = false;
}

} // namespace ZorvFuzz
