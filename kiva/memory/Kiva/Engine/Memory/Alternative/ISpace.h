// Movable memory: spaces that hand out blocks behind handles. A caller never keeps a raw
// pointer across calls into the space: it asks its handle for the current address and pins
// the block (IHandle::Lock) while it works on the data. Compaction slides unpinned blocks
// into free holes and tells every IHandleListener of a moved block the displacement.
// Every operation on a space or on one of its handles takes the space's lock.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Memory::Alternative {

class IBlock;
class IDebugSpace;
class IHandle;
class IHandleListener;
struct HandleListenerElement;

// Same shapes as the fixed spaces' hooks, so the tag statistics can be installed here too.
using HandleAllocHook = void (*)(std::uint32_t size, const char* label);
using HandleFreeHook = void (*)(std::uint32_t size, const char* label);

enum AlternativeSpaceKind : std::uint32_t { kSeparateHeapSpace = 0, kSystemHeapSpace = 3 };

class ISpace {
public:
    // Destroy spaces with destroyAlternativeSpace, never with delete.
    virtual ~ISpace() = default;
    virtual ISpace* GetSpace() = 0;
    virtual std::uint32_t GetKind() = 0;
    // Null when no free range can hold the request, after logging
    // "Memory allocation fail, %d bytes, for %s, in %s." at level 3.
    virtual IHandle* AllocateHandle(std::size_t size, std::uint32_t alignment, const char* label) = 0;
    // A root handle of this space; null does nothing. Its sub-handles and listener records
    // go with it. A handle of another space, or a sub-handle, stops the program.
    virtual void FreeHandle(IHandle* handle) = 0;
    virtual void CompactLow() = 0;
    // Dry run of CompactLow: moves nothing, tells the blocks it would move with delta 0.
    virtual void NotifyCompactionCandidates() = 0;
    // One pass per call, towards high addresses first, then low, and so on.
    virtual void CompactAlternating() = 0;
    virtual std::size_t GetSize() = 0;
    virtual void* GetMemory() = 0;
    virtual const char* GetName() = 0;
    // The space's recursive lock, for a caller that holds it around several operations.
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual bool IsCompacting() = 0;
    virtual void SetHooks(HandleAllocHook allocHook, HandleFreeHook freeHook) = 0;
    // A walker over the blocks; hold the space's lock for the whole walk.
    virtual IDebugSpace* GetDebugSpace() = 0;
};

class IHandle {
public:
    virtual ~IHandle() = default;
    // The root block's current address plus this handle's offset; valid until the next
    // compaction pass unless the handle is pinned.
    virtual void* GetAddress() = 0;
    virtual std::uint32_t GetSize() = 0;
    virtual std::uint32_t GetAlignment() = 0;
    virtual const char* GetLabel() = 0;
    virtual IBlock* GetBlock() = 0;
    virtual ISpace* GetSpace() = 0;  // null for fixed-memory handles
    // Pins the block (no pass moves it) and returns its address; Unlock takes one pin off.
    virtual void* Lock() = 0;
    virtual void Unlock() = 0;
    // A view of [offset, offset + size) of this handle that follows it when it moves; null
    // when the range does not lie inside this handle or no record can be had. Sub-handles
    // live until released or until their root is freed.
    virtual IHandle* CreateSubHandle(std::uint32_t offset, std::uint32_t size, std::uint32_t alignment,
                                     const char* label) = 0;
    virtual void ReleaseSubHandle(IHandle* subHandle) = 0;
    // The record to pass to RemoveListener; null where listeners are not kept.
    virtual HandleListenerElement* AddListener(IHandleListener* listener, std::uint32_t userValue) = 0;
    virtual void RemoveListener(HandleListenerElement* record) = 0;
};

// Holds one pin of a handle for a scope, so the address read through it stays put (a null
// handle holds nothing and reads null).
class HandleLock {
public:
    explicit HandleLock(IHandle* handle)
        : handle_(handle), bytes_(handle ? static_cast<std::uint8_t*>(handle->Lock()) : nullptr) {}
    ~HandleLock() {
        if (handle_) handle_->Unlock();
    }
    HandleLock(const HandleLock&) = delete;
    HandleLock& operator=(const HandleLock&) = delete;
    std::uint8_t* bytes() const { return bytes_; }

private:
    IHandle* handle_;
    std::uint8_t* bytes_;
};

class IBlock {
public:
    virtual ~IBlock() = default;
    virtual void* GetRecord() = 0;
    virtual std::uint32_t GetReserved() = 0;  // always 0
};

// Implemented by the users of movable blocks. Called with the space's lock held: a listener
// updates its own pointers and must not allocate from or free into the moving space.
class IHandleListener {
public:
    virtual ~IHandleListener() = default;
    // delta = new address - old address; 0 from the dry run.
    virtual void OnHandleMoved(IHandle* handle, std::uint32_t userValue, std::int32_t delta) = 0;
    virtual void OnHandleReleased(IHandle* handle, std::uint32_t userValue) {}
};

class IDebugBlock {
public:
    virtual ~IDebugBlock() = default;
    virtual void* GetAddress() = 0;
    virtual std::uint32_t GetSize() = 0;
    virtual std::uint32_t GetAlignment() = 0;
    virtual const char* GetLabel() = 0;
    virtual bool IsUsed() = 0;
    virtual bool IsPinned() = 0;
    virtual void* GetRecord() = 0;
    virtual std::uint32_t GetSubHandleCount() = 0;
    // Listeners of the block and of all its sub-handles.
    virtual std::uint32_t GetListenerCount() = 0;
};

// Separate heaps are walked in ascending address order, free ranges included; system
// heaps from the newest block to the oldest. The returned view is valid until the next call.
class IDebugSpace {
public:
    virtual ~IDebugSpace() = default;
    virtual IDebugBlock* First() = 0;  // null when there is no block
    virtual IDebugBlock* Next() = 0;   // null at the end
};

// Destroys a space made by createSeparateHeapSpace or createSystemHeapSpace and returns its
// object to where it came from. Handles still allocated become invalid: their records go
// back to the pools, their memory is not touched. Null does nothing; an unknown kind stops
// the program.
void destroyAlternativeSpace(ISpace* space);

}  // namespace Varn::Kiva::Engine::Memory::Alternative
