// The memory of movies: the decoder's allocations and the player's frame buffers come from
// one movable-block space, each block pinned for as long as it is held, so that video memory
// neither fragments the main heaps nor moves under the decoder. One instance at a time: the
// application makes it when a game starts and removes it when the game ends.
#pragma once
#include <cstdint>
#include <map>

#include <Kiva/Engine/Memory/Object.h>
#include <plat/os/Sync.h>

namespace Varn::Kiva::Engine::Memory::Alternative {
class IHandle;
class ISpace;
}  // namespace Varn::Kiva::Engine::Memory::Alternative

namespace Varn::Kiva::Engine::Fw::Framework::Movie {

class MovieMemory : public ::Varn::Kiva::Engine::Memory::Object {
public:
    // Over `space`; a second Create, or a null space, stops the program.
    static void Create(::Varn::Kiva::Engine::Memory::Alternative::ISpace* space);
    // Stops the program when there is none. Blocks still held go back to the space.
    static void Destroy();
    static MovieMemory* Get();  // null while there is none

    // A pinned block of the space (alignment raised to at least 128), 0 when the space is
    // exhausted.
    void* Allocate(std::uint32_t size, std::uint32_t alignment);
    // An address Allocate gave; null and unknown addresses do nothing.
    void Free(void* address);
    std::uint32_t BlockCount();

    // The decoder's allocation hooks over the current instance (alignment 16); 0 and nothing
    // while there is no instance.
    static void* AllocateHook(std::uint32_t size);
    static void FreeHook(void* address);

    ~MovieMemory() override;

private:
    explicit MovieMemory(::Varn::Kiva::Engine::Memory::Alternative::ISpace* space) : space_(space) {}

    plat::os::CriticalSection lock_;
    ::Varn::Kiva::Engine::Memory::Alternative::ISpace* space_;
    std::map<void*, ::Varn::Kiva::Engine::Memory::Alternative::IHandle*> blocks_;
};

}  // namespace Varn::Kiva::Engine::Fw::Framework::Movie
