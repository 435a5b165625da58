// Where the parser and the compiler keep their nodes; private to the script compiler.
#pragma once

#include "ZorvSharedPtr.h"

#include <cstddef>
#include <new>
#include <utility>

namespace Zorv {

/**
 * A block allocator for the nodes of one compile, freed in one go.
 *
 * A script has hundreds of thousands of nodes; giving each its own allocation and use count made
 * allocation most of the compile. Every node pointer handed out counts on the arena instead, and
 * the arena runs the nodes' destructors and frees its blocks when the last such pointer goes.
 * Pointers stored inside the arena's own nodes (children lists) are views that do not count, so
 * that the nodes do not keep each other alive; any copy of a view counts again, so a node someone
 * keeps stays valid.
 */
class ScriptArena : public SharedPtrOwner {
public:
    /// A fresh arena, held by the returned pointer.
    static SharedPtr<ScriptArena> create();

    /// Runs when the last pointer goes; never delete an arena yourself.
    ~ScriptArena();
    ScriptArena(const ScriptArena&) = delete;
    ScriptArena& operator=(const ScriptArena&) = delete;

    /**
     * @brief Destroys every object and keeps the blocks for the next use.
     *
     * Only for an arena that nobody else points into (`useCount` 1, the caller's own pointer):
     * freeing and allocating the blocks again each compile cost more than the nodes themselves.
     */
    void clear();

    /// A new `T` in the arena, as a counted pointer.
    template <typename T, typename... Args> SharedPtr<T> make(Args&&... args) {
        return SharedPtr<T>(construct<T>(std::forward<Args>(args)...), this, true);
    }
    /// A new `T` in the arena, as a view for storing in another of the arena's objects.
    template <typename T, typename... Args> SharedPtr<T> makeView(Args&&... args) {
        return SharedPtr<T>(construct<T>(std::forward<Args>(args)...), this, false);
    }
    /// `ptr` as it should be stored inside one of this arena's objects: a view when the arena owns it.
    template <typename T> SharedPtr<T> stored(const SharedPtr<T>& ptr) {
        if (owns(ptr)) return SharedPtr<T>(ptr.get(), this, false);
        return ptr;
    }
    template <typename T> SharedPtr<T> stored(SharedPtr<T>&& ptr) {
        if (owns(ptr)) return SharedPtr<T>(ptr.get(), this, false);
        return std::move(ptr);
    }
    /// The arena that owns `ptr`, as a counted pointer; null when `ptr` does not live in an arena.
    template <typename T> static SharedPtr<ScriptArena> holding(const SharedPtr<T>& ptr) {
        if (ptr.freeMethod() != SPFM_OWNER && ptr.freeMethod() != SPFM_OWNER_VIEW) return SharedPtr<ScriptArena>();
        SharedPtrOwner* owner = reinterpret_cast<SharedPtrOwner*>(ptr.useCountPointer());
        if (owner->destroy != &ScriptArena::release) return SharedPtr<ScriptArena>();
        ScriptArena* arena = static_cast<ScriptArena*>(owner);
        return SharedPtr<ScriptArena>(arena, arena, true);
    }
    template <typename T> bool owns(const SharedPtr<T>& ptr) const {
        return ptr.useCountPointer() == &useCount &&
               (ptr.freeMethod() == SPFM_OWNER || ptr.freeMethod() == SPFM_OWNER_VIEW);
    }

private:
    struct Record {
        Record* previous;
        void (*destroy)(Record*);
    };
    template <typename T> struct Holder : Record {
        template <typename... Args> explicit Holder(Args&&... args) : object(std::forward<Args>(args)...) {}
        T object;
    };
    template <typename T> static void destroyHolder(Record* record) { static_cast<Holder<T>*>(record)->~Holder<T>(); }

    template <typename T, typename... Args> T* construct(Args&&... args) {
        void* memory = allocate(sizeof(Holder<T>));
        Holder<T>* holder = new (memory) Holder<T>(std::forward<Args>(args)...);
        holder->previous = mLast;
        holder->destroy = &destroyHolder<T>;
        mLast = holder;
        return &holder->object;
    }

    ScriptArena();
    static void release(SharedPtrOwner* owner);
    void* allocate(size_t size);

    void destroyObjects();

    struct Block;
    Block* mBlock = nullptr;
    Block* mSpare = nullptr; ///< full-size blocks kept by `clear`
    char* mNext = nullptr;
    char* mEnd = nullptr;
    Record* mLast = nullptr;
    size_t mBlockSize;
};

} // namespace Zorv
