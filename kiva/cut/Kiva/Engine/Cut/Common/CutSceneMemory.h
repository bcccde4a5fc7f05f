// Where the cutscene engine's own objects live: the Cut memory space (the application's
// default space until one is set) and CutSceneMemoryObject, the base whose `new` takes its
// blocks from that space under a label. A failed allocation makes `new` answer null.
#pragma once
#include <cstddef>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace Varn::Kiva::Engine::Cut::Common {

// The space cutscene objects are allocated from; a non-null argument replaces it first.
// Unset, the application's default space (the global heap while that does not exist).
::Varn::Kiva::Engine::Memory::Space* MemorySpace(::Varn::Kiva::Engine::Memory::Space* replace = nullptr);

class CutSceneMemoryObject {
public:
    virtual ~CutSceneMemoryObject() = default;
    // "Kiva.Cut.CutScenePlayer", the label of the player and what it makes.
    static void* operator new(std::size_t size) noexcept;
    static void* operator new(std::size_t size, const char* label) noexcept;
    static void operator delete(void* data) noexcept;
    static void operator delete(void* data, const char* label) noexcept;
};

}  // namespace Varn::Kiva::Engine::Cut::Common
