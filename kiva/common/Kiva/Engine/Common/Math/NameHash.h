// The engine's name hash: 32-bit FNV-1 (start 0x811C9DC5; per byte multiply by 16777619,
// then exclusive-or the byte). Shader constants, samplers, material parameters and texts are
// looked up by it.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Common::Math {

// Over the bytes up to the terminating zero; 0x811C9DC5 for "" and for null. constexpr, so a
// name the code knows is hashed by the compiler: `constexpr std::uint32_t kX = NameHash("x");`.
constexpr std::uint32_t NameHash(const char* text) {
    std::uint32_t h = 0x811C9DC5u;
    if (!text) return h;
    for (; *text; ++text) h = (h * 16777619u) ^ static_cast<unsigned char>(*text);
    return h;
}
std::uint32_t NameHash(const void* bytes, std::size_t length);

}  // namespace Varn::Kiva::Engine::Common::Math
