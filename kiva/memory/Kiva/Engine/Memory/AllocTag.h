// The record passed with every engine allocation: alignment and a dotted label.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Memory {

struct AllocTag {
    std::uint32_t alignment = 16;  // power of two
    std::uint32_t secondWord = 0;  // always 0; no allocator reads it
    const char* label = nullptr;   // dotted label such as "Kiva.Dw.Renderer"; may be null
};

// {16, 0} with the given label.
constexpr AllocTag MakeTag(const char* label, std::uint32_t alignment = 16) {
    return AllocTag{alignment, 0, label};
}

}  // namespace Varn::Kiva::Engine::Memory
