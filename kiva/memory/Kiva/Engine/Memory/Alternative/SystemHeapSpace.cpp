/*
 * Serves every handle from two C runtime allocations, one for the data and one for the record
 * describing it, and keeps the records on the space's list. A sub-handle is one more record, on
 * its root's list, with no bytes of its own, and goes away with the root at the latest.
 * Allocating, freeing, sub-handle work and the hooks all run under the space's lock. The debug
 * view walks the same list without taking that lock, so the caller must hold it if other threads
 * use the space.
 */
#include <Kiva/Engine/Memory/Alternative/SystemHeapSpace.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/os/Process.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "AlternativeLocal.h"

namespace Varn::Kiva::Engine::Memory::Alternative {

namespace {

// A size of 0 still asks for one byte, so a null result means failure and nothing else.
void* AlignedAllocate(std::size_t size, std::size_t alignment) {
    void* p = nullptr;
    return posix_memalign(&p, alignment, size == 0 ? 1 : size) == 0 ? p : nullptr;
}

// posix_memalign wants a power of two that is a multiple of the pointer size.
std::size_t HeapAlignment(std::uint32_t alignment) {
    // Starting at 16 and doubling gives a power of two at or above the request: 0 gives 16, 24
    // gives 32.
    std::size_t a = 16;
    while (a < alignment) a <<= 1;
    return a;
}

}  // namespace

// A block of the C runtime heap, or a sub-handle into one (address null, offset into root).
class SystemHeapBlock final : public IBlock, public IHandle, public Link {
public:
    explicit SystemHeapBlock(SystemHeapSpace* owner) : space(owner), root(this) {}
    // Sub-handles are built by placement new in malloc-style storage, so each is destroyed by hand
    // and then freed. The loop relies on the destroyed Link leaving the list.
    ~SystemHeapBlock() override {
        while (!subHandles.IsEmpty()) {
            auto* sub = static_cast<SystemHeapBlock*>(subHandles.next);
            sub->~SystemHeapBlock();
            std::free(sub);
        }
    }

    void* GetRecord() override { return this; }
    std::uint32_t GetReserved() override { return 0; }
    // A root has offset 0, so the same sum serves roots and sub-handles.
    void* GetAddress() override { return root->address + offset; }
    std::uint32_t GetSize() override { return size; }
    std::uint32_t GetAlignment() override { return alignment; }
    const char* GetLabel() override { return label; }
    IBlock* GetBlock() override { return this; }
    ISpace* GetSpace() override { return space; }
    void* Lock() override { return GetAddress(); }
    void Unlock() override {}
    IHandle* CreateSubHandle(std::uint32_t subOffset, std::uint32_t subSize, std::uint32_t subAlignment,
                             const char* subLabel) override {
        // The sum is made in 64 bits because 32 would wrap: 0xFFFFFFF0 + 0x20 would become 0x10
        // and pass. An empty range right at the end is accepted.
        if (std::uint64_t{subOffset} + subSize > size) {
            char text[256];
            std::snprintf(text, sizeof text, "[%s] sub-handle %u+%u outside its %u-byte handle\n",
                          space->name_ ? space->name_ : "Unknown", subOffset, subSize, size);
            EngineLog(text, 2);
            return nullptr;
        }
        plat::os::ScopedCriticalSection guard(space->lock_);
        void* place = AlignedAllocate(sizeof(SystemHeapBlock), 16);
        if (!place) {
            Detail::LogAllocationFailure(sizeof(SystemHeapBlock), subLabel, space->name_);
            return nullptr;
        }
        auto* sub = new (place) SystemHeapBlock(space);
        sub->size = subSize;
        sub->alignment = subAlignment;
        sub->label = subLabel;
        // Offsets count from the root: a sub-handle at 32 inside one at 64 gets 96. It also joins
        // the root's list, so it outlives the sub-handle it was made from.
        sub->offset = offset + subOffset;
        sub->root = root;
        sub->InsertBefore(&root->subHandles);
        return sub;
    }
    // Searches the root's list, so any handle of the family can release a sub-handle; one that is
    // not found is ignored.
    void ReleaseSubHandle(IHandle* subHandle) override {
        if (!subHandle) return;
        plat::os::ScopedCriticalSection guard(space->lock_);
        for (Link* l = root->subHandles.next; l != &root->subHandles; l = l->next) {
            auto* sub = static_cast<SystemHeapBlock*>(l);
            // Compared as IHandle pointers, since the Link base lies at another address within the
            // object.
            if (static_cast<IHandle*>(sub) != subHandle) continue;
            sub->~SystemHeapBlock();
            std::free(sub);
            // Must return here: the link the loop would advance from has just been freed.
            return;
        }
    }
    HandleListenerElement* AddListener(IHandleListener*, std::uint32_t) override { return nullptr; }
    void RemoveListener(HandleListenerElement*) override {}

