/*
 * Carves one allocation into equal units and keeps the free ones in a list whose links lie in the
 * units themselves. Take and Give work on the list head, so the unit given back last is the next
 * one taken. The first word of a free unit belongs to the list, and Take does not clear it.
 */
#include <Kiva/Engine/Sd/Driver/SdUnitHeap.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>

namespace Varn::Kiva::Engine::Sd::Driver {

SdUnitHeap::SdUnitHeap(std::size_t unitSize, std::int32_t unitCount, const char* label, std::size_t alignment,
                       bool useLock)
    : count_(unitCount > 0 ? unitCount : 0), useLock_(useLock) {
    if (alignment < 4) alignment = 4;
    if (unitSize < sizeof(void*)) unitSize = sizeof(void*);  // the free-list word
    unitSize_ = (unitSize + alignment - 1) / alignment * alignment;
    if (count_ == 0) return;
    // The extra alignment - 1 bytes leave room to move first_ up to an aligned address; block_
    // keeps the raw pointer for Free.
    block_ = SdMemoryAllocator::Allocate(unitSize_ * std::size_t(count_) + alignment - 1, label);
    if (!block_) return;
    first_ = reinterpret_cast<std::uint8_t*>((reinterpret_cast<std::uintptr_t>(block_) + alignment - 1) /
                                             alignment * alignment);
    // Pushing from the last unit down leaves unit 0 at the head.
    for (std::int32_t i = count_ - 1; i >= 0; --i) {
        void* unit = first_ + unitSize_ * std::size_t(i);
        *static_cast<void**>(unit) = free_;
        free_ = unit;
    }
}

SdUnitHeap::~SdUnitHeap() {
    SdMemoryAllocator::Free(block_);
}

void* SdUnitHeap::Take() {
    if (useLock_) lock_.Enter();
    void* unit = free_;
    if (unit) free_ = *static_cast<void**>(unit);
    if (useLock_) lock_.Leave();
    return unit;
}

// The unit must not be free already: pushing it twice would link the list into a loop.
void SdUnitHeap::Give(void* unit) {
    if (!unit) return;
    if (useLock_) lock_.Enter();
    *static_cast<void**>(unit) = free_;
    free_ = unit;
    if (useLock_) lock_.Leave();
}

std::int32_t SdUnitHeap::IndexOf(const void* unit) const {
    const auto* p = static_cast<const std::uint8_t*>(unit);
    if (!block_ || p < first_ || p >= first_ + unitSize_ * std::size_t(count_)) return -1;
    // The division rounds down, so an address inside a unit gives that unit's index.
    return std::int32_t(std::size_t(p - first_) / unitSize_);
}

void* SdUnitHeap::UnitAt(std::int32_t index) const {
    return block_ && index >= 0 && index < count_ ? first_ + unitSize_ * std::size_t(index) : nullptr;
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
