/*
 * Walks engine memory spaces and movable-block heaps to snapshot their live blocks, report what
 * changed since, and total or map a space's contents. Both snappers follow one order: attach,
 * take, then compare, which walks again and looks each live entry up in the sorted snapshot.
 * MemoryInformer keeps no block list; its scan resolves an index to a space or heap, adds up the
 * blocks and paints them into a colour map it owns. File-level tables hold the published heaps and
 * spaces and the test overrides, and an override wins over the engine's own space.
 */
#include <app/common/debug/MemorySnapper.h>

#include <Kiva/Engine/Memory/BlockIterator.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>

#include <Kiva/Engine/Lay/Calyra/Common/LayMemorySpace.h>
#include <Kiva/Engine/Memory/Alternative/FixedAllocatorCompound.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <app/common/debug_terminal/Shell.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace vireo::debug::LoadViewer {
namespace {

// A null entry means no override, so getViewerSpace falls through to the engine's space.
Mem::Space* gSpaceOverride[kViewerSpaceCount] = {};
int gFailAllocations = 0;
IHandleHeapView* gHeaps[kViewerHeapCount] = {};

// Replaces out and total with the used blocks of space, in walk order. Free blocks add nothing to
// either.
template <class Vec>
void collectUsed(Mem::Space* space, Vec& out, std::size_t& total) {
    out.clear();
    total = 0;
    Mem::BlockIterator it(space);
    // Next only moves the iterator; Get must succeed again before Info is read for the new
    // position, and a failure of either ends the walk.
    for (bool more = it.Get(); more; more = it.Next() && it.Get()) {
        const Mem::BlockInfo& info = it.Info();
        if (!info.used) continue;
        out.push_back(SnapBlock{info.dataAddress, info.dataSize, info.label});
        total += info.dataSize;
    }
}

bool byAddress(const SnapBlock& a, const SnapBlock& b) {
    return a.address < b.address;
}

// Equal pointers settle the common case, two nulls included. One null label against a real one
// counts as different and never reaches strcmp.
bool sameLabel(const char* a, const char* b) {
    if (a == b) return true;
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

}  // namespace

Mem::Space* getViewerSpace(int index) {
    if (index < 0 || index >= kViewerSpaceCount) return nullptr;
    if (gSpaceOverride[index] != nullptr) return gSpaceOverride[index];
    switch (index) {
    case 0: return Mem::GetDefaultSpace();
    case 1: return Mem::GetDebugSpace();
    case 2: return Mem::GetVolatileSpace();
    case 3: return Mem::GetGlobalSpace();
    default: return nullptr;  // ManagedSpace and SoundSpace hold movable blocks only
    }
}

// An earlier snapshot is not dropped here, so after attaching to another space take must run
// before compare, or the differences would be measured against the old space.
bool MemorySnapper::attach(Mem::Space* space) {
    // Cleared first, so that each rejected space leaves the snapper detached instead of on its
    // former space.
    space_ = nullptr;
    if (space == nullptr) return false;
    const std::uint32_t kind = space->GetKind();
    if (kind != Mem::kSystemHeap && kind != Mem::kComplexLink) return false;
    space_ = space;
    return true;
}

void MemorySnapper::detach() {
    space_ = nullptr;
    clear();
}

const char* MemorySnapper::spaceName() const {
    return space_ != nullptr ? space_->GetName() : "";
}

// Replaces the snapshot only; newBlocks_ and the gaps keep the result of the last compare until
// the next one.
bool MemorySnapper::take() {
    if (space_ == nullptr) return false;
    try {
        // Reserve before walking: growing the vector mid-walk is harmless (C heap), but one
        // allocation is enough for a typical space.
        taken_.reserve(1024);
        collectUsed(space_, taken_, takenTotal_);
    } catch (const std::bad_alloc&) {
        // The walk may have stopped halfway, and a partial snapshot would make untouched blocks
        // look new, so everything goes.
        clear();
        return false;
    }
    // compare searches this vector with lower_bound by address, which needs the order set up here.
    std::sort(taken_.begin(), taken_.end(), byAddress);
    return true;
}

// Collects the live blocks into a temporary list and keeps those without an exact match in the
// snapshot. The gaps are net figures: with 3 blocks taken, one of them freed and 2 others added,
// newBlocks_ holds 2 but gapBlocks_ is 4 - 3 = 1. Against an empty snapshot each live block is
// new.
bool MemorySnapper::compare() {
    if (space_ == nullptr) return false;
    try {
        std::vector<SnapBlock, CHeapAllocator<SnapBlock>> live;
        live.reserve(taken_.size() + 64);
        std::size_t liveTotal = 0;
        collectUsed(space_, live, liveTotal);
        newBlocks_.clear();
        for (const SnapBlock& block : live) {
            // lower_bound gives the first entry not below the address, which may be a later block,
            // so the address itself still has to be compared.
            auto found = std::lower_bound(taken_.begin(), taken_.end(), block, byAddress);
            // A block freed and another allocated at its place with another size or label is new.
            if (found == taken_.end() || found->address != block.address || found->size != block.size ||
                !sameLabel(found->label, block.label))
                newBlocks_.push_back(block);
        }
        // Both sides become signed before the subtraction: 3 live against 5 taken must give -2,
        // where unsigned sizes would wrap.
        gapBlocks_ = static_cast<std::int64_t>(live.size()) - static_cast<std::int64_t>(taken_.size());
        gapSize_ = static_cast<std::int64_t>(liveTotal) - static_cast<std::int64_t>(takenTotal_);
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }
    return true;
}

// space_ stays set, so a snapper that ran out of storage is still attached and can take again.
void MemorySnapper::clear() {
    // Swapped with empty vectors so the storage itself goes too.
    std::vector<SnapBlock, CHeapAllocator<SnapBlock>>().swap(taken_);
    std::vector<SnapBlock, CHeapAllocator<SnapBlock>>().swap(newBlocks_);
    takenTotal_ = 0;
    gapBlocks_ = gapSize_ = 0;
}

IHandleHeapView* getViewerHeap(int index) {
    return index >= 0 && index < kViewerHeapCount ? gHeaps[index] : nullptr;
}

void setViewerHeap(int index, IHandleHeapView* heap) {
    if (index >= 0 && index < kViewerHeapCount) gHeaps[index] = heap;
}

namespace {
using HandleVec = std::vector<HandleInfo, CHeapAllocator<HandleInfo>>;
// Runs inside the heap's walk; a bad_alloc from push_back passes out through forEachHandle to the
// try block in take or compare.
void pushHandle(const HandleInfo& info, void* context) {
    static_cast<HandleVec*>(context)->push_back(info);
}
bool byHandle(const HandleInfo& a, const HandleInfo& b) {
    return a.handle < b.handle;
}
}  // namespace

bool MemorySnapper2::attach(IHandleHeapView* heap) {
    heap_ = heap;
    return heap != nullptr;
}

void MemorySnapper2::detach() {
    heap_ = nullptr;
    clear();
}

const char* MemorySnapper2::heapName() const {
    return heap_ != nullptr ? heap_->name() : "";
}

bool MemorySnapper2::take() {
    if (heap_ == nullptr) return false;
    try {
        taken_.clear();
        heap_->forEachHandle(pushHandle, &taken_);
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }
    std::sort(taken_.begin(), taken_.end(), byHandle);
    return true;
}

// Matches by handle value alone, unlike MemorySnapper: a handle whose size or label changed since
// take is not listed as new.
bool MemorySnapper2::compare() {
    if (heap_ == nullptr) return false;
    try {
        HandleVec live;
        heap_->forEachHandle(pushHandle, &live);
        newHandles_.clear();
        for (const HandleInfo& h : live) {
            auto found = std::lower_bound(taken_.begin(), taken_.end(), h, byHandle);
            if (found == taken_.end() || found->handle != h.handle) newHandles_.push_back(h);
        }
        gapHandles_ = static_cast<std::int64_t>(live.size()) - static_cast<std::int64_t>(taken_.size());
    } catch (const std::bad_alloc&) {
        clear();
        return false;
    }
    return true;
}

void MemorySnapper2::clear() {
    HandleVec().swap(taken_);
    HandleVec().swap(newHandles_);
    gapHandles_ = 0;
}


// Each refused call uses up one failure: with the counter at 2, two calls answer false and the
// third answers true.
bool snapshotAllocationAllowed() {
    if (gFailAllocations <= 0) return true;
    --gFailAllocations;
    return false;
}

// ---- MemoryInformer ----

namespace {

namespace Alt = Mem::Alternative;

// The position in this table is the space index that getInformerSpace switches on, so the two must
// stay in step.
constexpr char kSpaceNames[kInformerSpaceCount][32] = {
    "DefaultSpace", "GuiSpace",    "LaySpace",  "VfxSpace",           "VfxResourceSpace",
    "DebugSpace",   "ManagedSpace", "SoundSpace", "ApplicationTalkSpace", "CompanyLogoSpace",
};
// Indexed by InformerKind; the empty last entry serves kInformerNoKind and, through getKindName,
// any larger value.
constexpr char kKindNames[4][16] = {"SYSTEM_HEAP", "COMPLEX_LINK", "SEPARATE_HEAP", ""};

Mem::Space* gPublished[kInformerSpaceCount] = {};
InformerSpace gInformerOverride[kInformerSpaceCount] = {};

// Keeps the hash's low 24 bits, raises each of those three bytes to at least 0x80 and sets the top
// byte: 0x12345678 becomes 0xFFB4D6F8. The result is never 0, the value that marks free space in
// the map.
std::uint32_t labelColor(const char* label) {
    const std::uint32_t h = terminal::hashDebugName(label != nullptr ? label : "(NULL)");
    return (h & 0x00FFFFFFu) | 0x00808080u | 0xFF000000u;
}

}  // namespace

InformerSpace getInformerSpace(int index) {
    if (index < 0 || index >= kInformerSpaceCount) return {};
    const InformerSpace& forced = gInformerOverride[index];
    // Either pointer is enough to make the override count, so a test can put a heap where a plain
    // space normally stands.
    if (forced.space != nullptr || forced.heap != nullptr) return forced;
    switch (index) {
    case 0: return {Mem::GetDefaultSpace(), nullptr};
    case 2: return {::Varn::Kiva::Engine::Lay::Calyra::GetLayoutMemoryBackingSpace(), nullptr};
    case 5: return {Mem::GetDebugSpace(), nullptr};
    case 6: return {nullptr, Mem::GetManagedSpace()};
    case 7: return {nullptr, Mem::GetSoundSpace()};
    default: return {gPublished[index], nullptr};
    }
}

// Only the indices that reach the default case of getInformerSpace read this table; a space stored
// for 0, 2, 5, 6 or 7 is kept but not consulted.
void setInformerSpace(int index, Mem::Space* space) {
    if (index >= 0 && index < kInformerSpaceCount) gPublished[index] = space;
}

int findInformerSpace(const char* name) {
    if (name == nullptr) return -1;
    for (int i = 0; i < kInformerSpaceCount; ++i)
        if (strcasecmp(kSpaceNames[i], name) == 0) return i;
    return -1;
}

MemoryInformer::~MemoryInformer() { setMapLength(0); }

// Leaves map_ and mapLength_ of the target alone. Copying the pointer would make two informers
// free one block; in the copy constructor the member initialisers have already set it to null.
MemoryInformer& MemoryInformer::operator=(const MemoryInformer& other) {
    if (this == &other) return *this;
    std::memcpy(freeBytes, other.freeBytes, sizeof freeBytes);
    std::memcpy(handles, other.handles, sizeof handles);
    spaceIndex = other.spaceIndex;
    kind = other.kind;
    size = other.size;
    usedBytes = other.usedBytes;
    freeSize = other.freeSize;
    largestFree = other.largestFree;
    blockCount = other.blockCount;
    handleCount = other.handleCount;
    handleLimit = other.handleLimit;
    listenerCount = other.listenerCount;
    listenerLimit = other.listenerLimit;
    return *this;
}

// Compares only what take reads; the totals from scan play no part. The arrays hold plain 32-bit
// integers without padding, so comparing bytes equals comparing elements.
bool MemoryInformer::operator==(const MemoryInformer& other) const {
    return std::memcmp(freeBytes, other.freeBytes, sizeof freeBytes) == 0 &&
           std::memcmp(handles, other.handles, sizeof handles) == 0;
}

// Missing spaces and heaps read as 0, so slots left from an earlier reading are overwritten too.
void MemoryInformer::take() {
    for (int i = 0; i < kViewerSpaceCount; ++i) {
        Mem::Space* space = getViewerSpace(i);
        freeBytes[i] = space ? space->GetFreeBytes() : 0;
    }
    for (int i = 0; i < kViewerHeapCount; ++i) {
        std::uint32_t n = 0;
        if (const IHandleHeapView* heap = getViewerHeap(i))
            heap->forEachHandle([](const HandleInfo&, void* count) { ++*static_cast<std::uint32_t*>(count); }, &n);
        handles[i] = n;
    }
}

const char* MemoryInformer::getSpaceName(int index) {
    return index >= 0 && index < kInformerSpaceCount ? kSpaceNames[index] : "";
}

const char* MemoryInformer::getKindName(std::uint32_t kind) { return kKindNames[kind < 3 ? kind : 3]; }

// An unchanged length keeps the block and its old contents; scan zeroes the entries itself.
// Otherwise the old map is freed before the new one is requested, so the two never take up memory
// together.
bool MemoryInformer::setMapLength(std::uint32_t n) {
    if (n == mapLength_ && (n == 0 || map_ != nullptr)) return true;
    if (map_ != nullptr) Mem::FreeBlock(map_);
    map_ = nullptr;
    mapLength_ = 0;
    if (n == 0) return true;
    Mem::Space* space = Mem::GetDebugSpace();
    if (space == nullptr) space = Mem::GetDefaultSpace();
    if (space == nullptr) space = Mem::CurrentSpace();
    map_ = static_cast<std::uint32_t*>(
        space->Allocate(std::size_t(n) * sizeof(std::uint32_t), Mem::MakeTag("Vireo.Debug.LoadViewer")));
    if (map_ == nullptr) return false;
    // Set only once the block exists, so a non-zero length implies a valid map_.
    mapLength_ = n;
    return true;
}

// With size 1000, n 10 and 2 pages, the whole space spans 20 entries. On page 1 the window starts
// at entry 10, so a block at offset 600 of length 100 scales to 12..14 and paints entries 2 and 3.
void paintBlock(std::uint32_t* map, std::uint32_t n, int page, int pages, std::uint64_t offset, std::uint64_t length,
                std::uint64_t size, std::uint32_t color) {
    if (map == nullptr || n == 0 || size == 0 || pages <= 0) return;
    const std::int64_t window = std::int64_t(page) * n;
    // The product needs 128 bits: an offset of 2^32 with 65536 pages of 65536 entries already
    // reaches 2^64. Dividing last keeps the rounding to a single step.
    const auto scale = [&](std::uint64_t at) {
        return std::int64_t((static_cast<unsigned __int128>(at) * std::uint64_t(pages) * n) / size) - window;
    };
    const std::int64_t start = scale(offset);
    // In the same example a block of length 10 at 600 starts and ends at 2; raising the end to 3
    // keeps it visible.
    const std::int64_t end = std::max(scale(offset + length), start + 1);
    // Clamping both ends drops the parts of a block that lie on earlier or later pages.
    for (std::int64_t i = std::max<std::int64_t>(start, 0); i < end && i < std::int64_t(n); ++i) map[i] = color;
}

const std::uint32_t* MemoryInformer::scan(int index, std::uint32_t n, int page, int pages) {
    spaceIndex = index;
    kind = kInformerNoKind;
    size = usedBytes = freeSize = largestFree = blockCount = 0;
    handleCount = handleLimit = listenerCount = listenerLimit = 0;
    // Sizing comes before the lock and the walk, so the map's own allocation cannot alter a space
    // while it is being walked. If it fails, n becomes 0: painting is off but the totals are still
    // gathered.
    if (!setMapLength(n)) n = 0;
    if (map_ != nullptr) std::fill(map_, map_ + mapLength_, 0u);
    const InformerSpace target = getInformerSpace(index);
    if (target.space != nullptr) {
        Mem::Space* space = target.space;
        space->Lock();
        kind = space->GetKind() == Mem::kComplexLink ? kInformerComplexLink : kInformerSystemHeap;
        size = std::uint32_t(space->GetDataSize());
        const auto base = reinterpret_cast<std::uintptr_t>(space->GetDataArea());
        // The map scale divides by size, and an empty space has nothing to walk.
        if (size != 0) {
            Mem::BlockIterator it(space);
            for (bool more = it.Get(); more; more = it.Next() && it.Get()) {
                const Mem::BlockInfo& info = it.Info();
                ++blockCount;
                if (info.used) {
                    // Used blocks count their data size but free blocks their full size, so the
                    // two sums need not add up to size.
                    usedBytes += std::uint32_t(info.dataSize);
                } else {
                    freeSize += std::uint32_t(info.size);
                    largestFree = std::max(largestFree, std::uint32_t(info.size));
                }
                // Addresses are unsigned, so a block below base would wrap to a huge offset.
                if (n > 0 && info.address >= base)
                    paintBlock(map_, n, page, pages, info.address - base, info.size, size,
                               info.used ? labelColor(info.label) : 0u);
            }
        }
        space->Unlock();
    } else if (target.heap != nullptr) {
        Alt::ISpace* heap = target.heap;
        heap->Lock();
        kind = kInformerSeparateHeap;
        size = std::uint32_t(heap->GetSize());
        const auto base = reinterpret_cast<std::uintptr_t>(heap->GetMemory());
        // A heap that offers no debug walker still reports its kind and size, with the block
        // totals left at 0.
        if (Alt::IDebugSpace* walk = heap->GetDebugSpace(); walk != nullptr && size != 0) {
            for (Alt::IDebugBlock* block = walk->First(); block != nullptr; block = walk->Next()) {
                ++blockCount;
                const auto address = reinterpret_cast<std::uintptr_t>(block->GetAddress());
                if (block->IsUsed()) {
                    usedBytes += block->GetSize();
                } else {
                    freeSize += block->GetSize();
                    largestFree = std::max(largestFree, block->GetSize());
                }
                if (n > 0 && address >= base)
                    paintBlock(map_, n, page, pages, address - base, block->GetSize(), size,
                               block->IsUsed() ? labelColor(block->GetLabel()) : 0u);
            }
        }
        heap->Unlock();
        // Handle and listener records come from two pools the movable heaps share.
        if (const Alt::FixedAllocatorCompound* records = Mem::GetBlockRecordPool()) {
            handleCount = records->GetInUse();
            handleLimit = records->GetCapacity();
        }
        if (const Alt::FixedAllocatorCompound* records = Mem::GetListenerRecordPool()) {
            listenerCount = records->GetInUse();
            listenerLimit = records->GetCapacity();
        }
    }
    // An index that resolves to nothing still returns a map when n is above 0, with all entries 0
    // and kind left at kInformerNoKind.
    return mapLength_ != 0 ? map_ : nullptr;
}

namespace testing {
void setViewerSpace(int index, Mem::Space* space) {
    if (index >= 0 && index < kViewerSpaceCount) gSpaceOverride[index] = space;
}
void setInformerSpace(int index, InformerSpace space) {
    if (index >= 0 && index < kInformerSpaceCount) gInformerOverride[index] = space;
}
void failSnapshotAllocations(int count) { gFailAllocations = count; }
}  // namespace testing

}  // namespace vireo::debug::LoadViewer
