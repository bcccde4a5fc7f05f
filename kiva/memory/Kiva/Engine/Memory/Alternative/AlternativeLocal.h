// Internal to the movable-memory spaces: shared arithmetic and the failure message.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Memory::Alternative::Detail {

// Alignments need not be powers of two; 0 counts as 1.
inline std::uint64_t RoundUp(std::uint64_t value, std::uint32_t alignment) {
    if (alignment <= 1) return value;
    return (value + alignment - 1) / alignment * alignment;
}
inline std::uint64_t RoundDown(std::uint64_t value, std::uint32_t alignment) {
    if (alignment <= 1) return value;
    return value / alignment * alignment;
}

// Largest request either kind accepts; handle sizes are 32-bit.
constexpr std::uint64_t kMaxHandleSize = 0xFFFF0000u;

// "Memory allocation fail, %d bytes, for %s, in %s." at level 3; nulls read "Unknown".
void LogAllocationFailure(std::uint64_t bytes, const char* label, const char* spaceName);

}  // namespace Varn::Kiva::Engine::Memory::Alternative::Detail
