#include <Kiva/Engine/Dw/Animation/AnimationHeapPools.h>
#include <Kiva/Engine/Memory/Space.h>

#include <new>

namespace Varn::Kiva::Engine::Dw::Animation {

namespace Mem = ::Varn::Kiva::Engine::Memory;

namespace {

// Constant-initialised, so each exit-time destructor is registered before any code runs.
UnitHeapKind gKind1{kAnimationHeapBlockSizes[0], kAnimationHeapBlocksPerChunk[0]};
UnitHeapKind gKind2{kAnimationHeapBlockSizes[1], kAnimationHeapBlocksPerChunk[1]};
UnitHeapKind gKind3{kAnimationHeapBlockSizes[2], kAnimationHeapBlocksPerChunk[2]};
UnitHeapKind gKind4{kAnimationHeapBlockSizes[3], kAnimationHeapBlocksPerChunk[3]};
UnitHeapKind gKind5{kAnimationHeapBlockSizes[4], kAnimationHeapBlocksPerChunk[4]};
UnitHeapKind gKind6{kAnimationHeapBlockSizes[5], kAnimationHeapBlocksPerChunk[5]};
UnitHeapKind gKind7{kAnimationHeapBlockSizes[6], kAnimationHeapBlocksPerChunk[6]};

}  // namespace

UnitHeapKind* AnimationHeapKind(std::uint32_t kind) {
    static UnitHeapKind* const kinds[kAnimationHeapKindCount] = {&gKind1, &gKind2, &gKind3, &gKind4,
                                                                 &gKind5, &gKind6, &gKind7};
    return kind >= 1 && kind <= kAnimationHeapKindCount ? kinds[kind - 1] : nullptr;
}

// Clearing the singleton here too keeps a shutdown that runs later in the exit from
// destroying the same pool a second time.
UnitHeapKind::~UnitHeapKind() { DestroyInstance(); }

UnitHeap* UnitHeapKind::GetInstance() {
    if (singleton_) return singleton_;
    if (!tagFilled_) {
        tag_ = Mem::MakeTag("Kiva.Dw.Animation.Heap");
        tagFilled_ = true;
    }
    void* memory = Mem::CurrentSpace()->Allocate(sizeof(UnitHeap), tag_);
    if (!memory) return nullptr;
    auto* heap = new (memory) UnitHeap(blockSize_, blocksPerChunk_);
    heap->next = head_;
    head_ = heap;
    singleton_ = heap;
    return heap;
}

void UnitHeapKind::DestroyInstance() {
    UnitHeap* heap = singleton_;
    if (!heap) return;
    singleton_ = nullptr;
    Destroy(heap);
}

void UnitHeapKind::Destroy(UnitHeap* heap) {
    for (UnitHeap** link = &head_; *link; link = &(*link)->next) {
        if (*link == heap) {
            *link = heap->next;
            break;
        }
    }
    heap->~UnitHeap();  // frees its chunks under its lock
    Mem::FreeBlock(heap);
}

}  // namespace Varn::Kiva::Engine::Dw::Animation
