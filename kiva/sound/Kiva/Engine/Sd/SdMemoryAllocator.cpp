/*
 * Sends the sound library's allocations to one shared space, fixed by whichever comes first:
 * SetSpace or the first GetSpace, which falls back to the global space. Later SetSpace calls
 * change nothing, so a custom space must be set before the first allocation.
 */
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>

#include <atomic>

namespace Varn::Kiva::Engine::Sd {
namespace {
std::atomic<Memory::Space*> gSpace{nullptr};
}

void SdMemoryAllocator::SetSpace(Memory::Space* space) {
    Memory::Space* none = nullptr;
    gSpace.compare_exchange_strong(none, space);
}

Memory::Space* SdMemoryAllocator::GetSpace() {
    Memory::Space* space = gSpace.load(std::memory_order_acquire);
    if (space) return space;
    Memory::Space* none = nullptr;
    Memory::Space* global = Memory::GetGlobalSpace();
    // If another thread stored a space first, the failed exchange puts that pointer in none, and
    // both threads use the same space.
    return gSpace.compare_exchange_strong(none, global) ? global : none;
}

void* SdMemoryAllocator::Allocate(std::size_t size, const char* label, std::uint32_t alignment) {
    return GetSpace()->Allocate(size, Memory::MakeTag(label, alignment));
}

void SdMemoryAllocator::Free(void* block) {
    Memory::FreeBlock(block);
}

void* SdMemoryAllocator::operator new(std::size_t size, const char* label) noexcept {
    return Allocate(size, label);
}
void SdMemoryAllocator::operator delete(void* data) noexcept {
    Memory::FreeBlock(data);
}
// Called when a constructor throws after the labelled new.
void SdMemoryAllocator::operator delete(void* data, const char*) noexcept {
    Memory::FreeBlock(data);
}

}  // namespace Varn::Kiva::Engine::Sd
