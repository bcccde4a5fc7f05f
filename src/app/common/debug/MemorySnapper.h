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
namespace Alternative {
class ISpace;
}
}  // namespace Varn::Kiva::Engine::Memory

namespace vireo::debug::LoadViewer {

// False while a test makes snapshot storage run out (testing::failSnapshotAllocations).
bool snapshotAllocationAllowed();

// Storage for snapshots that stays out of every engine space. Running out throws; the
// snappers catch it and clear themselves.
template <class T>
struct CHeapAllocator {
    using value_type = T;
    CHeapAllocator() = default;
    template <class U>
    CHeapAllocator(const CHeapAllocator<U>&) {}
    T* allocate(std::size_t n) {
        void* p = snapshotAllocationAllowed() ? std::malloc(n * sizeof(T)) : nullptr;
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
    // Records every used block and the total size; false when detached. Running out of
    // snapshot storage here or in compare leaves the snapper cleared and answers false.
    bool take();
    // Fills the blocks live now that the snapshot does not hold (another address, size or
    // label), and the differences of block count and total size; false when detached.
    bool compare();

    const std::vector<SnapBlock, CHeapAllocator<SnapBlock>>& newBlocks() const { return newBlocks_; }
    std::size_t takenCount() const { return taken_.size(); }
    std::int64_t gapBlocks() const { return gapBlocks_; }
    std::int64_t gapSize() const { return gapSize_; }

private:
    void clear();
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
    void clear();
    IHandleHeapView* heap_ = nullptr;
    std::vector<HandleInfo, CHeapAllocator<HandleInfo>> taken_;
    std::vector<HandleInfo, CHeapAllocator<HandleInfo>> newHandles_;
    std::int64_t gapHandles_ = 0;
};

// The memory spaces the informer numbers 0-9 and the kinds it names.
constexpr int kInformerSpaceCount = 10;
constexpr int kInformerNoSpace = 10;
enum InformerKind : std::uint32_t { kInformerSystemHeap = 0, kInformerComplexLink = 1, kInformerSeparateHeap = 2,
                                    kInformerNoKind = 3 };

// A space the informer reads: a plain space or a movable-block heap (or neither).
struct InformerSpace {
    ::Varn::Kiva::Engine::Memory::Space* space = nullptr;
    ::Varn::Kiva::Engine::Memory::Alternative::ISpace* heap = nullptr;
};
// Space index 0 "DefaultSpace", 5 "DebugSpace", 6 "ManagedSpace" and 7 "SoundSpace" come from
// the memory library and 2 "LaySpace" from the layout engine's backing space; the others
// (GUI, effects, talk, company logo) only once their owner publishes them. Out of range or
// unpublished: neither.
InformerSpace getInformerSpace(int index);
void setInformerSpace(int index, ::Varn::Kiva::Engine::Memory::Space* space);
// Index of a name among the informer's spaces, compared without case; -1 when none.
int findInformerSpace(const char* name);

// Totals of one memory space and, on request, a colour map of its blocks; also one reading
// of memory use (take) that two readings compare equal while nothing was allocated or freed,
// which is how a caller sees that memory use has settled. The map is owned; a copy copies
// the readings and the totals, never the map.
class MemoryInformer {
public:
    MemoryInformer() = default;
    ~MemoryInformer();
    MemoryInformer(const MemoryInformer& other) { *this = other; }
    MemoryInformer& operator=(const MemoryInformer& other);

    // The readings: the free bytes of each space the snapper numbers and the live handle
    // count of each movable-block heap (0 for one that does not exist).
    void take();
    bool operator==(const MemoryInformer& other) const;

    // Selects space index and reads it under its lock; with n > 0 also paints a map of n
    // entries over page of pages equal windows (used blocks their label's colour, free
    // blocks 0). Returns the map, or null when its length is 0.
    const std::uint32_t* scan(int index, std::uint32_t n, int page, int pages);
    // Sizes the map for n entries ("Vireo.Debug.LoadViewer"); 0 frees it. A failed
    // reallocation leaves no map and length 0.
    bool setMapLength(std::uint32_t n);
    static const char* getSpaceName(int index);  // "" past the table
    static const char* getKindName(std::uint32_t kind);
    const char* getSpaceName() const { return getSpaceName(spaceIndex); }
    const char* getKindName() const { return getKindName(kind); }
    const std::uint32_t* map() const { return map_; }
    std::uint32_t mapLength() const { return mapLength_; }

    std::uint32_t freeBytes[kViewerSpaceCount] = {};
    std::uint32_t handles[kViewerHeapCount] = {};

    int spaceIndex = kInformerNoSpace;
    std::uint32_t kind = kInformerNoKind;
    std::uint32_t size = 0, usedBytes = 0, freeSize = 0, largestFree = 0, blockCount = 0;
    std::uint32_t handleCount = 0, handleLimit = 0, listenerCount = 0, listenerLimit = 0;

private:
    std::uint32_t* map_ = nullptr;
    std::uint32_t mapLength_ = 0;
};

// Paints map entries [start, end) of a block, scaled from its bytes [offset, offset + length)
// of a space of size bytes seen through page of pages windows of n entries; entries outside
// 0..n-1 are left alone. A block shorter than one entry paints the entry it starts in.
void paintBlock(std::uint32_t* map, std::uint32_t n, int page, int pages, std::uint64_t offset, std::uint64_t length,
                std::uint64_t size, std::uint32_t color);

namespace testing {
// Replaces the space the viewer numbers index (null restores the program's own).
void setViewerSpace(int index, ::Varn::Kiva::Engine::Memory::Space* space);
// Replaces the informer's space or heap of index (both null: the program's own again).
void setInformerSpace(int index, InformerSpace space);
// The next count snapshot allocations fail (0: none fails).
void failSnapshotAllocations(int count);
}

}  // namespace vireo::debug::LoadViewer
