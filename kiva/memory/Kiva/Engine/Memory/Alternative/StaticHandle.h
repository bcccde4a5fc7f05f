// A handle over bytes the program itself holds (compiled shader code) so they can be handed
// around like any other handle's data: it never moves, never frees the bytes, and is meant to
// live in static storage (made on first use, destroyed at exit).
#pragma once
#include <Kiva/Engine/Memory/Alternative/Handle.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Memory::Alternative {

class StaticHandle final : public Handle {
public:
    // The bytes must be aligned to kAlignment and outlive the handle; nothing writes them.
    static constexpr std::uint32_t kAlignment = 32;
    StaticHandle(const void* bytes, std::uint32_t size, const char* label = nullptr)
        : Handle(const_cast<void*>(bytes), size, kAlignment, label) {}
};

}  // namespace Varn::Kiva::Engine::Memory::Alternative
