// Base of every object of the sound library, and the library's raw blocks. Objects are made
// with `new (label) T(...)`: the block comes from the library's memory space with the tag
// {16, 0, label}; `delete` frees it through the owner word (FreeBlock). The space is the one
// the application installed with SetSpace, else GetGlobalSpace from the first allocation on.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace Varn::Kiva::Engine::Sd {

// The library's allocation labels.
inline constexpr const char kLabelSoundSystem[] = "Kiva.Sd.SoundSystem";
inline constexpr const char kLabelSoundDriver[] = "Kiva.Sd.SoundDriver";
inline constexpr const char kLabelSoundLayout[] = "Kiva.Sd.SoundLayout";
inline constexpr const char kLabelZibbet[] = "Kiva.Sd.SoundLayout.Zibbet";
inline constexpr const char kLabelAllocator[] = "Kiva.Sd.Allocator";
inline constexpr const char kLabelFootStep[] = "Kiva.Sd.FootStep";
inline constexpr const char kLabelSd[] = "Kiva.Sd";

class SdMemoryAllocator {
public:
    virtual ~SdMemoryAllocator() = default;

    // Null when the space is exhausted (the space logs it).
    static void* operator new(std::size_t size, const char* label) noexcept;
    static void operator delete(void* data) noexcept;
    static void operator delete(void* data, const char* label) noexcept;
    // Objects constructed in memory owned elsewhere (units of a unit heap).
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

    // A raw block of the library's space; alignment is a power of two. Null on failure.
    static void* Allocate(std::size_t size, const char* label, std::uint32_t alignment = 16);
    static void Free(void* block);  // null does nothing

    // Installs the library's space before its first allocation; later calls are ignored.
    static void SetSpace(Memory::Space* space);
    static Memory::Space* GetSpace();  // fixes the space on first use
};

}  // namespace Varn::Kiva::Engine::Sd
