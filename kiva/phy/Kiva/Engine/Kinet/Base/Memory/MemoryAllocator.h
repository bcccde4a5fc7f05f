// Where every physics allocation goes. The library's global record holds the current
// allocator: DefaultMemoryAllocator (aligned C runtime allocation) from static
// initialisation, until the game installs KivaMemoryAllocator over its memory spaces.
// A block must be freed through the allocator that gave it. No allocator here takes a lock
// of its own: the engine spaces lock inside, the C runtime is thread-safe.
#pragma once
#include <cstddef>
#include <new>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace Varn::Kiva::Engine::Kinet::Base::Memory {

class IMemoryAllocator {
public:
    virtual ~IMemoryAllocator() = default;
    virtual void* Allocate(std::size_t size) = 0;  // 16-byte aligned; null when exhausted
    virtual void* AllocateAligned(std::size_t alignment, std::size_t size) = 0;
    // From the secondary source (a second memory space); null when there is none.
    virtual void* AllocateAlignedSecondary(std::size_t alignment, std::size_t size) = 0;
    virtual void Free(void* block) = 0;  // null does nothing
};

// Aligned allocation of the C runtime; alignment a power of two.
class DefaultMemoryAllocator final : public IMemoryAllocator {
public:
    constexpr DefaultMemoryAllocator() = default;
    void* Allocate(std::size_t size) override;
    void* AllocateAligned(std::size_t alignment, std::size_t size) override;
    void* AllocateAlignedSecondary(std::size_t alignment, std::size_t size) override;
    void Free(void* block) override;
};

// Engine memory spaces, every block tagged "Kiva.Phy". An exhausted space logs
// "Memory allocation fail, %u bytes, for Kiva.Phy, in <space>." and the null is passed on;
// a missing space answers null. Free returns a block to the space recorded before it.
class KivaMemoryAllocator final : public IMemoryAllocator {
public:
    static constexpr const char* kLabel = "Kiva.Phy";

    constexpr KivaMemoryAllocator() = default;
    void* Allocate(std::size_t size) override;
    void* AllocateAligned(std::size_t alignment, std::size_t size) override;
    void* AllocateAlignedSecondary(std::size_t alignment, std::size_t size) override;
    void Free(void* block) override;

    void SetPrimarySpace(::Varn::Kiva::Engine::Memory::Space* space) { primary_ = space; }
    void SetSecondarySpace(::Varn::Kiva::Engine::Memory::Space* space) { secondary_ = space; }
    ::Varn::Kiva::Engine::Memory::Space* GetPrimarySpace() const { return primary_; }
    ::Varn::Kiva::Engine::Memory::Space* GetSecondarySpace() const { return secondary_; }

private:
    ::Varn::Kiva::Engine::Memory::Space* primary_ = nullptr;
    ::Varn::Kiva::Engine::Memory::Space* secondary_ = nullptr;
};

// The one instance of each that the library keeps (the default is installed statically).
DefaultMemoryAllocator& GetDefaultMemoryAllocator();
KivaMemoryAllocator& GetKivaMemoryAllocator();

// Objects the library allocates through the current allocator; new answers null when it
// is exhausted.
class Allocatable {
public:
    static void* operator new(std::size_t size) noexcept;
    static void* operator new(std::size_t size, std::align_val_t alignment) noexcept;  // over-aligned types
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, std::align_val_t) noexcept;
};

}  // namespace Varn::Kiva::Engine::Kinet::Base::Memory
