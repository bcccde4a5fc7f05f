#include <app/common/debug/MemorySnapper.h>

#include <Kiva/Engine/Memory/BlockIterator.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>

#include <algorithm>

namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace vireo::debug::LoadViewer {
namespace {

Mem::Space* gSpaceOverride[kViewerSpaceCount] = {};
IHandleHeapView* gHeaps[kViewerHeapCount] = {};

template <class Vec>
void collectUsed(Mem::Space* space, Vec& out, std::size_t& total) {
    out.clear();
    total = 0;
    Mem::BlockIterator it(space);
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

bool MemorySnapper::attach(Mem::Space* space) {
    space_ = nullptr;
    if (space == nullptr) return false;
    const std::uint32_t kind = space->GetKind();
    if (kind != Mem::kSystemHeap && kind != Mem::kComplexLink) return false;
    space_ = space;
    return true;
}

void MemorySnapper::detach() {
    space_ = nullptr;
    taken_.clear();
    newBlocks_.clear();
    takenTotal_ = 0;
    gapBlocks_ = gapSize_ = 0;
}

const char* MemorySnapper::spaceName() const {
    return space_ != nullptr ? space_->GetName() : "";
}

bool MemorySnapper::take() {
    if (space_ == nullptr) return false;
    // Reserve before walking: growing the vector mid-walk is harmless (C heap), but one
    // allocation is enough for a typical space.
    taken_.reserve(1024);
    collectUsed(space_, taken_, takenTotal_);
    std::sort(taken_.begin(), taken_.end(), byAddress);
    return true;
}

bool MemorySnapper::compare() {
    if (space_ == nullptr) return false;
    std::vector<SnapBlock, CHeapAllocator<SnapBlock>> live;
    live.reserve(taken_.size() + 64);
    std::size_t liveTotal = 0;
    collectUsed(space_, live, liveTotal);
    newBlocks_.clear();
    for (const SnapBlock& block : live) {
        auto found = std::lower_bound(taken_.begin(), taken_.end(), block, byAddress);
        // A block freed and another allocated at its place with another size is new.
        if (found == taken_.end() || found->address != block.address || found->size != block.size)
            newBlocks_.push_back(block);
    }
    gapBlocks_ = static_cast<std::int64_t>(live.size()) - static_cast<std::int64_t>(taken_.size());
    gapSize_ = static_cast<std::int64_t>(liveTotal) - static_cast<std::int64_t>(takenTotal_);
    return true;
}

IHandleHeapView* getViewerHeap(int index) {
    return index >= 0 && index < kViewerHeapCount ? gHeaps[index] : nullptr;
}

void setViewerHeap(int index, IHandleHeapView* heap) {
    if (index >= 0 && index < kViewerHeapCount) gHeaps[index] = heap;
}

namespace {
using HandleVec = std::vector<HandleInfo, CHeapAllocator<HandleInfo>>;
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
    taken_.clear();
    newHandles_.clear();
    gapHandles_ = 0;
}

const char* MemorySnapper2::heapName() const {
    return heap_ != nullptr ? heap_->name() : "";
}

bool MemorySnapper2::take() {
    if (heap_ == nullptr) return false;
    taken_.clear();
    heap_->forEachHandle(pushHandle, &taken_);
    std::sort(taken_.begin(), taken_.end(), byHandle);
    return true;
}

bool MemorySnapper2::compare() {
    if (heap_ == nullptr) return false;
    HandleVec live;
    heap_->forEachHandle(pushHandle, &live);
    newHandles_.clear();
    for (const HandleInfo& h : live) {
        auto found = std::lower_bound(taken_.begin(), taken_.end(), h, byHandle);
        if (found == taken_.end() || found->handle != h.handle) newHandles_.push_back(h);
    }
    gapHandles_ = static_cast<std::int64_t>(live.size()) - static_cast<std::int64_t>(taken_.size());
    return true;
}

namespace testing {
void setViewerSpace(int index, Mem::Space* space) {
    if (index >= 0 && index < kViewerSpaceCount) gSpaceOverride[index] = space;
}
}  // namespace testing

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

}  // namespace vireo::debug::LoadViewer
