// The scene-object library's memory space and the base of its heap objects, which
// allocate from it under "Kiva.Fw.SceneObject". Main thread.
#pragma once
#include <cstddef>

#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace Varn::Kiva::Engine::Fw::SceneObject {

// The library's space: the global space until a non-null argument replaces it. Returns the
// space now in use (the argument when it is not null).
::Varn::Kiva::Engine::Memory::Space* MemorySpace(::Varn::Kiva::Engine::Memory::Space* space);

class SceneObjectMemoryObject : public ::Varn::Kiva::Engine::Memory::Object {
public:
    using ::Varn::Kiva::Engine::Memory::Object::operator new;
    using ::Varn::Kiva::Engine::Memory::Object::operator delete;
    // From MemorySpace under "Kiva.Fw.SceneObject"; null when the space is exhausted.
    static void* operator new(std::size_t size) noexcept;
    // Through the owner word, like every engine object.
    static void operator delete(void* data) noexcept;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
