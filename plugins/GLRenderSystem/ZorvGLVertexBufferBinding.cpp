#include "ZorvGLVertexBufferBinding.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ZORV_POOL_POISON(p, size) ASAN_POISON_MEMORY_REGION(p, size)
#define ZORV_POOL_UNPOISON(p, size) ASAN_UNPOISON_MEMORY_REGION(p, size)
#else
#define ZORV_POOL_POISON(p, size) ((void)(p), (void)(size))
#define ZORV_POOL_UNPOISON(p, size) ((void)(p), (void)(size))
#endif

namespace Zorv {

namespace {

/**
 * Blocks of one size, carved from chunks in address order and handed out lowest first, so
 * that objects made one after the other lie next to each other. Chunks are reused, and
 * returned only when the plug-in goes (every binding and declaration is gone by then: the
 * buffer manager destroys its own at shutdown). Free blocks are poisoned for AddressSanitizer,
 * so that a use after destruction is still reported.
 */
class BlockPool {
public:
    explicit BlockPool(size_t size) : mBlockSize((size + kAlign - 1) / kAlign * kAlign) {}
    ~BlockPool() {
        for (char* chunk : mChunks) {
            ZORV_POOL_UNPOISON(chunk, mBlockSize * kBlocksPerChunk);
            std::free(chunk);
        }
    }
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    void* allocate(size_t size) {
        // Only the final classes below come here, always of the block size.
        if (size > mBlockSize) throw std::bad_alloc();
        std::lock_guard<std::mutex> lock(mMutex);
        if (mFree.empty()) grow();
        void* p = mFree.back();
        mFree.pop_back();
        ZORV_POOL_UNPOISON(p, mBlockSize);
        return p;
    }
    void release(void* p) {
        if (!p) return;
        std::lock_guard<std::mutex> lock(mMutex);
        ZORV_POOL_POISON(p, mBlockSize);
        mFree.push_back(p);
    }

private:
    static constexpr size_t kAlign = 64;
    static constexpr size_t kBlocksPerChunk = 256;

    void grow() {
        char* chunk = static_cast<char*>(std::aligned_alloc(kAlign, mBlockSize * kBlocksPerChunk));
        if (!chunk) throw std::bad_alloc();
        mChunks.push_back(chunk);
        ZORV_POOL_POISON(chunk, mBlockSize * kBlocksPerChunk);
        // Popped from the back: the lowest address goes first.
        for (size_t i = kBlocksPerChunk; i-- > 0;) mFree.push_back(chunk + i * mBlockSize);
    }

    const size_t mBlockSize;
    std::vector<void*> mFree;
    std::vector<char*> mChunks;
    std::mutex mMutex;
};

BlockPool& bindingPool() {
    static BlockPool pool(sizeof(GLVertexBufferBinding));
    return pool;
}

BlockPool& declarationPool() {
    static BlockPool pool(sizeof(GLVertexDeclaration));
    return pool;
}

} // namespace

const GLVertexBufferBinding* GLVertexBufferBinding::msLastDrawn = nullptr;

GLVertexBufferBinding::~GLVertexBufferBinding() {
    if (msLastDrawn == this) msLastDrawn = nullptr;
}

void* GLVertexBufferBinding::operator new(size_t size) { return bindingPool().allocate(size); }
void GLVertexBufferBinding::operator delete(void* p) { bindingPool().release(p); }
void* GLVertexDeclaration::operator new(size_t size) { return declarationPool().allocate(size); }
void GLVertexDeclaration::operator delete(void* p) { declarationPool().release(p); }

} // namespace Zorv