    SystemHeapSpace* space;
    unsigned char* address = nullptr;
    std::uint32_t size = 0;
    std::uint32_t alignment = 16;
    // Only the pointer is kept, so the text must outlive the handle.
    const char* label = nullptr;
    std::uint32_t offset = 0;
    SystemHeapBlock* root;
    Link subHandles;
};

SystemHeapSpace* createSystemHeapSpace(const char* name) {
    void* place = AlignedAllocate(sizeof(SystemHeapSpace), 16);
    return place ? new (place) SystemHeapSpace(name) : nullptr;
}

void destroySystemHeapSpace(SystemHeapSpace* space) {
    if (!space) return;
    space->~SystemHeapSpace();
    std::free(space);
}

SystemHeapSpace::~SystemHeapSpace() {
    while (!blocks_.IsEmpty()) blocks_.next->Unlink();
}

IHandle* SystemHeapSpace::AllocateHandle(std::size_t size, std::uint32_t alignment, const char* label) {
    plat::os::ScopedCriticalSection guard(lock_);
    // An oversized request is turned down before its size is narrowed to 32 bits below.
    void* data = size <= Detail::kMaxHandleSize ? AlignedAllocate(size, HeapAlignment(alignment)) : nullptr;
    void* place = AlignedAllocate(sizeof(SystemHeapBlock), 16);
    // Either allocation may have failed alone; free ignores null, so both can be passed without a
    // test.
    if (!data || !place) {
        std::free(data);
        std::free(place);
        Detail::LogAllocationFailure(Detail::RoundUp(size, alignment), label, name_);
        return nullptr;
    }
    auto* block = new (place) SystemHeapBlock(this);
    block->address = static_cast<unsigned char*>(data);
    block->size = static_cast<std::uint32_t>(size);
    // Records the alignment asked for, not the rounded one: a request for 24 reports 24 though the
    // data sits on 32.
    block->alignment = alignment;
    block->label = label;
    block->InsertBefore(&blocks_);
    if (allocHook_) allocHook_(block->size, block->label);
    return block;
}

void SystemHeapSpace::FreeHandle(IHandle* handle) {
    if (!handle) return;
    // The owner is checked before the downcast, which is valid only for this space's own records.
    if (handle->GetSpace() != this)
        plat::os::fatal("[%s] freeing a handle (%s) of another space", name_ ? name_ : "Unknown",
                        handle->GetLabel() ? handle->GetLabel() : "Unknown");
    plat::os::ScopedCriticalSection guard(lock_);
    auto* block = static_cast<SystemHeapBlock*>(handle);
    // A sub-handle has no data address and belongs to its root's list, so it may not be freed
    // here.
    if (block->root != block)
        plat::os::fatal("[%s] FreeHandle of a sub-handle; release it through its root",
                        name_ ? name_ : "Unknown");
    // Runs while size and label can still be read from the record.
    if (freeHook_) freeHook_(block->size, block->label);
    std::free(block->address);
    block->~SystemHeapBlock();
    std::free(block);
}

// The lock lets no allocation or free see one hook replaced and the other not.
void SystemHeapSpace::SetHooks(HandleAllocHook allocHook, HandleFreeHook freeHook) {
    plat::os::ScopedCriticalSection guard(lock_);
    allocHook_ = allocHook;
    freeHook_ = freeHook;
}

// Blocks are appended at the tail, so starting from prev shows the newest first. The view doubles
// as the block it returns, so a space supports one walk at a time.
IDebugBlock* SystemHeapSpace::DebugView::First() {
    cursor_ = space_->blocks_.prev;
    return cursor_ == &space_->blocks_ ? nullptr : this;
}

IDebugBlock* SystemHeapSpace::DebugView::Next() {
    // Once the walk has ended it stays ended until First is called again.
    if (!cursor_ || cursor_ == &space_->blocks_) return nullptr;
    cursor_ = cursor_->prev;
    return cursor_ == &space_->blocks_ ? nullptr : this;
}

// This and the getters below need a cursor on a block: the list head is a bare Link, and the cast
// would be wrong for it.
void* SystemHeapSpace::DebugView::GetAddress() {
    return static_cast<SystemHeapBlock*>(cursor_)->address;
}
std::uint32_t SystemHeapSpace::DebugView::GetSize() {
    return static_cast<SystemHeapBlock*>(cursor_)->size;
}
std::uint32_t SystemHeapSpace::DebugView::GetAlignment() {
    return static_cast<SystemHeapBlock*>(cursor_)->alignment;
}
const char* SystemHeapSpace::DebugView::GetLabel() {
    return static_cast<SystemHeapBlock*>(cursor_)->label;
}
void* SystemHeapSpace::DebugView::GetRecord() {
    return static_cast<SystemHeapBlock*>(cursor_);
}

}  // namespace Varn::Kiva::Engine::Memory::Alternative
