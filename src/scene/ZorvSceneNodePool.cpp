// Storage for scene nodes: slots carved from large blocks in allocation order, so that the nodes
// a loader creates one after another (and a graph update walks one after another) lie one after
// another in memory, each starting on a cache line. Freed slots are reused before the pool grows.
#include "ZorvSceneNode.h"

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ZORV_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define ZORV_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define ZORV_POOL_POISON(p, n) ((void)(p), (void)(n))
#define ZORV_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace Zorv {

namespace {

constexpr std::size_t kLine = 64;
constexpr std::size_t kSlotSize = (sizeof(SceneNode) + kLine - 1) / kLine * kLine;
constexpr std::size_t kSlotsPerBlock = 512;
// The first line of a block links it to the previous one; the slots follow.
constexpr std::size_t kBlockSize = kLine + kSlotsPerBlock * kSlotSize;

struct FreeSlot {
    FreeSlot* next;
};

// Plain pointers without destructors: nodes may still be deleted while static objects are
// destroyed at exit. Blocks stay reachable from here and are kept for the process's lifetime;
// the pool holds at most as many slots as there were nodes alive at once.
FreeSlot* gFreeSlots = nullptr;
char* gNextSlot = nullptr;
char* gBlockEnd = nullptr;
void* gLastBlock = nullptr;

void addBlock() {
    char* block = static_cast<char*>(::operator new(kBlockSize, std::align_val_t(kLine)));
    *reinterpret_cast<void**>(block) = gLastBlock;
    gLastBlock = block;
    gNextSlot = block + kLine;
    gBlockEnd = block + kBlockSize;
    // Slots not handed out yet are off limits, as freed ones are.
    ZORV_POOL_POISON(gNextSlot, kBlockSize - kLine);
}

} // namespace

void* SceneNode::operator new(std::size_t size) {
    // Subclasses have other sizes and use the general allocator.
    if (size != sizeof(SceneNode)) return ::operator new(size);
    if (FreeSlot* slot = gFreeSlots) {
        ZORV_POOL_UNPOISON(slot, kSlotSize);
        gFreeSlots = slot->next;
        return slot;
    }
    if (gNextSlot == gBlockEnd) addBlock();
    void* slot = gNextSlot;
    gNextSlot += kSlotSize;
    ZORV_POOL_UNPOISON(slot, kSlotSize);
    return slot;
}

void SceneNode::operator delete(void* p, std::size_t size) {
    if (!p) return;
    if (size != sizeof(SceneNode)) {
        ::operator delete(p);
        return;
    }
    FreeSlot* slot = static_cast<FreeSlot*>(p);
    slot->next = gFreeSlots;
    gFreeSlots = slot;
    ZORV_POOL_POISON(slot, kSlotSize);
}

} // namespace Zorv
