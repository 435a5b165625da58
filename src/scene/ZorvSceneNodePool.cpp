// Storage for scene nodes and their cold blocks: slots carved from large blocks in allocation
// order, so that the nodes a loader creates one after another (and a graph update walks one
// after another) lie one after another in memory, each starting on a cache line. Freed slots are
// reused before a pool grows.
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

/**
 * Slots of one size carved from blocks of 512, each slot starting on a cache line.
 *
 * Plain pointers without destructors: nodes may still be deleted while static objects are
 * destroyed at exit. Blocks stay reachable from here and are kept for the process's lifetime;
 * a pool holds at most as many slots as there were objects alive at once.
 */
template <std::size_t ObjectSize> class SlotPool {
public:
    static void* allocate() {
        if (FreeSlot* slot = msFreeSlots) {
            ZORV_POOL_UNPOISON(slot, kSlotSize);
            msFreeSlots = slot->next;
            return slot;
        }
        if (msNextSlot == msBlockEnd) addBlock();
        void* slot = msNextSlot;
        msNextSlot += kSlotSize;
        ZORV_POOL_UNPOISON(slot, kSlotSize);
        return slot;
    }
    static void deallocate(void* p) {
        FreeSlot* slot = static_cast<FreeSlot*>(p);
        slot->next = msFreeSlots;
        msFreeSlots = slot;
        ZORV_POOL_POISON(slot, kSlotSize);
    }

private:
    struct FreeSlot {
        FreeSlot* next;
    };
    static constexpr std::size_t kSlotSize = (ObjectSize + kLine - 1) / kLine * kLine;
    static constexpr std::size_t kSlotsPerBlock = 512;
    // The first line of a block links it to the previous one; the slots follow.
    static constexpr std::size_t kBlockSize = kLine + kSlotsPerBlock * kSlotSize;

    static void addBlock() {
        char* block = static_cast<char*>(::operator new(kBlockSize, std::align_val_t(kLine)));
        *reinterpret_cast<void**>(block) = msLastBlock;
        msLastBlock = block;
        msNextSlot = block + kLine;
        msBlockEnd = block + kBlockSize;
        // Slots not handed out yet are off limits, as freed ones are.
        ZORV_POOL_POISON(msNextSlot, kBlockSize - kLine);
    }

    static inline FreeSlot* msFreeSlots = nullptr;
    static inline char* msNextSlot = nullptr;
    static inline char* msBlockEnd = nullptr;
    static inline void* msLastBlock = nullptr;
};

} // namespace

void* SceneNode::operator new(std::size_t size) {
    // Subclasses have other sizes and use the general allocator.
    if (size != sizeof(SceneNode)) return ::operator new(size);
    return SlotPool<sizeof(SceneNode)>::allocate();
}

void SceneNode::operator delete(void* p, std::size_t size) {
    if (!p) return;
    if (size != sizeof(SceneNode)) {
        ::operator delete(p);
        return;
    }
    SlotPool<sizeof(SceneNode)>::deallocate(p);
}

// The cold blocks have a pool of their own, so that they do not land between the objects an
// application creates along with its nodes (which the update reads as often as the nodes).
void* SceneNode::SceneColdData::operator new(std::size_t size) {
    if (size != sizeof(SceneColdData)) return ::operator new(size);
    return SlotPool<sizeof(SceneColdData)>::allocate();
}

void SceneNode::SceneColdData::operator delete(void* p, std::size_t size) {
    if (!p) return;
    if (size != sizeof(SceneColdData)) {
        ::operator delete(p);
        return;
    }
    SlotPool<sizeof(SceneColdData)>::deallocate(p);
}

} // namespace Zorv
