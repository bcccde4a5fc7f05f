// The effects engine's memory: blocks of the engine's global space, each tagged with the
// category of what it holds (101 effect actors, 14 effect resource factories).
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Memory {

inline constexpr std::uint32_t kCategoryActor = 101;
inline constexpr std::uint32_t kCategoryResourceFactory = 14;

// Null when the space is exhausted. alignment: a power of two.
void* Malloc(std::size_t size, std::uint32_t category, std::uint32_t alignment, const char* callSite);
void Free(void* block);  // null does nothing
void FreeDebug(void* block, const char* callSite);

}  // namespace Varn::Kiva::Engine::Vfx::Common::Memory
