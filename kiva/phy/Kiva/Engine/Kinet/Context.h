// The physics engine's program-wide context: a counted initialisation, the allocator the
// engine allocates through, the message handler, the debug renderer, the version and two
// random helpers over the engine's own 15-bit generator (seeded from the clock at the first
// initialisation). Set up on the main thread before the physics threads start; the random
// helpers share one generator and take its lock.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Kinet {

namespace Base::Memory {
// Where the engine's allocations go; the application registers one.
class IMemoryAllocator {
public:
    virtual ~IMemoryAllocator() = default;
    virtual void* Allocate(std::size_t size, std::size_t alignment) = 0;  // null when exhausted
    virtual void Free(void* block) = 0;
};
}  // namespace Base::Memory

namespace Base::Misc {
// Receives the engine's messages; returns what its sink returns.
class IMessageHandler {
public:
    virtual ~IMessageHandler() = default;
    virtual int OnMessage(const char* text, int type) = 0;
};
}  // namespace Base::Misc

class IDebugRenderable;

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
void SetMemoryAllocator(Base::Memory::IMemoryAllocator* allocator);
Base::Memory::IMemoryAllocator* GetMemoryAllocator();

// Through the registered allocator (alignment 16); null without one or when it is exhausted.
void* Allocate(std::size_t size);
void Free(void* block);  // null is ignored

// 0 <= result < n for n > 0 (0 for n = 0): n times a 15-bit draw, shifted down by 15, in 64
// bits so that no n overflows.
std::uint32_t RandomBelow(std::uint32_t n);
// A 15-bit draw / 32768, in [0, 1).
float RandomUnit();
// Seeds the generator (tests and replays).
void SeedRandom(std::uint32_t seed);

}  // namespace Varn::Kiva::Engine::Kinet
