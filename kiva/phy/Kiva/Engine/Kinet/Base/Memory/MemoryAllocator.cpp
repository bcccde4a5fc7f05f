/*
 * Implements the two physics allocators and sends Allocatable's new and delete through the
 * context's allocation functions. The default allocator reaches the C runtime through
 * AlignedAllocate, while the other passes size, label and alignment to one of its two engine
 * spaces through FromSpace.
 */
#include <Kiva/Engine/Kinet/Base/Memory/MemoryAllocator.h>

#include <cstdlib>

#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Memory/Space.h>

namespace Varn::Kiva::Engine::Kinet::Base::Memory {
namespace {

namespace Mem = ::Varn::Kiva::Engine::Memory;

// An alignment of 0 or 4 is raised to the pointer size before the power-of-two test. Size 20 at
// alignment 16 becomes 32, and size 0 still gets one alignment unit.
void* AlignedAllocate(std::size_t alignment, std::size_t size) {
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    if (alignment & (alignment - 1)) return nullptr;
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = (size + alignment - 1) & ~(alignment - 1);
    // Near the top of the size range the rounding wraps to a small number, which would yield a
    // block far too short.
    if (rounded < size) return nullptr;
    return std::aligned_alloc(alignment, rounded ? rounded : alignment);
}

void* FromSpace(Mem::Space* space, std::size_t alignment, std::size_t size) {
    if (!space) return nullptr;
    return space->Allocate(size, Mem::MakeTag(KivaMemoryAllocator::kLabel, std::uint32_t(alignment)));
}

}  // namespace

void* DefaultMemoryAllocator::Allocate(std::size_t size) { return AlignedAllocate(16, size); }
void* DefaultMemoryAllocator::AllocateAligned(std::size_t alignment, std::size_t size) {
    return AlignedAllocate(alignment, size);
}
// The C runtime is one heap, so a secondary request is served like a primary one.
void* DefaultMemoryAllocator::AllocateAlignedSecondary(std::size_t alignment, std::size_t size) {
    return AlignedAllocate(alignment, size);
}
void DefaultMemoryAllocator::Free(void* block) { std::free(block); }

void* KivaMemoryAllocator::Allocate(std::size_t size) { return FromSpace(primary_, Mem::AllocTag{}.alignment, size); }
void* KivaMemoryAllocator::AllocateAligned(std::size_t alignment, std::size_t size) {
    return FromSpace(primary_, alignment, size);
}
void* KivaMemoryAllocator::AllocateAlignedSecondary(std::size_t alignment, std::size_t size) {
    return FromSpace(secondary_, alignment, size);
}
void KivaMemoryAllocator::Free(void* block) {
    if (block) Mem::FreeBlock(block);
}

// Being noexcept, a null from here makes the new expression yield null without running the
// constructor.
void* Allocatable::operator new(std::size_t size) noexcept { return ::Varn::Kiva::Engine::Kinet::Allocate(size); }
void* Allocatable::operator new(std::size_t size, std::align_val_t alignment) noexcept {
    return ::Varn::Kiva::Engine::Kinet::AllocateAligned(static_cast<std::size_t>(alignment), size);
}
void Allocatable::operator delete(void* block) noexcept { ::Varn::Kiva::Engine::Kinet::Free(block); }
void Allocatable::operator delete(void* block, std::align_val_t) noexcept { ::Varn::Kiva::Engine::Kinet::Free(block); }

}  // namespace Varn::Kiva::Engine::Kinet::Base::Memory
