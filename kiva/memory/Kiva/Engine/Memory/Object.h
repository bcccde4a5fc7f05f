// Base of the engine's heap objects. Create with `new (space, tag) T(...)` or
// `new (tag) T(...)` (CurrentSpace); the result is null when the space is exhausted.
// `delete` frees through the owner word, so the deleter needs no knowledge of the space.
#pragma once
#include <Kiva/Engine/Memory/AllocTag.h>

#include <cstddef>

namespace Varn::Kiva::Engine::Memory {

class Space;

class Object {
public:
    virtual ~Object() = default;

    static void* operator new(std::size_t size, Space* space, const AllocTag& tag) noexcept;
    static void* operator new(std::size_t size, const AllocTag& tag) noexcept;
    static void operator delete(void* data) noexcept;
    static void operator delete(void* data, Space* space, const AllocTag& tag) noexcept;
    static void operator delete(void* data, const AllocTag& tag) noexcept;
};

}  // namespace Varn::Kiva::Engine::Memory
