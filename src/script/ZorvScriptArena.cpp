#include "ZorvScriptArena.h"

#include <cstdlib>

namespace Zorv {

namespace {
// Small first, for the many short values and test scripts; at most under the allocator's mmap
// threshold, so that the blocks of one compile are reused by the next instead of being mapped and
// faulted in afresh.
constexpr size_t kFirstBlockSize = 1024;
constexpr size_t kBlockSize = 60 * 1024;
constexpr size_t kAlign = alignof(std::max_align_t);
constexpr size_t roundUp(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }
} // namespace

struct ScriptArena::Block {
    Block* previous;
    size_t size;
};

SharedPtr<ScriptArena> ScriptArena::create() {
    ScriptArena* arena = new ScriptArena;
    return SharedPtr<ScriptArena>(arena, arena, true);
}

ScriptArena::ScriptArena() : mBlockSize(kFirstBlockSize) { destroy = &ScriptArena::release; }

ScriptArena::~ScriptArena() {
    destroyObjects();
    for (Block* list : {mBlock, mSpare}) {
        for (Block* b = list; b;) {
            Block* previous = b->previous;
            std::free(b);
            b = previous;
        }
    }
}

void ScriptArena::destroyObjects() {
    // Newest first: a node may refer to older ones, never the other way round.
    for (Record* r = mLast; r;) {
        Record* previous = r->previous;
        r->destroy(r);
        r = previous;
    }
    mLast = nullptr;
}

void ScriptArena::clear() {
    destroyObjects();
    for (Block* b = mBlock; b;) {
        Block* previous = b->previous;
        if (b->size == kBlockSize) {
            b->previous = mSpare;
            mSpare = b;
        } else {
            std::free(b);
        }
        b = previous;
    }
    mBlock = nullptr;
    mNext = mEnd = nullptr;
    // A compile that needed blocks once will need them again.
    if (mSpare) mBlockSize = kBlockSize;
}

void ScriptArena::release(SharedPtrOwner* owner) { delete static_cast<ScriptArena*>(owner); }

void* ScriptArena::allocate(size_t size) {
    size = roundUp(size);
    if (size_t(mEnd - mNext) < size) {
        const size_t header = roundUp(sizeof(Block));
        const size_t bytes = header + (size > mBlockSize - header ? size : mBlockSize - header);
        if (mBlockSize < kBlockSize) mBlockSize = mBlockSize * 2 < kBlockSize ? mBlockSize * 2 : kBlockSize;
        Block* block;
        if (bytes == kBlockSize && mSpare) {
            block = mSpare;
            mSpare = block->previous;
        } else {
            block = static_cast<Block*>(std::malloc(bytes));
            if (!block) throw std::bad_alloc();
            block->size = bytes;
        }
        block->previous = mBlock;
        mBlock = block;
        mNext = reinterpret_cast<char*>(block) + header;
        mEnd = reinterpret_cast<char*>(block) + bytes;
    }
    void* result = mNext;
    mNext += size;
    return result;
}

} // namespace Zorv
