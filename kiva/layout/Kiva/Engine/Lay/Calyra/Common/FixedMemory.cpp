#include <Kiva/Engine/Lay/Calyra/Common/FixedMemory.h>

namespace Varn::Kiva::Engine::Lay::Calyra::Common {

void FixedMemory::Initialize(void* storage, std::uint16_t* stack, std::uint16_t elementSize, std::uint16_t count) {
    storage_ = static_cast<unsigned char*>(storage);
    stack_ = stack;
    elementSize_ = elementSize;
    capacity_ = count;
    for (std::uint16_t i = 0; i < count; ++i) stack_[i] = std::uint16_t(count - 1 - i);
    freeCount_ = count;
    allocations_ = 0;
    frees_ = 0;
    peakUsed_ = 0;
}

void* FixedMemory::Allocate() {
    if (freeCount_ == 0) return nullptr;
    const std::uint16_t index = stack_[--freeCount_];
    ++allocations_;
    const std::uint32_t used = std::uint32_t(capacity_ - freeCount_);
    if (used > peakUsed_) peakUsed_ = used;
    return storage_ + std::size_t(index) * elementSize_;
}

void FixedMemory::Free(void* address) {
    if (!address) return;
    const std::size_t offset = std::size_t(static_cast<unsigned char*>(address) - storage_);
    stack_[freeCount_++] = std::uint16_t(offset / elementSize_);
    ++frees_;
}

bool FixedMemory::Contains(const void* address) const {
    if (!address || !storage_) return false;
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    const auto s = reinterpret_cast<std::uintptr_t>(storage_);
    return a >= s && a < s + std::size_t(capacity_) * elementSize_;
}

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Common
