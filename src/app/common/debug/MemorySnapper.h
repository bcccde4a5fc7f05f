// Snapshots of memory spaces and movable-block heaps for the debug memory viewer and the
// leak check: take the live blocks once, later compare to list what is new and what the
// counts moved by. Snapshot storage comes from the C heap, never from a snapped space, so
// taking or comparing does not change what is measured. Main thread only; nobody else may
// allocate from a space while it is walked.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace vireo::debug::LoadViewer {

// Storage for snapshots that stays out of every engine space.
template <class T>
struct CHeapAllocator {
    using value_type = T;
    CHeapAllocator() = default;
    template <class U>
    CHeapAllocator(const CHeapAllocator<U>&) {}
    T* allocate(std::size_t n) {
        void* p = std::malloc(n * sizeof(T));
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { std::free(p); }
    template <class U>
    bool operator==(const CHeapAllocator<U>&) const { return true; }
};

struct SnapBlock {
    std::uintptr_t address = 0;  // what the allocation returned
    std::size_t size = 0;        // usable bytes
    const char* label = nullptr;  // borrowed from the live block: valid while it lives
};

// The memory spaces the viewer numbers 0-5: DefaultSpace, DebugSpace, VolatileSpace,
// GlobalSpace, ManagedSpace and SoundSpace. Null for a space that does not exist; the last
// two are movable-block spaces, which have no plain blocks to snap, so they are null too.
constexpr int kViewerSpaceCount = 6;
::Varn::Kiva::Engine::Memory::Space* getViewerSpace(int index);

class MemorySnapper {
public:
    // Only spaces whose blocks can be walked are accepted; another kind (or null) leaves
    // the snapper detached and false is returned.
    bool attach(::Varn::Kiva::Engine::Memory::Space* space);
    void detach();
    bool isAttached() const { return space_ != nullptr; }
    const char* spaceName() const;
    // Records every used block and the total size; false when detached.
    bool take();
    // Fills the blocks live now that the snapshot does not hold, and the differences of
    // block count and total size against the snapshot; false when detached.
    bool compare();

    const std::vector<SnapBlock, CHeapAllocator<SnapBlock>>& newBlocks() const { return newBlocks_; }
    std::int64_t gapBlocks() const { return gapBlocks_; }
    std::int64_t gapSize() const { return gapSize_; }

private:
    ::Varn::Kiva::Engine::Memory::Space* space_ = nullptr;
    std::vector<SnapBlock, CHeapAllocator<SnapBlock>> taken_;
    std::size_t takenTotal_ = 0;
    std::vector<SnapBlock, CHeapAllocator<SnapBlock>> newBlocks_;
    std::int64_t gapBlocks_ = 0;
    std::int64_t gapSize_ = 0;
};

// What a movable-block heap shows the viewer: its name and its live handles.
struct HandleInfo {
    std::uintptr_t handle = 0;
    std::size_t size = 0;
    const char* label = nullptr;
};
class IHandleHeapView {
public:
    virtual ~IHandleHeapView() = default;
    virtual const char* name() const = 0;
    // Calls visit once per live handle; the heap must not change during the walk.
    virtual void forEachHandle(void (*visit)(const HandleInfo& info, void* context), void* context) const = 0;
};

// The two movable-block heap spaces the viewer numbers 0 and 1 (the movie heaps). Null
// until a heap publishes itself.
constexpr int kViewerHeapCount = 2;
IHandleHeapView* getViewerHeap(int index);
// The heap owner publishes (or, with null, withdraws) its view; the view stays the owner's.
void setViewerHeap(int index, IHandleHeapView* heap);

class MemorySnapper2 {
public:
    bool attach(IHandleHeapView* heap);  // false for null
    void detach();
    bool isAttached() const { return heap_ != nullptr; }
    const char* heapName() const;
    bool take();
    bool compare();

    const std::vector<HandleInfo, CHeapAllocator<HandleInfo>>& newHandles() const { return newHandles_; }
    std::int64_t gapHandles() const { return gapHandles_; }

private:
    IHandleHeapView* heap_ = nullptr;
    std::vector<HandleInfo, CHeapAllocator<HandleInfo>> taken_;
    std::vector<HandleInfo, CHeapAllocator<HandleInfo>> newHandles_;
    std::int64_t gapHandles_ = 0;
};

// One reading of memory use: the free bytes of each space the viewer numbers and the live
// handle count of each movable-block heap (0 for one that does not exist). Two readings are
// equal when nothing was allocated or freed in between, which is how a caller sees that
// memory use has settled.
class MemoryInformer {
public:
    void take();
    bool operator==(const MemoryInformer&) const = default;

    std::uint32_t freeBytes[kViewerSpaceCount] = {};
    std::uint32_t handles[kViewerHeapCount] = {};
};

namespace testing {
// Replaces the space the viewer numbers index (null restores the program's own).
void setViewerSpace(int index, ::Varn::Kiva::Engine::Memory::Space* space);
}

}  // namespace vireo::debug::LoadViewer
