// The physics library's global record: a counted initialisation, the current allocator
// (DefaultMemoryAllocator from static initialisation until the game installs its own), the
// message handler, the debug renderer, the current world, the version and the random
// helpers over the library's own 15-bit generator (seeded from the clock at the first
// initialisation). Set up on the main thread before the physics threads start; the random
// helpers share one generator and take its lock.
#pragma once
#include <cstddef>
#include <cstdint>

#include <Kiva/Engine/Kinet/Base/Memory/MemoryAllocator.h>

namespace Varn::Kiva::Engine::Kinet {

namespace Base::Misc {
// Receives the library's messages (type 0 message, 1 warning, 2 error); returns what its
// sink returns.
class IMessageHandler {
public:
    virtual ~IMessageHandler() = default;
    virtual int Output(const char* text, int type) = 0;
};
// The host's debug renderer (Base/Misc/DebugRenderable.h).
class IDebugRenderable;
}  // namespace Base::Misc
using Base::Misc::IDebugRenderable;

namespace RigidDynamics {
class World;
}


struct InitParams {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    std::uint32_t flags = 1;  // the low byte is kept by the context
};

// The first call copies the flag byte and seeds the generator; every call counts.
void Initialize(const InitParams& params);
void Finalize();  // counts down; nothing else happens at 0
std::uint32_t GetInitializeCount();
std::uint8_t GetInitFlagByte();
// 260: 1.0.4 read as value >> 8, (value >> 4) & 15, value & 15.
std::uint32_t GetVersion();

void SetMessageHandler(Base::Misc::IMessageHandler* handler);
Base::Misc::IMessageHandler* GetMessageHandler();
void SetDebugRenderer(IDebugRenderable* renderer);
IDebugRenderable* GetDebugRenderer();
// Null puts the DefaultMemoryAllocator back. Blocks already given out must go back to the
// allocator that gave them, so switch only while the library holds none.
void SetMemoryAllocator(Base::Memory::IMemoryAllocator* allocator);
Base::Memory::IMemoryAllocator* GetMemoryAllocator();  // never null

// The first initialised world, until it is finalised (World keeps it).
void SetCurrentWorld(RigidDynamics::World* world);
RigidDynamics::World* GetCurrentWorld();

// Through the current allocator; null when it is exhausted.
void* Allocate(std::size_t size);  // 16-byte aligned
void* AllocateAligned(std::size_t alignment, std::size_t size);
void Free(void* block);  // null is ignored

// 0 <= result < n for n > 0 (0 for n = 0): n times a 15-bit draw, shifted down by 15, in 64
// bits so that no n overflows.
std::uint32_t RandomInt(std::uint32_t n);
// A 15-bit draw / 32768, in [0, 1).
float RandomFloat();
// Seeds the generator (the first initialisation with the time; tests and replays).
void SeedRandom(std::uint32_t seed);

}  // namespace Varn::Kiva::Engine::Kinet
